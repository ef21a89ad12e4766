// White-space measuring over valid UTF-8, for the text functions of this library.
//
// Every public function of the library first replaces invalid UTF-8 by U+FFFD
// (text::sanitize: one per maximal invalid subsequence, as the host does when it decodes
// text), so these helpers may assume valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::markdown::utf8 {

std::size_t scalar_count(std::string_view text);

// Length in bytes of the whitespace character that starts at `i` (0 when there is none),
// or that ends at `end`.
std::size_t whitespace_at(std::string_view text, std::size_t i);
std::size_t whitespace_before(std::string_view text, std::size_t end);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace ostrel::markdown::utf8
