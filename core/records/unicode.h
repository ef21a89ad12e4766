// UTF-8 walking and the Unicode White_Space set, for the text rules of the records core.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::records {

// Decodes the code point at s[i] and advances i past it. A malformed or truncated
// sequence yields U+FFFD and advances by one byte, so every byte is visited.
char32_t next_code_point(std::string_view s, size_t& i);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Words of s separated by runs of white space; no empty words.
std::vector<std::string_view> split_white(std::string_view s);

// s without white space at either end.
std::string_view trim_white(std::string_view s);

// Words joined by single spaces.
std::string join_words(const std::vector<std::string_view>& words, size_t begin, size_t end);

}  // namespace ostrel::records
