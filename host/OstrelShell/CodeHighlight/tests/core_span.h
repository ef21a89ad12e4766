// The editor core's highlight span as the host sees it, reduced to what overlayTokens reads.
#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell::testing {

enum class HighlightClass { codeFence, codeContent, inlineCodeDelimiter, bodyText };

struct Range {
  uint32_t start = 0;
  uint32_t end = 0;
};

struct HighlightSpan {
  Range range;
  HighlightClass kind = HighlightClass::bodyText;
};

// Spans tiling the concatenation of `pieces`, in scalar offsets; the source is written to `source`.
inline std::vector<HighlightSpan> tile(const std::vector<std::pair<QString, HighlightClass>>& pieces, QString& source) {
  std::vector<HighlightSpan> spans;
  source.clear();
  uint32_t start = 0;
  for (const auto& [text, kind] : pieces) {
    source += text;
    const auto end = static_cast<uint32_t>(Utf16PrefixIndex(source).scalarCount());
    spans.push_back({{start, end}, kind});
    start = end;
  }
  return spans;
}

}  // namespace ostrel::shell::testing
