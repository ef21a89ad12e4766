// The core side of the frame, driven through the C entry points of ostrel_ffitest as a host
// that misbehaves would drive them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ostrel_ffitest_abi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an argument buffer in the core's own memory. The entry point it is passed to takes it
// over and releases it, so a test must not free it again unless the call refused it as
// inconsistent.
CoreBuffer arg(const Bytes& bytes) {
  CoreCallStatus status{};
  CoreBuffer buf = ostrel_ffitest_buffer_from_bytes(
      CoreBytes{static_cast<int32_t>(bytes.size()), bytes.data()}, &status);
  EXPECT_EQ(status.code, 0);
  return buf;
}

// Reads and releases a buffer the core handed out.
Bytes take(CoreBuffer buf) {
  // Copied out before the free below. A zeroed buffer works too: the range is empty and freeing it
  // is a no-op.
  Bytes out(buf.data, buf.data + buf.len);
  CoreCallStatus status{};
  ostrel_ffitest_buffer_free(buf, &status);
  EXPECT_EQ(status.code, 0);
  return out;
}

// For top-level text and panic messages, which are raw UTF-8 with no length prefix.
std::string text(CoreBuffer buf) {
  Bytes b = take(buf);
  return std::string(b.begin(), b.end());
}

// The new object starts with one reference, which the test owns and must give back with release().
uint64_t open_counter(int64_t start) {
  CoreCallStatus status{};
  uint64_t h = ostrel_ffitest_fn_constructor_counter_open(start, &status);
  EXPECT_EQ(status.code, 0);
  return h;
}

// Methods use up the reference they are given, so tests pass clone(h) to keep h usable afterwards.
uint64_t clone(uint64_t h) {
  CoreCallStatus status{};
  return ostrel_ffitest_fn_clone_counter(h, &status);
}

void release(uint64_t h) {
  CoreCallStatus status{};
  ostrel_ffitest_fn_free_counter(h, &status);
  EXPECT_EQ(status.code, 0);
}

struct ArgumentCase {
  const char* name;
  std::function<void(CoreCallStatus*)> call;
  const char* message;
};

// Each case must end with code 2 and a message that names the failing argument, then gives the
// converter's reason on the next line.
TEST(CoreCall, ArgumentConversionFailureNamesTheArgument) {
  const uint64_t counter = open_counter(1);
  // Serialized integers are big-endian. In the case index payload, 0 0 0 1 is a list of one, the
  // next 1 marks the optional as present, and 0 0 0 4 is one past the last of the three shapes,
  // which count from 1. In the text case, 0xC3 at index 1 opens a two-byte sequence that 0x28
  // cannot continue.
  const ArgumentCase cases[] = {
      {"bool byte", [](CoreCallStatus* s) { EXPECT_EQ(ostrel_ffitest_fn_func_echo_bool(2, s), 0); },
       "Failed to convert arg 'value':\nunexpected byte for Boolean"},
      {"invalid UTF-8 text",
       [](CoreCallStatus* s) { EXPECT_EQ(ostrel_ffitest_fn_func_echo_text(arg({'a', 0xC3, 0x28}), s).data, nullptr); },
       "Failed to convert arg 'text':\ninvalid UTF-8 sequence at byte index 1"},
      {"optional tag", [](CoreCallStatus* s) { ostrel_ffitest_fn_func_echo_shapes(arg({0, 0, 0, 1, 2}), s); },
       "Failed to convert arg 'shapes':\nunexpected tag byte for Option"},
      {"case index", [](CoreCallStatus* s) { ostrel_ffitest_fn_func_echo_shapes(arg({0, 0, 0, 1, 1, 0, 0, 0, 4}), s); },
       "Failed to convert arg 'shapes':\nInvalid Shape enum value: 4"},
      {"short bytes", [](CoreCallStatus* s) { ostrel_ffitest_fn_func_text_of(arg({0, 0, 0, 5, 'a', 'b', 'c'}), s); },
       "Failed to convert arg 'bytes':\nnot enough bytes remaining in buffer (3 < 5)"},
      {"junk", [](CoreCallStatus* s) { ostrel_ffitest_fn_func_text_of(arg({0, 0, 0, 0, 0xFF}), s); },
       "Failed to convert arg 'bytes':\njunk data left in buffer after lifting (count: 1)"},
      {"converter refusal without typed error", [](CoreCallStatus* s) { ostrel_ffitest_fn_func_half(arg({0, 0, 0, 3}), s); },
       "Failed to convert arg 'value':\nodd value 3"},
      {"null self", [](CoreCallStatus* s) { ostrel_ffitest_fn_method_counter_value(0, s); },
       "Failed to convert arg 'self':\nnull object handle"},
      {"text without bytes", [](CoreCallStatus* s) { ostrel_ffitest_fn_func_echo_text(CoreBuffer{5, 5, nullptr}, s); },
       "Failed to convert arg 'text':\nnull buffer with non-zero capacity 5"},
      {"record past its capacity",
       [](CoreCallStatus* s) {
         CoreBuffer b = arg({0, 0, 0, 0});
         ostrel_ffitest_fn_func_text_of(CoreBuffer{b.capacity, b.capacity + 1, b.data}, s);
         // The call does not release a buffer whose length 5 exceeds its capacity 4, so the test
         // frees it here with its true length.
         take(b);
       },
       "Failed to convert arg 'bytes':\nbuffer length 5 exceeds its capacity 4"},
      {"null object argument", [&](CoreCallStatus* s) { ostrel_ffitest_fn_method_counter_absorb(clone(counter), 0, s); },
       "Failed to convert arg 'other':\nnull object handle"},
  };
  for (const auto& c : cases) {
    // A fresh status for each case, since a call that succeeds leaves the code as it found it.
    CoreCallStatus status{};
    c.call(&status);
    EXPECT_EQ(status.code, 2) << c.name;
    EXPECT_EQ(text(status.errorBuf), c.message) << c.name;
  }
  // The failed method calls released the references they were given.
  CoreCallStatus status{};
  // Two references are the test's own and the clone held by this call. A higher count would mean
  // that the null object case above had leaked its self reference.
  EXPECT_EQ(ostrel_ffitest_fn_method_counter_refs(clone(counter), &status), 2u);
  release(counter);
  EXPECT_EQ(ostrel_ffitest_fn_func_live_counters(&status), 0u);
}

