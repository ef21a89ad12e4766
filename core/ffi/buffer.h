// Buffers that a core library hands out, and the two buffer entry points every library exports.
#pragma once

#include <optional>
#include <string>

#include <cstddef>
#include <string_view>

#include "ostrel_abi.h"

namespace ostrel::ffi {

// A new buffer holding a copy of the bytes; data is never null, also when n is 0.
// Throws std::bad_alloc.
CoreBuffer buffer_copy(const void* bytes, std::size_t n);

// Releases a buffer made by this library; the all-zero buffer is a no-op.
void buffer_release(CoreBuffer buf);

// Ends a call with code 2 and the message as raw UTF-8. Never throws: when even the message
// cannot be allocated, the error buffer stays empty.
void set_panic(CoreCallStatus* status, std::string_view message);

// The bodies of ostrel_<library>_buffer_from_bytes and ostrel_<library>_buffer_free.
CoreBuffer buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status);
void buffer_free(CoreBuffer buf, CoreCallStatus* status);

// Why `buf` cannot be a buffer this library made, or nothing when it can be.
std::optional<std::string> buffer_fault(CoreBuffer buf);

// The test buffer_fault words, without building a message: every call makes it twice or more.
inline bool buffer_sound(CoreBuffer buf) {
  return buf.data == nullptr ? buf.capacity == 0 && buf.len == 0 : buf.len <= buf.capacity;
}

// Owns an argument buffer for the length of a call.
class OwnedBuffer {
 public:
  explicit OwnedBuffer(CoreBuffer buf) : buf_(buf) {}
  OwnedBuffer(OwnedBuffer&& other) noexcept : buf_(other.buf_) { other.buf_ = CoreBuffer{}; }
  OwnedBuffer& operator=(OwnedBuffer&&) = delete;
  ~OwnedBuffer() {
    if (buffer_sound(buf_)) buffer_release(buf_);
  }

  const unsigned char* data() const { return buf_.data; }
  std::size_t size() const { return static_cast<std::size_t>(buf_.len); }
  // Why the buffer cannot be one of ours (a length without bytes, past its capacity), if so.
  std::optional<std::string> fault() const {
    if (buffer_sound(buf_)) return std::nullopt;
    return buffer_fault(buf_);
  }

 private:
  CoreBuffer buf_;
};

}  // namespace ostrel::ffi
