// Any text as a markdown source of the projection editor: the table of blocks lays it out, every
// position maps inside the texts both ways, and an edit at any place reaches the source whole.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "OstrelShell/Editor/block_projection_table.h"
#include "OstrelShell/Editor/format_commands.h"
#include "OstrelShell/Editor/grid_table.h"
#include "OstrelShell/Editor/image_ref.h"

using namespace ostrel::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  const auto presentation = data[0] & 1 ? ProjectionPresentation::rich : ProjectionPresentation::visual;
  const qsizetype at = data[1];
  const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
  // A picture's path never leaves its folder, whatever its source says.
  if (const auto path = ImageRef{{}, source}.confinedPath(QStringLiteral("/notes"))) {
    if (path->isEmpty() || path->startsWith(u'/') || path->split(u'/').contains(QStringLiteral(".."))) std::abort();
  }
  (void)ImageRef::standalone(source);
  // A grid never holds a row longer than its header.
  if (const auto grid = gridTable(source)) {
    for (const auto& row : grid->cells)
      if (row.size() > grid->align.size()) std::abort();
  }

  const LiveEditorCore core;
  BlockRenderCache cache;
  BlockProjectionTable table(core, cache, source, at % (source.size() + 1), presentation);
  const QString storage = table.projectionText();
  if (storage.size() != table.storageLength()) std::abort();
  for (qsizetype a = 0; a <= table.storageLength(); ++a) {
    const qsizetype s = table.sourceOffset(a);
    if (s < 0 || s > source.size()) std::abort();
    const qsizetype back = table.storageOffset(s);
    if (back < 0 || back > table.storageLength()) std::abort();
    const Utf16Range range = table.sourceRange({a, table.storageLength() - a}, BlockProjectionTable::SourceRangePolicy::coverage);
    if (range.location < 0 || range.end() > source.size()) std::abort();
  }
  (void)table.taskCheckboxToggle(at % (storage.size() + 1));
  (void)table.linkEdit(at % (source.size() + 1));

  // An insertion anywhere: the source grows by exactly the typed text.
  const qsizetype where = at % (storage.size() + 1);
  table.setActive(table.activationTarget(where));
  const qsizetype before = table.source().size();
  table.applyEdit({std::min(where, table.storageLength()), 0}, QStringLiteral("x"));
  if (table.source().size() != before + 1) std::abort();

  const auto splice = TextDiff::splice(source, table.source());
  if (!splice) std::abort();
  QString rebuilt = source;
  rebuilt.replace(splice->range.location, splice->range.length, splice->replacement);
  if (rebuilt != table.source()) std::abort();
  return 0;
}
