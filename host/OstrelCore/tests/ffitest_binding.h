// Host binding of ostrel_ffitest, the library that exercises the conventions in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "OstrelCore/call.h"
#include "ostrel_ffitest_abi.h"

namespace ostrel::binding::ffitest {

// Low is 0 and High is 1. The Wire entry below names just the two enum types and no enumerators,
// so keep this order in step with the ABI enum.
enum class Level { Low, High };

// Has no state, so two dots always compare equal.
struct Dot {
  bool operator==(const Dot&) const = default;
};
struct Circle {
  uint32_t radius = 0;
  bool operator==(const Circle&) const = default;
};
struct Label {
  std::string text;
  uint8_t size = 0;
  bool operator==(const Label&) const = default;
};
using Shape = std::variant<Dot, Circle, Label>;

// Compared field by field, with two consequences: a NaN in real makes a sample unequal even to
// itself, and a missing note differs from an empty one.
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
  bool operator==(const Sample&) const = default;
};

// Holds any int32_t: Even{3} compiles and keeps 3, as the struct itself checks nothing.
struct Even {
  int32_t value = 0;
};

// One flat struct serves all four kinds. The default comparison covers every field, even those the
// kind doesn't use: two DivideByZero errors with value 0 and 3 are unequal, so leave unused fields
// at their defaults.
struct TestError {
  enum class Kind { DivideByZero, Overflow, Odd, Refused };
  Kind kind = Kind::DivideByZero;
  // Carried by Odd alone, as the Wire entry below lists it.
  int32_t value = 0;
  // Carried by Refused alone.
  std::string reason;
  bool operator==(const TestError&) const = default;
};

// Declares no fields of its own: the count is asked of the library on each call, which is why even
// add can be const.
class Counter : public CoreObject<abi::ffitest::counter> {
 public:
  using CoreObject::CoreObject;
  static std::shared_ptr<Counter> open(int64_t start);
  virtual int64_t absorb(const Counter& other) const;
  virtual int64_t add(int64_t by) const;
  virtual std::shared_ptr<Counter> fork() const;
  virtual uint64_t refs() const;
  virtual int64_t value() const;
};

int32_t checkedHalf(Even value);
int32_t divide(int32_t a, int32_t b);
bool echoBool(bool value);
double echoF64(double value);
int32_t echoI32(int32_t value);
int64_t echoI64(int64_t value);
Sample echoRecord(const Sample& value);
std::vector<std::optional<Shape>> echoShapes(const std::vector<std::optional<Shape>>& shapes);
std::string echoText(std::string_view text);
uint32_t echoU32(uint32_t value);
uint64_t echoU64(uint64_t value);
uint8_t echoU8(uint8_t value);
void fail(std::string_view message);
int32_t half(Even value);
uint64_t liveCounters();
std::string textOf(const std::vector<uint8_t>& bytes);

}  // namespace ostrel::binding::ffitest

namespace ostrel::binding {
namespace t = ::ostrel::binding::ffitest;
namespace ta = ::ostrel::abi::ffitest;

// An explicit specialisation must be declared before the first use that would instantiate Wire for
// that type, so these stand in the header, ahead of the calls in the source file.
template <> struct Wire<ta::Level> : abi::EnumOf<ta::Level, t::Level> {};
// One member list for each alternative, in the order of the variant: a Circle has index 1 and so
// uses the second list, which holds radius. Reordering Shape means reordering these lists too.
template <>
struct Wire<ta::Shape> : abi::VariantOf<ta::Shape, t::Shape, abi::Members<>, abi::Members<&t::Circle::radius>,
                                       abi::Members<&t::Label::text, &t::Label::size>> {};
template <>
struct Wire<ta::Sample>
    : abi::RecordOf<ta::Sample, t::Sample, &t::Sample::flag, &t::Sample::byte, &t::Sample::small,
                    &t::Sample::count, &t::Sample::big, &t::Sample::huge, &t::Sample::real, &t::Sample::text,
                    &t::Sample::blob, &t::Sample::note, &t::Sample::level> {};
template <> struct Wire<ta::Even> : abi::RecordOf<ta::Even, t::Even, &t::Even::value> {};
// The lists follow the order of Kind, and the first two are empty because DivideByZero and
// Overflow carry no data.
template <>
struct Wire<ta::TestError>
    : abi::TaggedOf<ta::TestError, t::TestError, &t::TestError::kind, abi::Members<>, abi::Members<>,
                    abi::Members<&t::TestError::value>, abi::Members<&t::TestError::reason>> {};
// A counter is passed as an object, not as a list of fields like the records above.
template <> struct Wire<ta::counter> : ObjectWire<t::Counter> {};

}  // namespace ostrel::binding

OSTREL_DECLARE_BINDING(ffitest)
