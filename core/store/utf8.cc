#include "store/utf8.h"

#include <cstdint>

namespace ostrel::store {
namespace {

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Checks the sequence at bytes[i]. Returns its length when valid; otherwise
// fills `bad` with the length of the maximal invalid prefix (0 = cut off).
std::size_t check(std::string_view bytes, std::size_t i, std::size_t& bad) {
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[i + k]); };
  const std::size_t left = bytes.size() - i;
  const std::uint8_t b0 = at(0);
  if (b0 < 0x80) return 1;
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (k >= left) {
      bad = 0;
      return 0;
    }
    const std::uint8_t b = at(k);
    const bool ok = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
    if (!ok) {
      bad = k;
      return 0;
    }
  }
  return need;
}

}  // namespace

std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Plain ASCII is by far the common case.
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t n = check(bytes, i, bad);
    if (n == 0) return Utf8Fault{i, bad};
    i += n;
  }
  return std::nullopt;
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i) {
  std::size_t bad = 0;
  return check(bytes, i, bad);
}

std::string describe(const Utf8Fault& fault) {
  if (fault.length == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(fault.index);
  return "invalid utf-8 sequence of " + std::to_string(fault.length) + " bytes from index " +
         std::to_string(fault.index);
}

}  // namespace ostrel::store
