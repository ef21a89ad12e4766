#include "search/unicode.h"

#include <algorithm>
#include <cstdint>

namespace ostrel::search {
namespace {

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
  if (off % r.stride != 0 || off / r.stride >= static_cast<char32_t>(r.count)) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + r.delta);
}

bool is_cased(char32_t c) { return c != kInvalidByte && in_ranges(kCased, c); }
bool is_case_ignorable(char32_t c) { return c != kInvalidByte && in_ranges(kCaseIgnorable, c); }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point that ends just before byte `pos`, and where it starts.
Decoded decode_before(std::string_view s, std::size_t pos, std::size_t* start) {
  std::size_t b = pos - 1;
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
  return true;
}

}  // namespace

Decoded decode_at(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {kInvalidByte, 1};
  }
  if (pos + len > s.size()) return {kInvalidByte, 1};
  for (std::size_t i = 1; i < len; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return {kInvalidByte, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kInvalidByte, 1};
  return {cp, len};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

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
      append_utf8(out, is_final_sigma(s, pos, d.len) ? 0x03C2 : 0x03C3);
    } else {
      append_utf8(out, simple_lower(d.cp));
    }
    pos += d.len;
  }
  return out;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    Decoded d = decode_at(s, begin);
    if (!is_white_space(d.cp)) break;
    begin += d.len;
  }
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < s.size();) {
    Decoded d = decode_at(s, pos);
    pos += d.len;
    if (!is_white_space(d.cp)) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    Decoded d = decode_at(s, pos);
    if (is_white_space(d.cp)) {
      if (pos > start) pieces.push_back(s.substr(start, pos - start));
      start = pos + d.len;
    }
    pos += d.len;
  }
  if (s.size() > start) pieces.push_back(s.substr(start));
  return pieces;
}

}  // namespace ostrel::search
