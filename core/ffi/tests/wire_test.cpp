/*
 * Pins the wire format byte by byte in both directions. Writer cases put one value and compare the
 * finished bytes; reader cases lift one argument from hand-made bytes and compare the reason for
 * refusal word for word, so a reworded message fails here as well. A small enumeration declared
 * below exercises cases with and without a field, and the UTF-8 checker is driven directly with
 * bytes at the edges of the encoding.
 */
#include "ffi/wire.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "ffi/call.h"
#include "ffi/utf8.h"

namespace ostrel::ffi {
namespace {

using Bytes = std::vector<uint8_t>;

// Cases count from 1 on the wire: Flat is 1 and Step is 2, so Step{7} is written as 0, 0, 0, 2
// followed by 0, 0, 0, 7.
struct Tone : abi::Enum<"Tone", abi::Case<"Flat">, abi::Case<"Step", abi::Field<"by", abi::Int32>>> {};
struct Flat {};
struct Step {
  int32_t by = 0;
};
using ToneValue = std::variant<Flat, Step>;

}  // namespace

// The unnamed namespace is closed above because a specialization of Wire must be declared in a
// namespace that encloses the template. The Members lists follow the order of the cases: none for
// Flat, by for Step.
template <>
struct Wire<Tone> : abi::VariantOf<Tone, ToneValue, abi::Members<>, abi::Members<&Step::by>> {};

namespace {

Bytes written(const std::function<void(Writer&)>& write) {
  Writer w;
  write(w);
  CoreBuffer buf = w.finish();
  // The bytes are copied out before the release, since finish has passed ownership of the buffer
  // to this function and the Writer will no longer free it.
  Bytes out(buf.data, buf.data + buf.len);
  buffer_release(buf);
  return out;
}

struct Encoding {
  const char* name;
  std::function<void(Writer&)> write;
  Bytes bytes;
};

TEST(CoreWire, WritesBigEndianWithoutPadding) {
  const Encoding cases[] = {
      {"optional string", [](Writer& w) { w.put<abi::Optional<abi::String>>(std::optional<std::string>("ab")); },
       {0x01, 0x00, 0x00, 0x00, 0x02, 0x61, 0x62}},
      {"absent optional", [](Writer& w) { w.put<abi::Optional<abi::String>>(std::optional<std::string>()); }, {0x00}},
      {"empty string", [](Writer& w) { w.put<abi::String>(std::string()); }, {0, 0, 0, 0}},
      {"sequence", [](Writer& w) { w.put<abi::Sequence<abi::UInt32>>(std::vector<uint32_t>{1, 2}); },
       {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2}},
      {"empty sequence", [](Writer& w) { w.put<abi::Sequence<abi::UInt32>>(std::vector<uint32_t>{}); }, {0, 0, 0, 0}},
      {"int64 -1", [](Writer& w) { w.put<abi::Int64>(int64_t{-1}); }, Bytes(8, 0xFF)},
      {"uint32 max", [](Writer& w) { w.put<abi::UInt32>(uint32_t{4294967295u}); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"double 1.0", [](Writer& w) { w.put<abi::Double>(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"bool", [](Writer& w) { w.put<abi::Bool>(true); }, {0x01}},
      {"bytes", [](Writer& w) { w.put<abi::Bytes>(Bytes{0xAB}); }, {0, 0, 0, 1, 0xAB}},
      {"enum case with field", [](Writer& w) { w.put<Tone>(ToneValue(Step{7})); }, {0, 0, 0, 2, 0, 0, 0, 7}},
      {"enum case without field", [](Writer& w) { w.put<Tone>(ToneValue(Flat{})); }, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.write), c.bytes) << c.name;
}

TEST(CoreWire, EmptyResultBufferHasData) {
  Writer w;
  CoreBuffer buf = w.finish();
  EXPECT_NE(buf.data, nullptr);
  EXPECT_EQ(buf.len, 0u);
  buffer_release(buf);
}

// Lifts one top-level argument of the given kind from bytes; returns the failure reason.
template <class Kind>
std::string lift_failure(const Bytes& bytes) {
  typename detail::Owner<Kind>::type owned(buffer_copy(bytes.data(), bytes.size()));
  try {
    detail::lift<Kind>(owned);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "";
}

struct Refusal {
  const char* name;
  std::function<std::string()> lift;
  const char* reason;
};

TEST(CoreWire, RefusesMalformedArguments) {
  // The numbers in a message follow from the bytes: in the first row tag 1 and length 5 are
  // followed by three letters, hence 3 < 5. An index into bad text counts from the start of that
  // string: 0 for the nested one, though it lies eight bytes into the buffer, and 2 at top level,
  // where no length prefix is sent.
  const Refusal cases[] = {
      {"short string", [] { return lift_failure<abi::Optional<abi::String>>({1, 0, 0, 0, 5, 'a', 'b', 'c'}); },
       "not enough bytes remaining in buffer (3 < 5)"},
      {"short integer", [] { return lift_failure<abi::Sequence<abi::Int64>>({0, 0, 0, 1, 1, 2}); },
       "not enough bytes remaining in buffer (2 < 8)"},
      {"option tag", [] { return lift_failure<abi::Optional<abi::String>>({2}); }, "unexpected tag byte for Option"},
      {"bool byte", [] { return lift_failure<abi::Sequence<abi::Bool>>({0, 0, 0, 1, 2}); },
       "unexpected byte for Boolean"},
      {"case index 0", [] { return lift_failure<Tone>({0, 0, 0, 0}); }, "Invalid Tone enum value: 0"},
      {"case index 9", [] { return lift_failure<Tone>({0, 0, 0, 9}); }, "Invalid Tone enum value: 9"},
      {"negative count", [] { return lift_failure<abi::Sequence<abi::Bool>>({0xFF, 0xFF, 0xFF, 0xFF}); },
       "negative length or count -1"},
      {"junk after value", [] { return lift_failure<abi::Optional<abi::String>>({0, 0}); },
       "junk data left in buffer after lifting (count: 1)"},
      {"bad UTF-8 in a buffer", [] { return lift_failure<abi::Sequence<abi::String>>({0, 0, 0, 1, 0, 0, 0, 2, 0xC3, 0x28}); },
       "invalid UTF-8 sequence at byte index 0"},
      {"bad UTF-8 at top level", [] { return lift_failure<abi::String>({'o', 'k', 0xC3, 0x28}); },
       "invalid UTF-8 sequence at byte index 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.lift(), c.reason) << c.name;
}

// A top-level Bool arrives as a plain int8_t instead of in a buffer, so the "bool byte" row above
// does not cover it.
TEST(CoreWire, TopLevelBoolMustBeZeroOrOne) {
  int8_t zero = 0, one = 1, two = 2;
  EXPECT_FALSE(detail::lift<abi::Bool>(zero));
  EXPECT_TRUE(detail::lift<abi::Bool>(one));
  EXPECT_THROW(detail::lift<abi::Bool>(two), ConvertError);
}

TEST(CoreUtf8, FindsTheFirstBadSequence) {
  struct Case {
    std::string bytes;
    std::optional<std::string> error;
  };
  // The rows of 37 and 41 bytes are long enough for the 32-byte skip; in the latter it covers
  // bytes 0 to 31, and the scan by byte then finds index 40. F4 8F BF BF is U+10FFFF, the last
  // code point, and F4 90 80 80 would be the first past it.
  const Case cases[] = {
      {"", std::nullopt},
      {"plain ascii text longer than one word", std::nullopt},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt},
      {"\xF4\x8F\xBF\xBF", std::nullopt},
      {"abcdefgh\x80", "invalid UTF-8 sequence at byte index 8"},
      {std::string(40, 'a') + "\x80", "invalid UTF-8 sequence at byte index 40"},
      {"\xC0\x80", "invalid UTF-8 sequence at byte index 0"},
      {"\xE0\x80\x80", "invalid UTF-8 sequence at byte index 0"},
      {"x\xED\xA0\x80", "invalid UTF-8 sequence at byte index 1"},
      {"\xF4\x90\x80\x80", "invalid UTF-8 sequence at byte index 0"},
      {"\xF5\x80\x80\x80", "invalid UTF-8 sequence at byte index 0"},
      {"ab\xE2\x82", "incomplete UTF-8 sequence at byte index 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_error(c.bytes), c.error) << c.bytes;
}

}  // namespace
}  // namespace ostrel::ffi
