// Fenced code blocks of a markdown source: the fence's language word, the block's code, and the code
// tokens of every block whose language is known.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "OstrelShell/CodeHighlight/code_language.h"
#include "OstrelShell/CodeHighlight/code_tokenizer.h"
#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell::CodeHighlight {

// The first word after the run of backticks or tildes of an opening fence line ("js" of "```js title=x");
// none for a bare fence or a line that is not a fence.
std::optional<QString> fenceInfo(QStringView fenceLine);

// A fenced block's source without its opening fence line and, when present, its closing one.
QString fenceContent(QStringView blockSource);

// The code tokens of every fenced block of `source` whose language is known, in UTF-16 offsets of the
// source. `spans` are the editor core's highlight spans of the source (scalar ranges, in order); only
// its code-fence and code-content spans are read. Spans reaching past the source are clamped to it.
// `index` is the source's own, for a caller that already has it.
template <class HighlightSpans>
std::vector<CodeToken> overlayTokens(QStringView source, const HighlightSpans& spans, const Utf16PrefixIndex& index) {
  std::vector<CodeToken> tokens;
  std::optional<CodeLanguage> language;
  bool insideFence = false;
  for (const auto& span : spans) {
    using Kind = decltype(span.kind);
    const qsizetype start = index.utf16Offset(span.range.start);
    const qsizetype end = std::max(start, index.utf16Offset(span.range.end));
    const QStringView text = source.sliced(start, end - start);
    if (span.kind == Kind::codeFence) {
      // Every fence line toggles: a closing fence ends the language even when text follows its marker,
      // so inline code after the block is never coloured as code.
      insideFence = !insideFence;
      const auto info = insideFence ? fenceInfo(text) : std::nullopt;
      language = info ? matchCodeLanguage(*info) : std::nullopt;
    } else if (span.kind == Kind::codeContent && language) {
      for (CodeToken token : CodeTokenizer::tokenize(text, *language)) {
        token.range.location += start;
        tokens.push_back(token);
      }
    }
  }
  return tokens;
}

template <class HighlightSpans>
std::vector<CodeToken> overlayTokens(QStringView source, const HighlightSpans& spans) {
  if (std::empty(spans)) return {};
  return overlayTokens(source, spans, Utf16PrefixIndex(source));
}

}  // namespace ostrel::shell::CodeHighlight
