// ostrel_ffitest: a core library whose only purpose is to exercise the calling conventions.
#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ffi/call.h"
#include "ostrel_ffitest_abi.h"

namespace ffitest {

enum class Level { Low, High };

struct Dot {};
struct Circle {
  uint32_t radius = 0;
};
struct Label {
  std::string text;
  uint8_t size = 0;
};
using Shape = std::variant<Dot, Circle, Label>;

struct Sample {
  bool flag = false;
  uint8_t byte = 0;
  int32_t small = 0;
  uint32_t count = 0;
  int64_t big = 0;
  uint64_t huge = 0;
  double real = 0;
  std::string text;
  std::vector<uint8_t> blob;
  std::optional<std::string> note;
  Level level = Level::Low;
};

struct Even {
  int32_t value = 0;
};

struct TestError {
  enum class Kind { DivideByZero, Overflow, Odd, Refused };
  Kind kind = Kind::DivideByZero;
  int32_t value = 0;
  std::string reason;
};

std::atomic<uint64_t> live_counters{0};

class Counter : public ostrel::ffi::Shared {
 public:
  explicit Counter(int64_t start) : value(start) { ++live_counters; }
  ~Counter() { --live_counters; }
  int64_t value;
};

}  // namespace ffitest

namespace ostrel::ffi {
namespace a = abi::ffitest;
using namespace ::ffitest;

template <> struct Wire<a::Level> : abi::EnumOf<a::Level, Level> {};
template <>
struct Wire<a::Shape> : abi::VariantOf<a::Shape, Shape, abi::Members<>, abi::Members<&Circle::radius>,
                                      abi::Members<&Label::text, &Label::size>> {};
template <>
struct Wire<a::Sample>
    : abi::RecordOf<a::Sample, Sample, &Sample::flag, &Sample::byte, &Sample::small, &Sample::count,
                    &Sample::big, &Sample::huge, &Sample::real, &Sample::text, &Sample::blob,
                    &Sample::note, &Sample::level> {};
template <>
struct Wire<a::TestError>
    : abi::TaggedOf<a::TestError, TestError, &TestError::kind, abi::Members<>, abi::Members<>,
                    abi::Members<&TestError::value>, abi::Members<&TestError::reason>> {};
template <> struct Wire<a::counter> : ObjectWire<Counter> {};

// An odd value is refused while the argument is read, as a TestError.
template <>
struct Wire<a::Even> {
  using type = Even;
  static Even read(Reader& r) {
    const int32_t v = r.integer<int32_t>();
    if (v % 2 != 0)
      throw TypedFailure<TestError>(TestError{TestError::Kind::Odd, v, {}}, "odd value " + std::to_string(v));
    return Even{v};
  }
  static void write(Writer& w, const Even& e) { w.integer<int32_t>(e.value); }
};

}  // namespace ostrel::ffi

using namespace ostrel;
using namespace ffitest;
namespace fn = abi::ffitest::fn;
namespace method = abi::ffitest::method;
namespace ctor = abi::ffitest::ctor;

OSTREL_FFI_LIBRARY(ffitest, OSTREL_FFITEST_INTERFACE)
OSTREL_FFI_BUFFER_FROM_BYTES(ffitest)

namespace {
auto identity = [](auto v) { return v; };
}

extern "C" int32_t ostrel_ffitest_fn_func_checked_half(CoreBuffer value, CoreCallStatus* status) {
  return ffi::guarded<fn::checked_half>(
      status, [](Even e) -> Result<int32_t, TestError> { return e.value / 2; }, value);
}

extern "C" int32_t ostrel_ffitest_fn_func_divide(int32_t a, int32_t b, CoreCallStatus* status) {
  return ffi::guarded<fn::divide>(
      status,
      [](int32_t x, int32_t y) -> Result<int32_t, TestError> {
        if (y == 0) return err(TestError{TestError::Kind::DivideByZero, 0, {}});
        if (x == INT32_MIN && y == -1) return err(TestError{TestError::Kind::Overflow, 0, {}});
        return x / y;
      },
      a, b);
}

