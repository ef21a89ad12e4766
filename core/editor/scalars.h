// Text as Unicode scalar values: the one decoding step every operation starts
// with, and the character classes shared by the whole library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::editor {

using Scalars = std::u32string;
using ScalarView = std::u32string_view;

// Decodes UTF-8; each maximal invalid subsequence becomes one U+FFFD.
Scalars decode_utf8(std::string_view bytes);
std::string encode_utf8(ScalarView scalars);
void append_utf8(std::string& out, ScalarView scalars);
// True when decode_utf8 would replace nothing.
bool is_valid_utf8(std::string_view bytes);

// The Unicode White_Space set: U+0009..U+000D, space, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
inline bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Unicode Alphabetic, or a number (general category N).
bool is_alphanumeric(char32_t c);

// ASCII punctuation, or Unicode general category P: what a markdown reader
// counts as punctuation beside an emphasis delimiter.
bool is_punctuation(char32_t c);
// Whether markdown readers built on other versions of Unicode may class `c`
// otherwise beside an emphasis delimiter.
bool punctuation_in_doubt(char32_t c);

// Index of the first scalar at or after `from` that is not white space.
size_t skip_white_space(ScalarView s, size_t from = 0);

// The scalars with leading and trailing white space removed.
ScalarView trim(ScalarView s);
inline ScalarView trim_start(ScalarView s) { return s.substr(skip_white_space(s)); }

inline bool is_blank(ScalarView s) { return skip_white_space(s) == s.size(); }

// Whether `s` begins with the ASCII text `prefix`.
inline bool starts_with(ScalarView s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (s[i] != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

inline bool contains(ScalarView s, char32_t c) { return s.find(c) != ScalarView::npos; }

inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// First position below n, at or after `from`, where a fixed test holds. Left
// to right scans ask with growing `from`, so an answer still ahead of `from` is
// reused and a line full of unmatched openers stays linear.
class Finder {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  template <class Test>
  size_t find(size_t from, size_t n, Test test) {
    if (valid_ && from_ <= from && (found_ == npos || found_ >= from)) return found_;
    size_t p = from;
    while (p < n && !test(p)) ++p;
    valid_ = true;
    from_ = from;
    found_ = p < n ? p : npos;
    return found_;
  }

 private:
  bool valid_ = false;
  size_t from_ = 0;
  size_t found_ = npos;
};

inline uint32_t u32(size_t n) { return static_cast<uint32_t>(n); }

}  // namespace ostrel::editor
