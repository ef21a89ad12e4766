// Text helpers shared by the page-file, page-path and wiki-link modules:
// UTF-8 scalars, Unicode white space and lower case.
// Internal to the markdown library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::markdown::page_text {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the scalar at byte offset `i` and moves `i` past it. A byte that
// begins no valid UTF-8 sequence reads as U+FFFD and is skipped alone.
char32_t next_scalar(std::string_view text, std::size_t& i);

void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view text);

// `text` itself when it is valid UTF-8; otherwise a copy in `storage` with
// every invalid byte replaced by U+FFFD.
std::string_view valid_utf8(std::string_view text, std::string& storage);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

// Full Unicode lower-case mapping, scalar by scalar.
std::u32string lower_scalars(std::string_view text);
std::string lower_case(std::string_view text);

}  // namespace ostrel::markdown::page_text
