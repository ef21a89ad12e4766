// Strict JSON text reading and compact writing for the merge library.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "result/result.h"
#include "sync/record.h"

namespace ostrel::sync {

// Deeper nesting is refused, so that writing a value back never runs out of stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

// A parsed text. An object keeps the last value of a key given twice; each such
// repeat is noted by the object's location (a JSON pointer) so that readers can
// refuse the keys that must be unique.
struct ParsedJson {
  Json value;
  std::set<std::pair<std::string, std::string>> repeated_keys;

  bool has_repeated(const std::string& location, const std::string& key) const;
};

// Reads exactly one JSON value, followed by nothing but whitespace. The error is
// the reader's description of the first problem, with its line and column.
Result<ParsedJson, std::string> parse_json(std::string_view text);

// Location of a member or an element below `location`.
std::string child_location(const std::string& location, std::string_view key);
std::string child_location(const std::string& location, std::size_t index);

// Appends `value` compactly: no whitespace, object keys in ascending byte order,
// floating-point values in their shortest round-trip form with a fraction or an
// exponent, non-finite ones as null.
void write_json(std::string& out, const Json& value);

}  // namespace ostrel::sync
