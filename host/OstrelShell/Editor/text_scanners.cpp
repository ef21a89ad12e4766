/*
 * Finds facet tokens with a regular expression and hashtags by asking the core, and gives both as
 * UTF-16 ranges. The core reads UTF-8 and its spans count Unicode scalars, so they pass through a
 * Utf16PrefixIndex, which must be built from the same text.
 */
#include "OstrelShell/Editor/text_scanners.h"

#include <QRegularExpression>

#include "OstrelBinding/ostrel_markdown.h"
#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell {


std::vector<Utf16Range> FacetScanner::ranges(QStringView text) {
  static const QRegularExpression pattern(
      QStringLiteral(R"((?:^|\s)([!>~*]\S+))"),
      QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
  Q_ASSERT(pattern.isValid());
  std::vector<Utf16Range> found;
  if (text.isEmpty()) return found;
  auto matches = pattern.globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    // Group 1 leaves out the white space before the token. In "!fri ~30m" the first match stops
    // before the space, which is then free to introduce the second.
    if (match.hasCaptured(1)) found.push_back({match.capturedStart(1), match.capturedLength(1)});
  }
  return found;
}

std::vector<Utf16Range> HashtagScanner::ranges(QStringView text) {
  if (text.isEmpty()) return {};
  return ranges(text, Utf16PrefixIndex(text));
}

std::vector<Utf16Range> HashtagScanner::ranges(QStringView text, const Utf16PrefixIndex& index) {
  std::vector<Utf16Range> found;
  if (text.isEmpty()) return found;
  const QByteArray utf8 = text.toUtf8();
  const auto spans = binding::markdown::hashtagSpans(std::string_view(utf8.constData(), utf8.size()));
  for (const auto& span : spans) {
    const qsizetype start = index.utf16Offset(span.start);
    // The end is converted on its own because len counts scalars, and one scalar may take two
    // units.
    const qsizetype end = index.utf16Offset(qsizetype(span.start) + span.len);
    found.push_back({start, end - start});
  }
  return found;
}

}  // namespace ostrel::shell
