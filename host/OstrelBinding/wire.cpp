#include "OstrelBinding/wire.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace ostrel::binding {

void Writer::writeLength(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("value too long to cross the interface");
  writeInt<int32_t>(static_cast<int32_t>(n));
}

std::string decodeUtf8Lossy(const uint8_t* s, std::size_t n) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(n);
  std::size_t i = 0;
  std::size_t run = 0;  // start of the well-formed bytes not yet copied
  auto flush = [&](std::size_t end) { out.append(reinterpret_cast<const char*>(s) + run, end - run); };
  while (i < n) {
    if (i + 32 <= n) {  // plain ASCII, 32 bytes at a time
      uint64_t w[4];
      std::memcpy(w, s + i, 32);
      if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) == 0) {
        i += 32;
        continue;
      }
    }
    if (i + 8 <= n) {  // short texts, titles and ids mostly, 8 bytes at a time
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const uint8_t c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t need = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    std::size_t k = 1;
    if (need > 0) {
      for (; k <= need && i + k < n; ++k) {
        const uint8_t b = s[i + k];
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
      }
    }
    if (need > 0 && k > need) {
      i += need + 1;
      continue;
    }
    // The lead byte and the continuation bytes that fit it form one ill-formed subpart.
    flush(i);
    out += kReplacement;
    i += k;
    run = i;
  }
  flush(n);
  return out;
}

}  // namespace ostrel::binding
