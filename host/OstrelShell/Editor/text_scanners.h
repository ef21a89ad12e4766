// Facet tokens and hashtags of a text, as UTF-16 ranges in text order.
#pragma once

#include <QStringView>
#include <vector>

#include "OstrelShell/CodeHighlight/code_tokenizer.h"
#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell {

namespace FacetScanner {
// A sigil ("!", ">", "~", "*") and at least one more non-space character, at the start of a line or
// after white space (which is not part of the token).
std::vector<Utf16Range> ranges(QStringView text);
}  // namespace FacetScanner

namespace HashtagScanner {
// One range per hashtag the core finds, the "#" included.
std::vector<Utf16Range> ranges(QStringView text);
// The same, given the text's own index.
std::vector<Utf16Range> ranges(QStringView text, const Utf16PrefixIndex& index);
}  // namespace HashtagScanner

}  // namespace ostrel::shell
