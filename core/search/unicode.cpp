/*
 * Lower-cases UTF-8 text one code point at a time and copies undecodable bytes as they are. ASCII
 * is handled directly, U+0130 and capital sigma have branches of their own, and the rest goes
 * through binary searches in sorted tables. Sigma is the one letter whose result depends on its
 * surroundings, so the text is scanned both ways from it.
 */
#include "search/unicode.h"

#include <algorithm>
#include <cstdint>

namespace ostrel::search {
namespace {

// Describes `count` code points starting at `first`, `stride` apart, each lowered by adding
// `delta`. A stride of 2 covers alternating upper and lower case letters.
struct LowerRun {
  char32_t first;
  int count;
  int stride;
  int delta;
};

struct Range {
  char32_t first;
  char32_t last;
};

#include "search/unicode_tables.inc"

// The ranges must be sorted and must not overlap: only the last one starting at or before `c` is
// tested.
bool in_ranges(const Range* begin, const Range* end, char32_t c) {
  const Range* it = std::upper_bound(begin, end, c, [](char32_t v, const Range& r) { return v < r.first; });
  return it != begin && c <= (it - 1)->last;
}

template <std::size_t N>
bool in_ranges(const Range (&table)[N], char32_t c) {
  return in_ranges(table, table + N, c);
}

char32_t simple_lower(char32_t c) {
  const LowerRun* end = kLowerRuns + std::size(kLowerRuns);
  const LowerRun* it =
      std::upper_bound(kLowerRuns, end, c, [](char32_t v, const LowerRun& r) { return v < r.first; });
  if (it == kLowerRuns) return c;
  const LowerRun& r = *(it - 1);
  char32_t off = c - r.first;
  // Code points between the strides or past the end of the run have no mapping and stay as they
  // are.
  if (off % r.stride != 0 || off / r.stride >= static_cast<char32_t>(r.count)) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + r.delta);
}

// An invalid byte is neither cased nor ignorable, so it ends a sigma scan as a non-letter.
bool is_cased(char32_t c) { return c != kInvalidByte && in_ranges(kCased, c); }
bool is_case_ignorable(char32_t c) { return c != kInvalidByte && in_ranges(kCaseIgnorable, c); }

// The code point that ends just before byte `pos`, and where it starts.
Decoded decode_before(std::string_view s, std::size_t pos, std::size_t* start) {
  std::size_t b = pos - 1;
  // A UTF-8 sequence has at most four bytes, so the search for its first byte goes back no
  // further.
  std::size_t limit = pos >= 4 ? pos - 4 : 0;
  while (b > limit && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
  Decoded d = decode_at(s, b);
  if (b + d.len != pos) {  // the continuation byte belongs to no valid sequence
    *start = pos - 1;
    return {kInvalidByte, 1};
  }
  *start = b;
  return d;
}

// Final_Sigma: a cased letter before (skipping case-ignorables) and none after.
bool is_final_sigma(std::string_view s, std::size_t pos, std::size_t len) {
  bool cased_before = false;
  for (std::size_t p = pos; p > 0;) {
    std::size_t start;
    Decoded d = decode_before(s, p, &start);
    p = start;
    if (is_case_ignorable(d.cp)) continue;
    cased_before = is_cased(d.cp);
    break;
  }
  if (!cased_before) return false;
  for (std::size_t p = pos + len; p < s.size();) {
    Decoded d = decode_at(s, p);
    p += d.len;
    if (is_case_ignorable(d.cp)) continue;
    return !is_cased(d.cp);
  }
  // Only ignorable characters, or nothing, followed.
  return true;
}

}  // namespace

std::string to_lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    Decoded d = decode_at(s, pos);
    if (d.cp == kInvalidByte) {
      out += s[pos];
    } else if (d.cp < 0x80) {
      out += static_cast<char>(d.cp >= 'A' && d.cp <= 'Z' ? d.cp + 32 : d.cp);
    } else if (d.cp == 0x0130) {  // the one unconditional mapping to two code points
      out += "i\xCC\x87";
    } else if (d.cp == 0x03A3) {
      text::append_utf8(out, is_final_sigma(s, pos, d.len) ? 0x03C2 : 0x03C3);
    } else {
      text::append_utf8(out, simple_lower(d.cp));
    }
    pos += d.len;
  }
  return out;
}

}  // namespace ostrel::search
