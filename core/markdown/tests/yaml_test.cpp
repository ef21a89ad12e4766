/*
 * Fixes the small part of YAML the library reads and how scalars are printed back. Text goes
 * through parse_block_mapping and is compared with YamlValue trees made by the short builders
 * below. Further tests cover number syntax, the variant that can report that a text holds no
 * mapping, a very large mapping and stringify_scalar. Many expectations differ from full YAML on
 * purpose of the tests, so a general parser could not simply take its place.
 */
#include "markdown/yaml.h"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::markdown {
namespace {

YamlValue S(std::string_view s) { return YamlValue::of_string(s); }
YamlValue N(double v) { return YamlValue::of_number(v); }
YamlValue Null() { return YamlValue::null(); }
YamlValue Seq(std::vector<YamlValue> items) {
  YamlValue v;
  v.kind = YamlValue::Kind::Sequence;
  v.sequence = std::move(items);
  return v;
}
using Entries = std::vector<std::pair<std::string, YamlValue>>;
// Entries go in through set, so expected mappings are filled by the type's own insertion and not
// by writing its entries directly.
YamlMapping Map(Entries entries) {
  YamlMapping m;
  for (auto& [key, value] : entries) m.set(key, std::move(value));
  return m;
}
YamlValue M(Entries entries) {
  YamlValue v;
  v.kind = YamlValue::Kind::Mapping;
  v.mapping = Map(std::move(entries));
  return v;
}

struct MappingCase {
  const char* text;
  YamlMapping expected;
};

TEST(Yaml, BlockMapping) {
  // A top-level key starts in the first column and its colon must be followed by a blank or the
  // line's end, so key:value is skipped. Words such as true stay strings, quotes are removed only
  // as a matching pair, and backslash escapes are left as written. Flow lists go one level deep:
  // [[a]] holds the string [a]. In block lists an item becomes a mapping only if it has a key,
  // otherwise null, and its further keys must be indented deeper than the dash.
  const MappingCase cases[] = {
      {"id: abc", Map({{"id", S("abc")}})},
      {"count: 3", Map({{"count", N(3)}})},
      {"flag: true", Map({{"flag", S("true")}})},
      {"base: null\nb2: ~\nb3:\nb4: NULL\nb5: Null\nb6: nULL", Map({{"base", Null()}, {"b2", Null()}, {"b3", Null()},
                                                               {"b4", Null()}, {"b5", Null()}, {"b6", S("nULL")}})},
      {"rev: sha256:0f", Map({{"rev", S("sha256:0f")}})},
      {"title: \"a\\nb\"", Map({{"title", S("a\\nb")}})},
      {"q: 'single'\nmixed: \"a'", Map({{"q", S("single")}, {"mixed", S("\"a'")}})},
      {"tags: [a, b]", Map({{"tags", Seq({S("a"), S("b")})}})},
      {"tags: []\nt2: [ ]", Map({{"tags", Seq({})}, {"t2", Seq({})}})},
      {"tags: [a,]", Map({{"tags", Seq({S("a"), Null()})}})},
      {"tags: [1, 2.50]", Map({{"tags", Seq({N(1), N(2.5)})}})},
      {"x: ['x, y', 2]", Map({{"x", Seq({S("x, y"), N(2)})}})},
      {"x: [[a]]", Map({{"x", Seq({S("[a]")})}})},
      {"x: [\"open, b]", Map({{"x", Seq({S("\"open, b")})}})},
      {"x: {a: 1}", Map({{"x", S("{a: 1}")}})},
      {" id: x\n\tid: y\n\xE3\x80\x80id: z", Map({})},
      {"a:b: c\nkey:value\na: b: c", Map({{"a", S("b: c")}})},
      {"# a: b\n# comment", Map({{"# a", S("b")}})},
      {"note: x # not a comment", Map({{"note", S("x # not a comment")}})},
      {"k: 1\nk: 2", Map({{"k", N(2)}})},
      {"---\nk: v\n---", Map({{"k", S("v")}})},
      {"k: v \xE3\x80\x80", Map({{"k", S("v")}})},
      {"tombstones:\n  - id: a\n    deleted_at: t\n    rev: r",
       Map({{"tombstones", Seq({M({{"id", S("a")}, {"deleted_at", S("t")}, {"rev", S("r")}})})}})},
      {"tombstones:\n  - id: a\n\n  - id: b",
       Map({{"tombstones", Seq({M({{"id", S("a")}}), M({{"id", S("b")}})})}})},
      {"tombstones:\n  - id: a\n  deleted_at: t", Map({{"tombstones", Seq({M({{"id", S("a")}})})}})},
      {"t:\n  - id: a\n      - id: b", Map({{"t", Seq({M({{"id", S("a")}}), M({{"id", S("b")}})})}})},
      {"t:\n  -\n  - id: a\n  - plain\nnext: 1", Map({{"t", Seq({Null(), M({{"id", S("a")}}), Null()})}, {"next", N(1)}})},
      {"t:\n  - id: a\n    k:\n    l: [1]", Map({{"t", Seq({M({{"id", S("a")}, {"k", Null()}, {"l", Seq({N(1)})}})})}})},
      {"tombstones:\n\n   \n", Map({{"tombstones", Null()}})},
      {"tombstones:", Map({{"tombstones", Null()}})},
      {"tags:\n  - a\n  - b", Map({{"tags", Seq({Null(), Null()})}})},
      {"parent:\n  child: 1\nafter: x", Map({{"parent", Null()}, {"after", S("x")}})},
  };
  for (const MappingCase& c : cases) EXPECT_EQ(parse_block_mapping(c.text), c.expected) << c.text;
}

TEST(Yaml, Scalars) {
  // A number is an optional sign, digits and at most one dot, with at least one digit. Exponents,
  // hex and underscores leave the text a string.
  const std::pair<const char*, YamlValue> cases[] = {
      {"1.", N(1)},       {".5", N(0.5)},      {"+3", N(3)},          {"-0.25", N(-0.25)},
      {"007", N(7)},      {"1e5", S("1e5")},   {"0x10", S("0x10")},   {"1.2.3", S("1.2.3")},
      {"-", S("-")},      {".", S(".")},       {"+.", S("+.")},       {"1_000", S("1_000")},
      {"\xD9\xA3", S("\xD9\xA3")},  // ARABIC-INDIC DIGIT THREE
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_scalar(text), expected) << text;
  // 401 digits exceed what a double can hold; the result is infinity and not an error or a string.
  EXPECT_EQ(parse_scalar("1" + std::string(400, '0')).number, std::numeric_limits<double>::infinity());
  // The opposite case, too small for a double, becomes zero.
  EXPECT_EQ(parse_scalar("-0." + std::string(400, '0') + "1").number, 0.0);
}

// Blank text is a valid empty mapping, but text that has content and yields no entry gives
// nullopt. An indented key counts as no entry.
TEST(Yaml, OptionalMapping) {
  EXPECT_EQ(parse_block_mapping_opt(""), Map({}));
  EXPECT_EQ(parse_block_mapping_opt(" \n\t\n"), Map({}));
  EXPECT_EQ(parse_block_mapping_opt("no colon here"), std::nullopt);
  EXPECT_EQ(parse_block_mapping_opt("  a: 1"), std::nullopt);
  EXPECT_EQ(parse_block_mapping_opt("a: 1"), Map({{"a", N(1)}}));
}

TEST(Yaml, ManyKeysStayFast) {
  std::string text;
  // Each key is followed by an indented list line that must not add a top-level entry. If every
  // insertion scanned the earlier keys, 200,000 of them would take about 20 billion comparisons.
  for (int i = 0; i < 200000; ++i) text += "k" + std::to_string(i) + ": v\n  - id: x\n";
  EXPECT_EQ(parse_block_mapping(text).entries.size(), 200000u);
}

TEST(Yaml, Stringify) {
  // Whole numbers print without a fraction and are held to the signed 64-bit range, so 1e20 gives
  // its maximum. Negative zero loses its sign, small fractions are written out without an
  // exponent, and lists and mappings give an empty string.
  const std::pair<YamlValue, const char*> cases[] = {
      {Null(), "null"},
      {N(1), "1"},
      {N(-0.0), "0"},
      {N(1e20), "9223372036854775807"},
      {N(-1e20), "-9223372036854775808"},
      {N(1.5), "1.5"},
      {N(1e-7), "0.0000001"},
      {N(std::numeric_limits<double>::infinity()), "inf"},
      {N(-std::numeric_limits<double>::infinity()), "-inf"},
      {S("x y"), "x y"},
      {Seq({S("a")}), ""},
      {M({{"a", S("b")}}), ""},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(stringify_scalar(value), expected);
  // The same limit reached from parsed text: the value lies above 9223372036854775807, so the
  // original digits do not come back.
  EXPECT_EQ(stringify_scalar(*parse_block_mapping("n: 12345678901234567890").find("n")), "9223372036854775807");
}

}  // namespace
}  // namespace ostrel::markdown
