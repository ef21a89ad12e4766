/*
 * Makes, checks and frees the malloc-backed buffers that carry bytes and messages over the C
 * interface. buffer_copy does the allocating for both buffer_from_bytes and set_panic, so
 * buffer_release can hand the memory back with free. Arguments that fail a check end in set_panic,
 * whose message is itself such a buffer.
 */
#include "ffi/buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace ostrel::ffi {

CoreBuffer buffer_copy(const void* bytes, std::size_t n) {
  // One spare byte keeps data non-null for an empty buffer.
  auto* data = static_cast<uint8_t*>(std::malloc(n + 1));
  if (data == nullptr) throw std::bad_alloc();
  if (n > 0) std::memcpy(data, bytes, n);
  return CoreBuffer{n, n, data};
}

void buffer_release(CoreBuffer buf) { std::free(buf.data); }

void set_panic(CoreCallStatus* status, std::string_view message) {
  // Set before the copy, so the call still reports a panic when the message cannot be allocated.
  status->code = OSTREL_CALL_PANIC;
  try {
    status->errorBuf = buffer_copy(message.data(), message.size());
  } catch (...) {
    status->errorBuf = CoreBuffer{};
  }
}

CoreBuffer buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status) {
  if (bytes.len < 0) {
    set_panic(status, "bytes length negative or overflowed");
    return CoreBuffer{};
  }
  // Null with length 0 passes and becomes an empty buffer with non-null data.
  if (bytes.data == nullptr && bytes.len != 0) {
    set_panic(status, "null bytes with non-zero length " + std::to_string(bytes.len));
    return CoreBuffer{};
  }
  try {
    return buffer_copy(bytes.data, static_cast<std::size_t>(bytes.len));
  } catch (...) {
    set_panic(status, "out of memory copying bytes into a buffer");
    return CoreBuffer{};
  }
}

std::optional<std::string> buffer_fault(CoreBuffer buf) {
  if (buf.data == nullptr) {
    if (buf.capacity != 0) return "null buffer with non-zero capacity " + std::to_string(buf.capacity);
    if (buf.len != 0) return "null buffer with non-zero length " + std::to_string(buf.len);
    return std::nullopt;
  }
  if (buf.len > buf.capacity)
    return "buffer length " + std::to_string(buf.len) + " exceeds its capacity " + std::to_string(buf.capacity);
  return std::nullopt;
}

void buffer_free(CoreBuffer buf, CoreCallStatus* status) {
  if (buffer_sound(buf)) {
    buffer_release(buf);
    return;
  }
  // The dereference relies on buffer_fault giving a message exactly when buffer_sound is false, so
  // the two tests must change together.
  set_panic(status, *buffer_fault(buf));
}

}  // namespace ostrel::ffi
