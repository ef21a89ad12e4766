/*
 * Decodes UTF-8 one code point at a time and builds white-space splitting and trimming on that
 * decoder. Malformed bytes decode to U+FFFD, which is not white space, so they stay inside words.
 * Split and trimmed pieces are views into the caller's text, which must outlive them; joining
 * copies.
 */
#include "records/unicode.h"

namespace ostrel::records {

// Needs i < s.size(). Moves i past a whole sequence, or by one byte on malformed input, so the
// loops below always advance.
char32_t next_code_point(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past U+10FFFF: C0 80 gives 0, below the two-byte
  // minimum 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::vector<std::string_view> split_white(std::string_view s) {
  std::vector<std::string_view> words;
  size_t start = std::string_view::npos;
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = i;
    if (is_white_space(next_code_point(s, i))) {
      if (start != std::string_view::npos) words.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

std::string_view trim_white(std::string_view s) {
  size_t begin = s.size();
  size_t end = 0;
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = i;
    if (!is_white_space(next_code_point(s, i))) {
      // s.size() stands for "nothing found yet"; at is always below it.
      if (begin == s.size()) begin = at;
      end = i;
    }
  }
  return begin == s.size() ? std::string_view() : s.substr(begin, end - begin);
}

// Covers words[begin .. end), so end must not exceed words.size(); an empty range gives an empty
// string.
std::string join_words(const std::vector<std::string_view>& words, size_t begin, size_t end) {
  std::string out;
  for (size_t k = begin; k < end; ++k) {
    if (k > begin) out += ' ';
    out += words[k];
  }
  return out;
}

}  // namespace ostrel::records
