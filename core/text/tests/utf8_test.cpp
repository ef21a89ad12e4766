/*
 * Exercises decoding, repair, encoding and white space handling on raw bytes. Escapes spell out
 * the sequences so that ill-formed input can be written exactly.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrel::text {
namespace {

TEST(Utf8, DecodesScalarsAndMarksIllFormedBytes) {
  struct Case {
    std::string in;
    char32_t cp;
    // Ill-formed input reports 1 however many bytes belong to the broken sequence: \xE2\x82 gives
    // 1 here, while sanitize replaces both bytes at once.
    std::size_t len;
  } cases[] = {
      {"a", 'a', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xFF", kInvalidByte, 1},
      {"\xC0\xAF", kInvalidByte, 1},          // overlong
      {"\xED\xA0\x80", kInvalidByte, 1},      // surrogate
      {"\xF4\x90\x80\x80", kInvalidByte, 1},  // above U+10FFFF
      {"\xE2\x82", kInvalidByte, 1},          // cut at the end
  };
  for (const Case& c : cases) {
    const Decoded d = decode_at(c.in, 0);
    EXPECT_EQ(d.cp, c.cp) << c.in;
    EXPECT_EQ(d.len, c.len) << c.in;
  }
  std::size_t i = 0;
  EXPECT_EQ(next_scalar("\xFFx", i), U'\uFFFD');
  EXPECT_EQ(i, 1u);
}

// A cut-off but so far correct sequence is one part, so \xF0\x9F\x98 becomes one U+FFFD. In
// \xED\xA0\x80 the second byte is already out of range after ED, so each byte is replaced
// separately.
TEST(Utf8, SanitizeReplacesEachMaximalIllFormedPart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"\xE2\x82x", fffd + "x"},
      {"\x80\x80", fffd + fffd},
      {"\xF0\x9F\x98", fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},
  };
  for (const Case& c : cases) {
    std::string storage;
    EXPECT_EQ(sanitize(c.in, storage), c.want) << c.in;
    // Input and wanted text are equal only when nothing had to be replaced, so the same table
    // checks is_valid.
    EXPECT_EQ(is_valid(c.in), c.in == c.want) << c.in;
  }
}

TEST(Utf8, AppendWritesEveryLength) {
  std::string out;
  for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) append_utf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Utf8, WhiteSpaceIsExactlyTheUnicodeSet) {
  const char32_t kSpaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                              0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : kSpaces) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
  // Mostly neighbours of the set, such as 0x08 and 0x0E around the control range and 0x200B just
  // after 0x200A.
  const char32_t kNotSpaces[] = {0x00, 0x08, 0x0E, 0x1F, 'a', 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, kInvalidByte};
  for (char32_t c : kNotSpaces) EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(Utf8, TrimAndSplitUseTheWholeSet) {
  // U+3000 and U+00A0 take several bytes, so trimming must remove whole characters; the space
  // between a and b stays.
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 a b\xC2\xA0\n"), "a b");
  EXPECT_EQ(trim_white_space(" \t "), "");
  using V = std::vector<std::string_view>;
  EXPECT_EQ(split_white_space("  a\xE2\x80\x83" "b\t\tc "), (V{"a", "b", "c"}));
  // An ill-formed byte is not white space and stays inside its piece.
  EXPECT_EQ(split_white_space("x\xFFy z"), (V{"x\xFFy", "z"}));
  EXPECT_EQ(split_white_space(""), V{});
}

}  // namespace
}  // namespace ostrel::text
