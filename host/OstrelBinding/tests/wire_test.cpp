/*
 * Checks the wire format against literal bytes, without calling into a library. Text goes straight
 * through decodeUtf8Lossy, other values are read by a Reader over a fixed array, and a Writer's
 * output is compared byte for byte. Malformed input is judged by the error kind and by the offset
 * at which the reader stops.
 */
#include "OstrelBinding/wire.h"

#include <gtest/gtest.h>

#include <functional>

namespace ostrel::binding {
namespace {

using Bytes = std::vector<uint8_t>;
using K = BindingInternalError::Kind;

TEST(HostWire, DecodesInvalidUtf8WithReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The 40 letters before \xFF take one 32-byte and one 8-byte ASCII step, so the bad byte is met
  // right after both. \xED allows at most \x9F next, so \xA0 does not fit and each surrogate byte
  // is replaced separately.
  const Case cases[] = {
      {"", ""},
      {"plain ascii, longer than a word", "plain ascii, longer than a word"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"\xC3(", "\xEF\xBF\xBD("},
      {"a\x80z", "a\xEF\xBF\xBDz"},
      {std::string(40, 'a') + "\xFF", std::string(40, 'a') + "\xEF\xBF\xBD"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                            // truncated: one subpart
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},    // surrogate: three
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodeUtf8Lossy(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.text)
        << c.bytes;
}

struct ReadCase {
  const char* name;
  Bytes bytes;
  std::function<void(Reader&)> read;
  K kind;
  std::size_t offset;  // where the failed read leaves the reader
};

TEST(HostWire, RaisesOnMalformedBuffers) {
  // The string's length is consumed before its 5 bytes prove missing, which leaves offset 4; a
  // negative length is put back, which leaves 0.
  const ReadCase cases[] = {
      {"string past the end", {0, 0, 0, 5, 'a', 'b', 'c'}, [](Reader& r) { r.get<abi::String>(); }, K::bufferOverflow, 4},
      {"integer past the end", {1, 2, 3}, [](Reader& r) { r.get<abi::Int32>(); }, K::bufferOverflow, 0},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}, [](Reader& r) { r.get<abi::Bytes>(); }, K::bufferOverflow, 0},
      {"optional tag", {2}, [](Reader& r) { r.get<abi::Optional<abi::Int32>>(); }, K::unexpectedOptionalTag, 1},
  };
  for (const auto& c : cases) {
    Reader r(c.bytes.data(), c.bytes.size());
    try {
      c.read(r);
      ADD_FAILURE() << c.name;
    } catch (const BindingInternalError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name;
      EXPECT_EQ(r.offset(), c.offset) << c.name;
    }
  }
}

TEST(HostWire, AnyNonZeroBoolByteIsTrue) {
  // Unlike an optional's tag, where 2 raises, a bool accepts 2.
  const Bytes bytes{0, 1, 2};
  Reader r(bytes.data(), bytes.size());
  EXPECT_FALSE(r.get<abi::Bool>());
  EXPECT_TRUE(r.get<abi::Bool>());
  EXPECT_TRUE(r.get<abi::Bool>());
}

TEST(HostWire, WritesLengthPrefixedStringsInBuffers) {
  Writer w;
  w.put<abi::Optional<abi::String>>(std::optional<std::string>("ab"));
  w.put<abi::Int64>(int64_t{-2});
  // Tag 1 for a present value, length 2, the text, then -2 as eight big-endian two's complement
  // bytes.
  EXPECT_EQ(w.bytes(), (Bytes{1, 0, 0, 0, 2, 'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
}

}  // namespace
}  // namespace ostrel::binding
