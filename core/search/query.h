// The workspace search language: free words, hashtags, "OR" groups of hashtags, negated
// hashtags, has:title, date ranges and record fields. Parsing and formatting never fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::search {

// Values are the wire indices.
enum class TagMode : std::int32_t {
  and_ = 1,  // the record carries every tag
  or_ = 2,   // at least one of them
  not_ = 3,  // none of them
};

struct TagClause {
  TagMode mode = TagMode::and_;
  std::vector<std::string> tags{};  // without "#", lower-cased
  bool operator==(const TagClause&) const = default;
};

struct FieldClause {
  std::string field{};                // "is", "project" or "energy"
  std::vector<std::string> values{};  // lower-cased, each at most once
  bool negated = false;
  bool operator==(const FieldClause&) const = default;
};

// Times are ms since 1970 UTC; lower bounds inclusive, upper bounds exclusive.
struct ParsedQuery {
  std::string fts{};  // the words that are no operator, as typed, joined by one space
  std::vector<TagClause> tagClauses{};
  std::optional<bool> hasTitle{};
  std::optional<std::int64_t> after{};
  std::optional<std::int64_t> before{};
  std::vector<FieldClause> fieldClauses{};
  std::optional<std::int64_t> updatedAfter{};
  std::optional<std::int64_t> updatedBefore{};
  bool operator==(const ParsedQuery&) const = default;
};

// Dates in the text are local days; tzOffsetMinutes is the local offset east of UTC.
ParsedQuery parse_query(std::string_view input, std::int32_t tzOffsetMinutes);
std::string format_query(const ParsedQuery& query, std::int32_t tzOffsetMinutes);

}  // namespace ostrel::search