// The same odd 3 gives code 2 through half, which declares no typed error, but code 1 here,
// because the refusal carries the error type that checked_half declares.
TEST(CoreCall, ConverterRefusalThatIsTheTypedErrorGivesCodeOne) {
  CoreCallStatus status{};
  EXPECT_EQ(ostrel_ffitest_fn_func_checked_half(arg({0, 0, 0, 3}), &status), 0);
  EXPECT_EQ(status.code, 1);
  // The first four bytes are the case index counted from 1, so Odd, the third kind, is 3; the last
  // four are the refused value.
  EXPECT_EQ(take(status.errorBuf), (Bytes{0, 0, 0, 3, 0, 0, 0, 3}));  // Odd(3)
}

TEST(CoreCall, EmptyTextArgumentIsValid) {
  CoreCallStatus status{};
  // The vector's data may be null here, which is accepted because the length is 0.
  CoreBuffer empty = arg({});
  EXPECT_NE(empty.data, nullptr);
  EXPECT_EQ(text(ostrel_ffitest_fn_func_echo_text(empty, &status)), "");
  EXPECT_EQ(status.code, 0);
}

TEST(CoreCall, CloneAndFreeCountReferences) {
  const uint64_t h = open_counter(5);
  CoreCallStatus status{};
  // The handle is the object's address, so a clone returns the same number while adding a second
  // reference.
  EXPECT_EQ(clone(h), h);
  // The third reference is the one this call consumes; two remain afterwards, which the two
  // releases below give back.
  EXPECT_EQ(ostrel_ffitest_fn_method_counter_refs(clone(h), &status), 3u);
  release(h);
  EXPECT_EQ(ostrel_ffitest_fn_func_live_counters(&status), 1u);
  release(h);
  EXPECT_EQ(ostrel_ffitest_fn_func_live_counters(&status), 0u);

  ostrel_ffitest_fn_free_counter(0, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(text(status.errorBuf), "null object handle");
}

struct BufferCase {
  const char* name;
  std::function<void(CoreCallStatus*)> call;
  // Expected status code: 2 for a refused buffer, 0 for a call that succeeds.
  int8_t code;
  const char* message;
};

TEST(CoreBuffers, EntryPointsRefuseInconsistentBuffers) {
  const uint8_t byte = 7;
  const BufferCase cases[] = {
      {"negative length", [&](CoreCallStatus* s) { EXPECT_EQ(ostrel_ffitest_buffer_from_bytes({-1, &byte}, s).data, nullptr); },
       2, "bytes length negative or overflowed"},
      {"null bytes", [](CoreCallStatus* s) { ostrel_ffitest_buffer_from_bytes({3, nullptr}, s); },
       2, "null bytes with non-zero length 3"},
      {"free all-zero", [](CoreCallStatus* s) { ostrel_ffitest_buffer_free({0, 0, nullptr}, s); }, 0, ""},
      {"null with capacity", [](CoreCallStatus* s) { ostrel_ffitest_buffer_free({4, 0, nullptr}, s); },
       2, "null buffer with non-zero capacity 4"},
      {"null with length", [](CoreCallStatus* s) { ostrel_ffitest_buffer_free({0, 2, nullptr}, s); },
       2, "null buffer with non-zero length 2"},
      {"length over capacity",
       [](CoreCallStatus* s) {
         CoreBuffer b = arg({1});
         ostrel_ffitest_buffer_free({b.capacity, b.capacity + 1, b.data}, s);
         // The refused free released nothing, so the original buffer is still the test's to free.
         take(b);
       },
       2, "buffer length 2 exceeds its capacity 1"},
  };
  for (const auto& c : cases) {
    CoreCallStatus status{};
    c.call(&status);
    EXPECT_EQ(status.code, c.code) << c.name;
    // After the successful all-zero free the error buffer is still zeroed, which text() reads as
    // the empty string.
    EXPECT_EQ(text(status.errorBuf), c.message) << c.name;
  }
}

TEST(CoreBuffers, FromBytesSizesExactly) {
  CoreBuffer b = arg({1, 2, 3});
  // Capacity counts only the bytes asked for, not the spare one that buffer_copy allocates.
  EXPECT_EQ(b.capacity, 3u);
  EXPECT_EQ(take(b), (Bytes{1, 2, 3}));
}

}  // namespace
