// UTF-8 helpers shared by the text functions of this library.
//
// Every public function takes arbitrary bytes; invalid UTF-8 is first replaced by U+FFFD
// (one per maximal invalid subsequence, as the host does when it decodes text), so the
// rest of the library may assume valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::markdown::utf8 {

// `text` itself when it is valid UTF-8, else a repaired copy kept in `storage`.
std::string_view sanitize(std::string_view text, std::string& storage);

bool is_valid(std::string_view text);

// Decodes the scalar starting at byte `i` and advances `i` past it. Never reads past the
// end; a byte that does not start a valid sequence reads as U+FFFD of length 1.
char32_t decode(std::string_view text, std::size_t& i);

void append(std::string& out, char32_t c);

std::size_t scalar_count(std::string_view text);

// Unicode White_Space.
bool is_whitespace(char32_t c);

// Length in bytes of the whitespace character that starts at `i` (0 when there is none),
// or that ends at `end`.
std::size_t whitespace_at(std::string_view text, std::size_t i);
std::size_t whitespace_before(std::string_view text, std::size_t end);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace ostrel::markdown::utf8
