// Facts derived from an entry's markdown body: title, journal heading, hashtags and the
// positions of hashtags. Positions count Unicode scalar values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace ostrel::markdown {

struct HashtagSpan {
  std::uint32_t start = 0;  // scalar index of the "#"
  std::uint32_t len = 0;    // scalars, "#" included
  std::string name;         // lower-cased, without "#"
  bool operator==(const HashtagSpan&) const = default;
};

struct JournalHeading {
  std::string heading;
  std::string rest;
  bool operator==(const JournalHeading&) const = default;
};

// Each function reads invalid UTF-8 as U+FFFD; the ValidUtf8 forms skip that scan.

// Text of a first line "# Title"; absent otherwise.
std::optional<std::string> extract_title(std::string_view body);
std::optional<std::string> extract_title(text::ValidUtf8 body);

// Heading and rest of a body whose first line is "**heading**".
std::optional<JournalHeading> journal_heading(std::string_view body);
std::optional<JournalHeading> journal_heading(text::ValidUtf8 body);

// Distinct lower-cased hashtag names outside code, in order of first occurrence.
std::vector<std::string> extract_hashtags(std::string_view body);
std::vector<std::string> extract_hashtags(text::ValidUtf8 body);

// One span per hashtag occurrence outside code, in text order.
std::vector<HashtagSpan> hashtag_spans(std::string_view body);
std::vector<HashtagSpan> hashtag_spans(text::ValidUtf8 body);

}  // namespace ostrel::markdown
