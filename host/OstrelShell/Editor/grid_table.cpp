#include "OstrelShell/Editor/grid_table.h"

#include <QStringTokenizer>
#include <algorithm>

namespace ostrel::shell {

namespace {

// The cells a table line holds: its unescaped pipes split it, an outer pipe at either end does not.
qsizetype cellsInLine(QStringView line) {
  line = line.trimmed();
  qsizetype pipes = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] == u'\\') ++i;
    else if (line[i] == u'|') ++pipes;
  }
  if (line.startsWith(u'|')) --pipes;
  if (line.endsWith(u'|') && line.size() > 1 && line[line.size() - 2] != u'\\') --pipes;
  return pipes + 1;
}

}  // namespace

std::optional<editor::GfmTable> gridTable(QStringView blockSource) {
  auto table = editor::parseGfmTable(blockSource.toUtf8().toStdString());
  if (!table || table->cells.empty() || table->align.empty()) return std::nullopt;
  const size_t columns = table->align.size();
  const bool fits = std::all_of(table->cells.begin(), table->cells.end(),
                                [columns](const auto& row) { return row.size() <= columns; });
  if (!fits) return std::nullopt;
  // The core keeps only as many cells of a row as the header has; such a row must stay text.
  for (QStringView line : QStringTokenizer(blockSource, u'\n'))
    if (!line.trimmed().isEmpty() && cellsInLine(line) > qsizetype(columns)) return std::nullopt;
  return table;
}

}  // namespace ostrel::shell
