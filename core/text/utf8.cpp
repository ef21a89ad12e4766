/*
 * Walks, checks, repairs and writes UTF-8. sequence_at alone decides what is well formed:
 * decode_at, is_valid and sanitize build on it, and the white space functions step through text
 * with decode_at. Functions returning views copy nothing, so the views last only as long as the
 * bytes they point into.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace ostrel::text {
namespace {

// Tests the high bit of eight bytes at once, whatever the byte order. memcpy allows any alignment,
// and the caller must ensure that eight bytes can be read.
bool ascii_block(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t* bad_len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms and F5 upwards would exceed U+10FFFF, so they fall
  // through to the last branch with the stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    *bad_len = 1;
    return 0;
  }
  std::size_t k = 1;
  // k counts the bytes accepted so far, the lead included. For E2 82 followed by x it stops at 2,
  // so both bytes form one bad part; for ED A0 it stops at 1.
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    const unsigned char c = b(i + k);
    if (c < lo || c > hi) break;
    // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
    lo = 0x80;
    hi = 0xBF;
  }
  if (k > need) return need + 1;
  *bad_len = k;
  return 0;
}

Decoded decode_at(std::string_view s, std::size_t pos) {
  std::size_t bad = 0;
  const std::size_t len = sequence_at(s, pos, &bad);
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + k])); };
  // Each continuation byte adds its low six bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is
  // 0x20AC.
  switch (len) {
    case 1: return {b(0), 1};
    case 2: return {((b(0) & 0x1F) << 6) | (b(1) & 0x3F), 2};
    case 3: return {((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), 3};
    case 4: return {((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F), 4};
    default: return {kInvalidByte, 1};
  }
}

char32_t next_scalar(std::string_view s, std::size_t& i) {
  const Decoded d = decode_at(s, i);
  i += d.len;
  return d.cp == kInvalidByte ? 0xFFFD : d.cp;
}

bool is_valid(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    // Eight ASCII bytes are eight whole sequences, so the jump leaves i at the start of a
    // character.
    if (i + 8 <= n && ascii_block(s.data() + i)) {
      i += 8;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t len = sequence_at(s, i, &bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string_view sanitize(std::string_view s, std::string& storage) {
  // Valid input leaves storage untouched. The result may point into either argument, so both must
  // outlive it.
  if (is_valid(s)) return s;
  storage.clear();
  // The extra 16 bytes are headroom and not a limit: one bad byte can grow to three, and the
  // string then reallocates.
  storage.reserve(s.size() + 16);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t bad = 0;
    const std::size_t len = sequence_at(s, i, &bad);
    if (len > 0) {
      storage.append(s.data() + i, len);
      i += len;
    } else {
      storage += "\xEF\xBF\xBD";
      // bad is at least 1 whenever len is 0, so the loop keeps moving.
      i += bad;
    }
  }
  return storage;
}

// Expects a scalar value, as the length is chosen by size alone. U+00E9 takes the second branch:
// C0 | 3 and 80 | 29 give C3 A9.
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

// kInvalidByte lies outside all these ranges, so ill-formed bytes count as text when trimming and
// splitting.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Decoded d = decode_at(s, begin);
    if (!is_white_space(d.cp)) break;
    begin += d.len;
  }
  // Scans forward because characters differ in length, moving end past each one that is not white
  // space. If the text is all white space, end stays at begin and the result is empty.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < s.size();) {
    const Decoded d = decode_at(s, pos);
    pos += d.len;
    if (!is_white_space(d.cp)) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_at(s, pos);
    if (is_white_space(d.cp)) {
      // With adjacent or leading white space pos equals start, so no empty piece is added.
      if (pos > start) pieces.push_back(s.substr(start, pos - start));
      start = pos + d.len;
    }
    pos += d.len;
  }
  // The last piece has no white space after it to close it in the loop.
  if (s.size() > start) pieces.push_back(s.substr(start));
  return pieces;
}

}  // namespace ostrel::text
