#include "store/utf8.h"

#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace ostrel::store {

std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Plain ASCII is by far the common case: take it eight bytes at a time.
    if (i + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t n = text::sequence_at(bytes, i, &bad);
    if (n == 0) {
      // A sequence that was still valid when the text ended is cut off, not invalid.
      const bool cut = lead >= 0xC2 && lead <= 0xF4 && i + bad == bytes.size();
      return Utf8Fault{i, cut ? 0 : bad};
    }
    i += n;
  }
  return std::nullopt;
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i) {
  std::size_t bad = 0;
  return text::sequence_at(bytes, i, &bad);
}

std::string describe(const Utf8Fault& fault) {
  if (fault.length == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(fault.index);
  return "invalid utf-8 sequence of " + std::to_string(fault.length) + " bytes from index " +
         std::to_string(fault.index);
}

}  // namespace ostrel::store
