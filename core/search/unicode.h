// Unicode text helpers over UTF-8 strings: the White_Space set and default lower-casing.
// Bytes that do not form valid UTF-8 are carried through unchanged and count as neither
// white space nor letters, so no input is lost or rejected.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::search {

// Stands for one byte that does not start a valid UTF-8 sequence.
inline constexpr char32_t kInvalidByte = 0xFFFFFFFF;

struct Decoded {
  char32_t cp;      // the scalar value, or kInvalidByte
  std::size_t len;  // bytes taken, at least 1
};

// Decodes the scalar value that starts at byte `pos` (pos < s.size()).
Decoded decode_at(std::string_view s, std::size_t pos);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Unicode default full lower-case mapping of the whole text (final sigma included).
std::string to_lower(std::string_view s);

// The text without white space at either end.
std::string_view trim_white_space(std::string_view s);

// The non-empty runs between white space, in order.
std::vector<std::string_view> split_white_space(std::string_view s);

}  // namespace ostrel::search
