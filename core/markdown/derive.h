// Facts derived from an entry's markdown body: title, journal heading, hashtags and the
// positions of hashtags. Positions count Unicode scalar values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Text of a first line "# Title"; absent otherwise.
std::optional<std::string> extract_title(std::string_view body);

// Heading and rest of a body whose first line is "**heading**".
std::optional<JournalHeading> journal_heading(std::string_view body);

// Distinct lower-cased hashtag names outside code, in order of first occurrence.
std::vector<std::string> extract_hashtags(std::string_view body);

// One span per hashtag occurrence outside code, in text order.
std::vector<HashtagSpan> hashtag_spans(std::string_view body);

}  // namespace ostrel::markdown
