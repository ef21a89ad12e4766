#include "markdown/utf8.h"

#include "text/utf8.h"

namespace ostrel::markdown::utf8 {
namespace {

// The ASCII white space, checked here rather than through the full test: trimming runs on
// every line of every day file read.
bool is_ascii_white_space(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

}  // namespace

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  for (char ch : text) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

std::size_t whitespace_at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return is_ascii_white_space(b) ? 1 : 0;
  if (b != 0xC2 && b != 0xE1 && b != 0xE2 && b != 0xE3) return 0;  // no other leads carry whitespace
  std::size_t j = i;
  const char32_t c = ostrel::text::next_scalar(text, j);
  return ostrel::text::is_white_space(c) ? j - i : 0;
}

std::size_t whitespace_before(std::string_view text, std::size_t end) {
  if (end == 0) return 0;
  const unsigned char last = static_cast<unsigned char>(text[end - 1]);
  if (last < 0x80) return is_ascii_white_space(last) ? 1 : 0;
  // Every non-ASCII whitespace character is two or three bytes long.
  for (std::size_t len = 2; len <= 3 && len <= end; ++len) {
    if (whitespace_at(text, end - len) == len) return len;
  }
  return 0;
}

// Both trims test ASCII bytes in place: most texts start and end with one.
std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80 ? is_ascii_white_space(b) : whitespace_at(text, i);
    if (n == 0) break;
    i += n;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto b = static_cast<unsigned char>(text[end - 1]);
    const std::size_t n = b < 0x80 ? is_ascii_white_space(b) : whitespace_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace ostrel::markdown::utf8
