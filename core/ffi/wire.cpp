/*
 * Holds the growing write buffer and the checks that turn bad bytes into ConvertError. Writer owns
 * its memory until finish passes it on, which leaves the Writer empty and usable again.
 */
#include "ffi/wire.h"

#include <cstring>
#include <limits>
#include <new>

#include "ffi/utf8.h"

namespace ostrel::ffi {

void check_length(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("value of " + std::to_string(n) +
                            " bytes or items is too long to cross the interface");
}

void Writer::append(const void* bytes, std::size_t n) {
  // An empty value may come with a null pointer, which memcpy must not be given.
  if (n == 0) return;
  if (cap_ - len_ < n) {
    std::size_t cap = cap_ == 0 ? 64 : cap_;
    while (cap - len_ < n) cap *= 2;
    // On failure realloc keeps the old block, so data_ stays untouched until the result is checked
    // and the destructor can still free it.
    auto* grown = static_cast<unsigned char*>(std::realloc(data_, cap));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    cap_ = cap;
  }
  std::memcpy(data_ + len_, bytes, n);
  len_ += n;
}

void Writer::length(std::size_t n) {
  check_length(n);
  integer<int32_t>(static_cast<int32_t>(n));
}

CoreBuffer Writer::finish() {
  // Nothing was appended: one byte is allocated so that data is not null, yet the buffer reports
  // capacity 0.
  if (data_ == nullptr) {
    data_ = static_cast<unsigned char*>(std::malloc(1));
    if (data_ == nullptr) throw std::bad_alloc();
    cap_ = 0;
  }
  CoreBuffer buf{cap_, len_, data_};
  data_ = nullptr;
  len_ = cap_ = 0;
  return buf;
}

bool bool_from_byte(uint8_t byte) {
  if (byte > 1) throw ConvertError("unexpected byte for Boolean");
  return byte == 1;
}

std::string Wire<abi::String>::read(Reader& r) {
  const std::size_t n = r.length();
  const char* p = reinterpret_cast<const char*>(r.take(n));
  std::string_view bytes(p, n);
  if (auto error = utf8_error(bytes)) throw ConvertError(*error);
  return std::string(bytes);
}

}  // namespace ostrel::ffi
