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

// These type names are declared in ffitest_binding.h as well, so a source file can include just
// one of the two headers.
enum class Level { Low, High };

struct Dot {
  bool operator==(const Dot&) const = default;
};
struct Circle {
  uint32_t radius = 0;
  bool operator==(const Circle&) const = default;
};
// The size is a separate number and isn't tied to the length of the text.
struct Label {
  std::string text;
  uint8_t size = 0;
  bool operator==(const Label&) const = default;
};
using Shape = std::variant<Dot, Circle, Label>;

// A new field needs an entry in the Wire list below as well; the default comparison picks it up by
// itself, the wire list does not.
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
  // Three states matter: no note, an empty note and a note with text.
  std::optional<std::string> note;
  Level level = Level::Low;
  bool operator==(const Sample&) const = default;
};

// Has no comparison operator, unlike the other structs here, so compare the value field directly.
struct Even {
  int32_t value = 0;
};

// Fill in the field that belongs to the kind and leave the other at its default, because equality
// looks at both.
struct TestError {
  enum class Kind { DivideByZero, Overflow, Odd, Refused };
  Kind kind = Kind::DivideByZero;
  int32_t value = 0;
  std::string reason;
  bool operator==(const TestError&) const = default;
};

}  // namespace ostrel::binding::ffitest

#include "OstrelCore/ostrel_ffitest_calls.h"

namespace ostrel::binding {
namespace t = ::ostrel::binding::ffitest;
namespace ta = ::ostrel::abi::ffitest;

template <> struct Wire<ta::Level> : abi::EnumOf<ta::Level, t::Level> {};
// Dot pairs with the empty list, Circle with radius, and Label with text followed by size.
template <>
struct Wire<ta::Shape> : abi::VariantOf<ta::Shape, t::Shape, abi::Members<>, abi::Members<&t::Circle::radius>,
                                       abi::Members<&t::Label::text, &t::Label::size>> {};
// Names all eleven fields in the order in which the struct declares them, from flag to level.
template <>
struct Wire<ta::Sample>
    : abi::RecordOf<ta::Sample, t::Sample, &t::Sample::flag, &t::Sample::byte, &t::Sample::small,
                    &t::Sample::count, &t::Sample::big, &t::Sample::huge, &t::Sample::real, &t::Sample::text,
                    &t::Sample::blob, &t::Sample::note, &t::Sample::level> {};
template <> struct Wire<ta::Even> : abi::RecordOf<ta::Even, t::Even, &t::Even::value> {};
// Odd is the third kind and so takes the third list, value; Refused takes the fourth, reason.
template <>
struct Wire<ta::TestError>
    : abi::TaggedOf<ta::TestError, t::TestError, &t::TestError::kind, abi::Members<>, abi::Members<>,
                    abi::Members<&t::TestError::value>, abi::Members<&t::TestError::reason>> {};

}  // namespace ostrel::binding
