// How ostrel_ffitest meets its C interface: small bodies over every value kind, typed error and
// object rule, so that both sides' conventions can be driven through real entry points.
#pragma once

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

namespace ostrel::ffitest {

enum class Level { Low, High };

// A case without fields, paired with the empty Members list in the Shape binding below.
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
  std::vector<std::string> tags;
};

struct Even {
  int32_t value = 0;
};

// One struct for all error cases: value has meaning only for Odd and reason only for Refused. The
// other cases leave both at their defaults.
struct TestError {
  enum class Kind { DivideByZero, Overflow, Odd, Refused };
  Kind kind = Kind::DivideByZero;
  int32_t value = 0;
  std::string reason;
};

// Raised and lowered by Counter's constructor and destructor, so a test can see a leaked reference
// as a count that does not return to 0.
inline std::atomic<uint64_t> live_counter_count{0};

class Counter : public ffi::Shared {
 public:
  explicit Counter(int64_t start) : value_(start) { ++live_counter_count; }
  ~Counter() { --live_counter_count; }

  // A negative start is refused before an object exists, so the live count does not move.
  static Result<ffi::Ref<Counter>, TestError> open(int64_t start) {
    if (start < 0) return err(TestError{TestError::Kind::Refused, 0, "negative start"});
    return ffi::make_object<Counter>(start);
  }
  int64_t absorb(const ffi::Ref<Counter>& other) { return value_ += other->value_; }
  Result<int64_t, TestError> add(int64_t by) {
    // The sum goes to a local first, so an overflow leaves value_ as it was: adding 1 to the
    // largest int64_t gives the error and keeps the old value.
    int64_t sum;
    if (__builtin_add_overflow(value_, by, &sum)) return err(TestError{TestError::Kind::Overflow, 0, {}});
    return value_ = sum;
  }
  // Makes a separate object with its own count, unlike Ref::clone, which adds a reference to the
  // same one.
  ffi::Ref<Counter> fork() const { return ffi::make_object<Counter>(value_); }
  // Includes the reference that the running call holds, so a handle passed as a fresh clone of a
  // sole reference reads 2.
  uint64_t refs() const { return reference_count(); }
  int64_t value() const { return value_; }

 private:
  int64_t value_;
};

}  // namespace ostrel::ffitest

namespace ostrel::ffi {
namespace fa = abi::ffitest;
namespace ft = ::ostrel::ffitest;

template <> struct Wire<fa::Level> : abi::EnumOf<fa::Level, ft::Level> {};
// The Members lists follow the order of the variant's alternatives: Dot, Circle, Label.
template <>
struct Wire<fa::Shape> : abi::VariantOf<fa::Shape, ft::Shape, abi::Members<>, abi::Members<&ft::Circle::radius>,
                                       abi::Members<&ft::Label::text, &ft::Label::size>> {};
template <> struct Wire<fa::Sample> : abi::FieldsOf<fa::Sample, ft::Sample> {};
// One Members list per Kind, in enumerator order, so reordering Kind means reordering these lists
// too.
template <>
struct Wire<fa::TestError>
    : abi::TaggedOf<fa::TestError, ft::TestError, &ft::TestError::kind, abi::Members<>, abi::Members<>,
                    abi::Members<&ft::TestError::value>, abi::Members<&ft::TestError::reason>> {};
template <> struct Wire<fa::counter> : ObjectWire<ft::Counter> {};

// An odd value is refused while the argument is read, as a TestError.
template <>
struct Wire<fa::Even> {
  using type = ft::Even;
  static type read(Reader& r) {
    const int32_t v = r.integer<int32_t>();
    // Compared with 0 rather than 1, because the remainder of a negative odd number is -1: -3 % 2
    // is -1.
    if (v % 2 != 0)
      throw TypedFailure<ft::TestError>(ft::TestError{ft::TestError::Kind::Odd, v, {}},
                                        "odd value " + std::to_string(v));
    return type{v};
  }
  static void write(Writer& w, const type& e) { w.integer<int32_t>(e.value); }
};

}  // namespace ostrel::ffi

namespace ostrel::ffitest::entry {

// The argument's reader has already refused odd values, so the division is exact: 6 gives 3.
inline Result<int32_t, TestError> checked_half(Even e) { return e.value / 2; }
inline Result<int32_t, TestError> divide(int32_t a, int32_t b) {
  if (b == 0) return err(TestError{TestError::Kind::DivideByZero, 0, {}});
  // The quotient would be 2147483648, one more than int32_t can hold, and the division would be
  // undefined.
  if (a == INT32_MIN && b == -1) return err(TestError{TestError::Kind::Overflow, 0, {}});
  return a / b;
}
inline bool echo_bool(bool v) { return v; }
inline double echo_f64(double v) { return v; }
inline int32_t echo_i32(int32_t v) { return v; }
inline int64_t echo_i64(int64_t v) { return v; }
inline Sample echo_record(Sample v) { return v; }
inline std::vector<std::optional<Shape>> echo_shapes(std::vector<std::optional<Shape>> v) { return v; }
// Returns a view into the argument itself, which is valid because the guarded call keeps the
// lifted arguments until the result is lowered.
inline std::string_view echo_text(std::string_view v) { return v; }
inline uint32_t echo_u32(uint32_t v) { return v; }
inline uint64_t echo_u64(uint64_t v) { return v; }
inline uint8_t echo_u8(uint8_t v) { return v; }
// Throws the message as a std::exception, or something that is not one when it is empty.
inline Result<void, TestError> fail(std::string_view message) {
  // The exception needs its own copy of the text, as the argument behind the view is destroyed
  // during unwinding.
  if (!message.empty()) throw std::runtime_error(std::string(message));
  // Lands in the guarded call's catch-all, which reports "Unknown panic!".
  throw 42;
}
inline int32_t half(Even e) { return e.value / 2; }
inline uint64_t live_counters() { return live_counter_count.load(); }
inline std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace ostrel::ffitest::entry
