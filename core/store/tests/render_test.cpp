/*
 * Pins the exact text that `quoted_form` gives strings and `render_value` gives optional values,
 * using tables of inputs and expected outputs.
 */
#include "store/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::store {
namespace {

TEST(Quoted, EscapesWhatWouldBeAmbiguousOrInvisible) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("nul\0x", 5), R"("nul\0x")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"caf\xc3\xa9 \xf0\x9f\x93\x93", "\"caf\xc3\xa9 \xf0\x9f\x93\x93\""},     // printable stays
      {"e\xcc\x81", R"("e\u{301}")"},                                           // combining acute
      {"\xc2\xa0|\xe2\x80\x8b|\xe2\x80\xa8", R"("\u{a0}|\u{200b}|\u{2028}")"},  // separators, format
      {"\xee\x80\x80", R"("\u{e000}")"},                                        // private use
      {"6\xff", R"("6\xff")"},                                                  // not UTF-8
  };
  // Labels a failure with the escaped form, since the input may hold invisible characters.
  for (const Case& c : cases) EXPECT_EQ(quoted_form(c.text), c.expected) << c.expected;
}

TEST(RenderValue, ShowsKindAndPayload) {
  // Named objects, because the table below keeps pointers to them.
  const SqlValue null, integer(-5), real(1.5), whole(2.0), six(6.0), big(1e20), tiny(1.5e-7),
      nan(std::nan("")), text("x\"y"), blob(Blob{1, 2}), empty_blob(Blob{});
  // A null pointer means no value and gives "None"; a pointer to an SQL NULL gives "Some(Null)".
  // Whole reals keep ".0", which tells 2.0 from an integer.
  struct Case {
    const SqlValue* value;
    std::string expected;
  } cases[] = {
      {nullptr, "None"},
      {&null, "Some(Null)"},
      {&integer, "Some(Int(-5))"},
      {&real, "Some(Real(1.5))"},
      {&whole, "Some(Real(2.0))"},
      {&six, "Some(Real(6.0))"},
      {&big, "Some(Real(1e20))"},
      {&tiny, "Some(Real(1.5e-7))"},
      {&nan, "Some(Real(NaN))"},
      {&text, R"(Some(Text("x\"y")))"},
      {&blob, "Some(Blob([1, 2]))"},
      {&empty_blob, "Some(Blob([]))"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_value(c.value), c.expected);
}

}  // namespace
}  // namespace ostrel::store