extern "C" int8_t ostrel_ffitest_fn_func_echo_bool(int8_t value, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_bool>(status, identity, value);
}
extern "C" double ostrel_ffitest_fn_func_echo_f64(double value, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_f64>(status, identity, value);
}
extern "C" int32_t ostrel_ffitest_fn_func_echo_i32(int32_t value, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_i32>(status, identity, value);
}
extern "C" int64_t ostrel_ffitest_fn_func_echo_i64(int64_t value, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_i64>(status, identity, value);
}
extern "C" CoreBuffer ostrel_ffitest_fn_func_echo_record(CoreBuffer value, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_record>(status, identity, value);
}
extern "C" CoreBuffer ostrel_ffitest_fn_func_echo_shapes(CoreBuffer shapes, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_shapes>(status, identity, shapes);
}
extern "C" CoreBuffer ostrel_ffitest_fn_func_echo_text(CoreBuffer text, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_text>(status, [](std::string_view t) { return t; }, text);
}
extern "C" uint32_t ostrel_ffitest_fn_func_echo_u32(uint32_t value, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_u32>(status, identity, value);
}
extern "C" uint64_t ostrel_ffitest_fn_func_echo_u64(uint64_t value, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_u64>(status, identity, value);
}
extern "C" uint8_t ostrel_ffitest_fn_func_echo_u8(uint8_t value, CoreCallStatus* status) {
  return ffi::guarded<fn::echo_u8>(status, identity, value);
}

// Throws the message as a std::exception, or something that is not one when it is empty.
extern "C" void ostrel_ffitest_fn_func_fail(CoreBuffer message, CoreCallStatus* status) {
  ffi::guarded<fn::fail>(
      status,
      [](std::string_view m) -> Result<void, TestError> {
        if (!m.empty()) throw std::runtime_error(std::string(m));
        throw 42;
      },
      message);
}

extern "C" int32_t ostrel_ffitest_fn_func_half(CoreBuffer value, CoreCallStatus* status) {
  return ffi::guarded<fn::half>(status, [](Even e) { return e.value / 2; }, value);
}

extern "C" uint64_t ostrel_ffitest_fn_func_live_counters(CoreCallStatus* status) {
  return ffi::guarded<fn::live_counters>(status, [] { return live_counters.load(); });
}

// Answers with the payload's bytes as they are: as the result for code 0, otherwise as the
// error buffer under that code. Lets tests hand the host any bytes and any status.
extern "C" CoreBuffer ostrel_ffitest_fn_func_respond(uint8_t code, CoreBuffer payload, CoreCallStatus* status) {
  try {
    ffi::OwnedBuffer owned(payload);
    ffi::Reader r(owned.data(), owned.size());
    const std::vector<uint8_t> bytes = r.get<abi::Bytes>();
    CoreBuffer raw = ffi::buffer_copy(bytes.data(), bytes.size());
    if (code == 0) return raw;
    status->code = static_cast<int8_t>(code);
    status->errorBuf = raw;
  } catch (const std::exception& e) {
    ffi::set_panic(status, e.what());
  }
  return CoreBuffer{};
}

extern "C" CoreBuffer ostrel_ffitest_fn_func_text_of(CoreBuffer bytes, CoreCallStatus* status) {
  return ffi::guarded<fn::text_of>(
      status, [](std::vector<uint8_t> b) { return std::string(b.begin(), b.end()); }, bytes);
}

extern "C" int64_t ostrel_ffitest_fn_method_counter_absorb(uint64_t self, uint64_t other, CoreCallStatus* status) {
  return ffi::guarded<method::counter_absorb>(
      status,
      [](Counter& c, ffi::Ref<Counter> o) {
        c.value += o->value;
        return c.value;
      },
      self, other);
}

extern "C" int64_t ostrel_ffitest_fn_method_counter_add(uint64_t self, int64_t by, CoreCallStatus* status) {
  return ffi::guarded<method::counter_add>(
      status,
      [](Counter& c, int64_t n) -> Result<int64_t, TestError> {
        int64_t sum;
        if (__builtin_add_overflow(c.value, n, &sum)) return err(TestError{TestError::Kind::Overflow, 0, {}});
        c.value = sum;
        return sum;
      },
      self, by);
}

extern "C" uint64_t ostrel_ffitest_fn_method_counter_fork(uint64_t self, CoreCallStatus* status) {
  return ffi::guarded<method::counter_fork>(status, [](Counter& c) { return ffi::make_object<Counter>(c.value); },
                                            self);
}

extern "C" uint64_t ostrel_ffitest_fn_method_counter_refs(uint64_t self, CoreCallStatus* status) {
  return ffi::guarded<method::counter_refs>(status, [](Counter& c) { return c.reference_count(); }, self);
}

extern "C" int64_t ostrel_ffitest_fn_method_counter_value(uint64_t self, CoreCallStatus* status) {
  return ffi::guarded<method::counter_value>(status, [](Counter& c) { return c.value; }, self);
}

extern "C" uint64_t ostrel_ffitest_fn_constructor_counter_open(int64_t start, CoreCallStatus* status) {
  return ffi::guarded<ctor::counter_open>(
      status,
      [](int64_t s) -> Result<ffi::Ref<Counter>, TestError> {
        if (s < 0) return err(TestError{TestError::Kind::Refused, 0, "negative start"});
        return ffi::make_object<Counter>(s);
      },
      start);
}
