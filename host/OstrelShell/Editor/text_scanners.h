// Facet tokens and hashtags of a text, as UTF-16 ranges in text order.
#pragma once

#include <QStringView>
#include <vector>

#include "OstrelShell/CodeHighlight/code_tokenizer.h"

namespace ostrel::shell {

namespace FacetScanner {
// A sigil ("!", ">", "~", "*") and at least one more non-space character, at the start of a line or
// after white space (which is not part of the token).
std::vector<Utf16Range> ranges(QStringView text);
}  // namespace FacetScanner

namespace HashtagScanner {
// One range per hashtag the core finds, the "#" included.
std::vector<Utf16Range> ranges(QStringView text);
}  // namespace HashtagScanner

}  // namespace ostrel::shell
