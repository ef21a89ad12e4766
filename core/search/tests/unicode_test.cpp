#include "search/unicode.h"

#include <gtest/gtest.h>

namespace ostrel::search {
namespace {

TEST(Unicode, WhiteSpaceIsExactlyTheUnicodeSet) {
  const char32_t kSpaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                              0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : kSpaces) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
  const char32_t kNotSpaces[] = {0x00, 0x08, 0x0E, 0x1F, 'a', 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, kInvalidByte};
  for (char32_t c : kNotSpaces) EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(Unicode, LowerCasing) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Hello WORLD 123", "hello world 123"},
      {"\xC3\x80\xC3\x89\xC3\x9E", "\xC3\xA0\xC3\xA9\xC3\xBE"},                    // ÀÉÞ -> àéþ
      {"\xC3\x9F", "\xC3\x9F"},                                                    // ß stays
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                                     // İ -> i + combining dot
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},    // ΟΔΟΣ -> οδος (final sigma)
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                    // ΣΑ -> σα
      {"\xCE\xA3", "\xCF\x83"},                                                    // lone Σ -> σ
      {"\xCE\x91\xCE\xA3'", "\xCE\xB1\xCF\x82'"},                                  // ΑΣ' : apostrophe is ignorable
      {"\xCE\x91\xCE\xA3'\xCE\x91", "\xCE\xB1\xCF\x83'\xCE\xB1"},                  // ΑΣ'Α : not word-final
      {"\xD0\x96\xD0\xA3\xD0\x9A", "\xD0\xB6\xD1\x83\xD0\xBA"},                    // ЖУК -> жук
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                    // Deseret, four bytes
      {"\xE2\x84\xAA", "k"},                                                       // KELVIN SIGN
      {"A\xFF" "B\xC3", "a\xFF" "b\xC3"},                                          // invalid bytes kept
  };
  for (const Case& c : cases) EXPECT_EQ(to_lower(c.in), c.want) << c.in;
}

TEST(Unicode, TrimAndSplitUseTheWholeSet) {
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 a b\xC2\xA0\n"), "a b");
  EXPECT_EQ(trim_white_space(" \t "), "");
  using V = std::vector<std::string_view>;
  EXPECT_EQ(split_white_space("  a\xE2\x80\x83" "b\t\tc "), (V{"a", "b", "c"}));
  EXPECT_EQ(split_white_space("x\xFFy z"), (V{"x\xFFy", "z"}));
  EXPECT_EQ(split_white_space(""), V{});
}

}  // namespace
}  // namespace ostrel::search
