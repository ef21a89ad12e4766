#include "search/unicode.h"

#include <gtest/gtest.h>

namespace ostrel::search {
namespace {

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

}  // namespace
}  // namespace ostrel::search
