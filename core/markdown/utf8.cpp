#include "markdown/utf8.h"

#include <cstdint>
#include <cstring>

namespace ostrel::markdown::utf8 {
namespace {

// Length of the valid sequence at `i`, or 0 when it is invalid. `*bad_len` receives the
// length of the maximal invalid subsequence, replaced by one U+FFFD.
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t* bad_len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    *bad_len = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    const unsigned char c = b(i + k);
    if (c < lo || c > hi) break;
    lo = 0x80;
    hi = 0xBF;
  }
  if (k > need) return need + 1;
  *bad_len = k;
  return 0;
}

bool ascii_block(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool is_valid(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    if (i + 8 <= n && ascii_block(text.data() + i)) {
      i += 8;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t len = sequence_at(text, i, &bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string_view sanitize(std::string_view text, std::string& storage) {
  if (is_valid(text)) return text;
  storage.clear();
  storage.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t bad = 0;
    const std::size_t len = sequence_at(text, i, &bad);
    if (len > 0) {
      storage.append(text.data() + i, len);
      i += len;
    } else {
      storage += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return storage;
}

char32_t decode(std::string_view text, std::size_t& i) {
  std::size_t bad = 0;
  const std::size_t len = sequence_at(text, i, &bad);
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
  char32_t c;
  switch (len) {
    case 1: c = b(0); break;
    case 2: c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
    case 3: c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
    case 4: c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F); break;
    default: i += 1; return 0xFFFD;
  }
  i += len;
  return c;
}

void append(std::string& out, char32_t c) {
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

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  for (char ch : text) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::size_t whitespace_at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return is_whitespace(b) ? 1 : 0;
  if (b != 0xC2 && b != 0xE1 && b != 0xE2 && b != 0xE3) return 0;  // no other leads carry whitespace
  std::size_t j = i;
  const char32_t c = decode(text, j);
  return is_whitespace(c) ? j - i : 0;
}

std::size_t whitespace_before(std::string_view text, std::size_t end) {
  if (end == 0) return 0;
  const unsigned char last = static_cast<unsigned char>(text[end - 1]);
  if (last < 0x80) return is_whitespace(last) ? 1 : 0;
  // Every non-ASCII whitespace character is two or three bytes long.
  for (std::size_t len = 2; len <= 3 && len <= end; ++len) {
    if (whitespace_at(text, end - len) == len) return len;
  }
  return 0;
}

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (std::size_t n = whitespace_at(text, i)) i += n;
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (std::size_t n = whitespace_before(text, end)) end -= n;
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace ostrel::markdown::utf8
