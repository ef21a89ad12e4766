/*
 * Scans from the front and stops at the first sequence that breaks the rules: the lead byte fixes
 * how many bytes follow and may narrow the range of the second, and the others must lie in 80 to
 * BF.
 */
#include "ffi/utf8.h"

#include <cstdint>
#include <cstring>

namespace ostrel::ffi {

std::optional<std::string> utf8_error(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Plain ASCII runs are the common case: skip them 32 bytes at a time.
    if (i + 32 <= n) {
      // memcpy reads the words at any alignment. A top bit set in one of the 32 bytes survives the
      // OR and sends the scan on byte by byte.
      uint64_t w[4];
      std::memcpy(w, s + i, 32);
      if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) == 0) {
        i += 32;
        continue;
      }
    }
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
      return "invalid UTF-8 sequence at byte index " + std::to_string(i);
    }
    for (std::size_t k = 1; k <= need; ++k) {
      // Bytes present are checked before the end is reached, so a final E2 82 is incomplete while
      // E2 28 is invalid. Either way the index is that of the lead byte.
      if (i + k >= n) return "incomplete UTF-8 sequence at byte index " + std::to_string(i);
      const unsigned char b = s[i + k];
      const unsigned char min = k == 1 ? lo : 0x80;
      const unsigned char max = k == 1 ? hi : 0xBF;
      if (b < min || b > max) return "invalid UTF-8 sequence at byte index " + std::to_string(i);
    }
    i += need + 1;
  }
  return std::nullopt;
}

}  // namespace ostrel::ffi
