/*
 * Takes a fenced block's source apart by whole lines: one function reads the language word from
 * the opening fence, the other joins the lines between the fences. Both trim spaces and tabs
 * before they look for a marker, so an indented fence still counts. The results are strings of
 * their own, not views into the input.
 */
#include "OstrelShell/CodeHighlight/code_highlight.h"

#include <QList>

namespace ostrel::shell::CodeHighlight {
namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView trimmed(QStringView s) {
  while (!s.isEmpty() && isBlank(s.front())) s = s.sliced(1);
  while (!s.isEmpty() && isBlank(s.back())) s.chop(1);
  return s;
}

}  // namespace

std::optional<QString> fenceInfo(QStringView fenceLine) {
  QStringView rest = trimmed(fenceLine);
  if (rest.isEmpty() || (rest.front() != u'`' && rest.front() != u'~')) return std::nullopt;
  const QChar marker = rest.front();
  while (!rest.isEmpty() && rest.front() == marker) rest = rest.sliced(1);
  const QList<QStringView> pieces = trimmed(rest).split(u' ', Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return std::nullopt;
  return pieces.front().toString();
}

QString fenceContent(QStringView blockSource) {
  QList<QStringView> lines = blockSource.split(u'\n');
  if (lines.size() < 2) return QString();
  lines.removeFirst();
  // A block left open has no closing fence, so its last line is code and must stay: "```js\na"
  // gives "a".
  const QStringView last = trimmed(lines.back());
  if (last.startsWith(u"```") || last.startsWith(u"~~~")) lines.removeLast();
  QString content;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) content += u'\n';
    content += lines[i];
  }
  return content;
}

}  // namespace ostrel::shell::CodeHighlight
