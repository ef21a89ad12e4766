/*
 * Pins down the Unicode helpers: UTF-8 decoding with repair of broken input, encoding, character
 * classes and trimming. Decoding replaces bad bytes with U+FFFD, so only valid text can be
 * expected to survive a round trip.
 */
#include "editor/scalars.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace {

TEST(Scalars, DecodeRepairsInvalidBytes) {
  struct Case {
    // Some literals are split before "a" because a hex escape would otherwise take that letter as
    // another digit.
    std::string bytes;
    std::u32string scalars;
  } cases[] = {
      {"", U""},
      {"a\r\nb", U"a\r\nb"},
      {"\xC3\xA9", U"\u00E9"},                   // precomposed é: one scalar
      {"e\xCC\x81", U"e\u0301"},                 // e + combining acute: two
      {"\xF0\x9F\x98\x80", U"\U0001F600"},       // outside the basic plane: one
      {"\xFF" "a", U"\uFFFDa"},                  // never valid
      {"\xC3", U"\uFFFD"},                       // cut short at the end
      {"\xE2\x82" "a", U"\uFFFDa"},              // cut short, one replacement
      {"\xC0\xAF", U"\uFFFD\uFFFD"},             // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},   // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\x80\x80", U"\uFFFD\uFFFD"},             // stray continuation bytes
  };
  for (const Case& c : cases) {
    // A sequence cut short gives one replacement for its valid prefix, so E2 82 becomes one. In ED
    // A0 80 the second byte can't follow the first, so each byte is replaced alone.
    EXPECT_EQ(decode_utf8(c.bytes), c.scalars) << c.bytes;
  }
}

TEST(Scalars, EncodeRoundTripsValidText) {
  const std::string text = "a\u00E9e\u0301\U0001F600\u4E2Dz\r\n";
  EXPECT_EQ(encode_utf8(decode_utf8(text)), text);
}

TEST(Scalars, WhiteSpaceAndAlphanumericClasses) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                     U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    // The cast prints the code point as a number; C++20 streams do not accept char32_t.
    EXPECT_TRUE(is_white_space(c)) << static_cast<uint32_t>(c);
  }
  // U+200B, U+180E and U+FEFF are invisible but not white space, and U+0084 sits just below
  // U+0085, which is.
  for (char32_t c : {U'a', U'\u200B', U'\u180E', U'\uFEFF', U'\u0084'}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<uint32_t>(c);
  }
  // Covers more than ASCII: a non-Latin digit, a fraction and the combining mark U+0345, which
  // counts as alphabetic, unlike U+0301 below.
  for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u0663', U'\u4E2D', U'\u0345', U'\u00BD'}) {
    EXPECT_TRUE(is_alphanumeric(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'*', U' ', U'\u0301', U'\U0001F600', U'\u2014', U'_'}) {
    EXPECT_FALSE(is_alphanumeric(c)) << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(trim(U"\u3000 a b\t\n"), U"a b");
  EXPECT_TRUE(is_blank(U" \t\u00A0"));
}

}  // namespace
}  // namespace ostrel::editor
