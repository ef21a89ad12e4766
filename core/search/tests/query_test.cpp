/*
 * Checks the search language in both directions: text parsed into a ParsedQuery, and a ParsedQuery
 * written back as text. The first two tables test each direction alone, and the last one joins
 * them to show that the written form is stable. Days in the text stand for local midnights, so the
 * parser and the formatter both take an offset in minutes, and a round trip has to use the same
 * one for both.
 */
#include "search/query.h"

#include <gtest/gtest.h>

#include "search/date.h"

namespace ostrel::search {

// Failures show the query in its text form.
void PrintTo(const ParsedQuery& q, std::ostream* os) { *os << "[" << format_query(q, 0) << "]"; }

namespace {

// The three constants are the same calendar day. UTC+2 reaches its midnight 7200000 ms earlier
// than UTC, and UTC-5 reaches it 18000000 ms later.
constexpr std::int64_t kMar1Utc = 1709251200000;     // 2024-03-01 00:00 UTC
constexpr std::int64_t kMar1East2 = 1709244000000;   // local midnight at UTC+2
constexpr std::int64_t kMar1West5 = 1709269200000;   // local midnight at UTC-5

// Shorthands for the three clause modes, so that the tables read like the queries they describe.
TagClause And(std::vector<std::string> t) { return {TagMode::and_, std::move(t)}; }
TagClause Or(std::vector<std::string> t) { return {TagMode::or_, std::move(t)}; }
TagClause Not(std::vector<std::string> t) { return {TagMode::not_, std::move(t)}; }

struct ParseCase {
  const char* input;
  // Minutes east of UTC; it matters only for inputs with dates.
  std::int32_t tz;
  ParsedQuery want;
};

// Plain tags gather in one And clause even with words between them, while OR binds only its
// neighbours: "#x #a OR #b" is x, then a or b. An OR right before a tag with no tag ahead of it is
// dropped; elsewhere an OR that joins nothing stays as text. A closed group becomes an Or clause
// of its plain tags and loses its other content, and an unclosed one falls back to ordinary tags.
TEST(ParseQuery, Table) {
  // A bad day is not kept as text. A later bad after: also clears an earlier good one, whereas a
  // bad on: leaves the earlier range alone. Field values are lower-cased and merged by key and
  // negation without duplicates, so "is:done -is:open is:waiting is:done" gives done and waiting
  // in one clause and open in a negated one. Operator names are matched in lower case only, so
  // "IS:done" stays text.
  const ParseCase cases[] = {
      {"", 0, {}},
      {" \t\xE3\x80\x80 ", 0, {}},
      {"hello world", 0, {.fts = "hello world"}},
      {"  hello\n\n world ", 0, {.fts = "hello world"}},
      // Tags and OR.
      {"#Work #home", 0, {.tagClauses = {And({"work", "home"})}}},
      {"#a foo #b", 0, {.fts = "foo", .tagClauses = {And({"a", "b"})}}},
      {"#a OR #b", 0, {.tagClauses = {Or({"a", "b"})}}},
      {"#x #a OR #b", 0, {.tagClauses = {And({"x"}), Or({"a", "b"})}}},
      {"#a OR #b OR #c", 0, {.tagClauses = {Or({"a", "b", "c"})}}},
      {"OR #a", 0, {.tagClauses = {And({"a"})}}},
      {"OR OR #a #b", 0, {.tagClauses = {And({"a", "b"})}}},
      {"foo OR", 0, {.fts = "foo OR"}},
      {"OR", 0, {.fts = "OR"}},
      {"foo OR bar", 0, {.fts = "foo OR bar"}},
      {"#a OR -#b", 0, {.fts = "OR", .tagClauses = {And({"a"}), Not({"b"})}}},
      {"-#Draft -#old", 0, {.tagClauses = {Not({"draft"}), Not({"old"})}}},
      {"#", 0, {.tagClauses = {And({""})}}},
      {"-#", 0, {.tagClauses = {Not({""})}}},
      {"#\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", 0, {.tagClauses = {And({"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"})}}},
      {"#a\xE3\x80\x80#b", 0, {.tagClauses = {And({"a", "b"})}}},
      // Groups.
      {"(#a OR #b) #c", 0, {.tagClauses = {Or({"a", "b"}), And({"c"})}}},
      {"(#a foo -#b)", 0, {.tagClauses = {Or({"a"})}}},
      {"(foo)", 0, {}},
      {"()", 0, {}},
      {"(", 0, {}},
      {"#a )", 0, {.fts = ")", .tagClauses = {And({"a"})}}},
      {"( #a", 0, {.tagClauses = {And({"a"})}}},
      {"#a OR ( #b", 0, {.tagClauses = {Or({"a", "b"})}}},
      {"( ( #a ) )", 0, {.fts = ")", .tagClauses = {Or({"a"})}}},
      {"#a OR (#b)", 0, {.fts = "OR", .tagClauses = {And({"a"}), Or({"b"})}}},
      // Quotes.
      {"\"#tag\" foo", 0, {.fts = "\"#tag\" foo"}},
      {"say \"unclosed (#a OR #b)", 0, {.fts = "say \"unclosed (#a OR #b)"}},
      {"\"a b\"c d\"e #t", 0, {.fts = "\"a b\" c d\"e", .tagClauses = {And({"t"})}}},
      // Dates.
      {"after:2024-03-01", 120, {.after = kMar1East2}},
      {"on:2024-03-01", 120, {.after = kMar1East2, .before = kMar1East2 + kMsPerDay}},
      {"before:2024-03-01", 0, {.before = kMar1Utc}},
      {"updated:2024-03-01", -300, {.updatedAfter = kMar1West5, .updatedBefore = kMar1West5 + kMsPerDay}},
      {"updated-after:2024-03-01 updated-before:2024-03-02", 0,
       {.updatedAfter = kMar1Utc, .updatedBefore = kMar1Utc + kMsPerDay}},
      {"after:2024-03-01 after:yesterday", 0, {}},
      {"on:2024-03-01 on:yesterday", 0, {.after = kMar1Utc, .before = kMar1Utc + kMsPerDay}},
      {"after:yesterday before:2024-13-01", 0, {}},
      // Fields and other operators.
      {"is:Done project:P1 -is:open energy:", 0,
       {.fts = "energy:",
        .fieldClauses = {{"is", {"done"}, false}, {"project", {"p1"}, false}, {"is", {"open"}, true}}}},
      {"is:done -is:open is:waiting is:done", 0,
       {.fieldClauses = {{"is", {"done", "waiting"}, false}, {"is", {"open"}, true}}}},
      {"IS:done --is:done :x is:", 0, {.fts = "IS:done --is:done :x is:"}},
      {"has:title", 0, {.hasTitle = true}},
      {"Has:title -has:title foo:bar", 0, {.fts = "Has:title -has:title foo:bar"}},
      {"OR has:title", 0, {.fts = "OR", .hasTitle = true}},
      // Bytes that are not UTF-8 are kept as typed.
      {"caf\xE9 #t\xFF", 0, {.fts = "caf\xE9", .tagClauses = {And({"t\xFF"})}}},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(parse_query(c.input, c.tz), c.want) << "input: " << c.input;
}

// A range of exactly one day is written as on: or updated:, and two days as an after: and before:
// pair. Updated dates come ahead of the created ones. An empty And or Not clause writes no tag but
// still adds its separating space, so "x" with two of them ends in two spaces.
TEST(FormatQuery, Table) {
  struct Case {
    ParsedQuery query;
    std::int32_t tz;
    const char* want;
  } cases[] = {
      {{}, 0, ""},
      {{.fts = "x",
        .tagClauses = {And({"a"}), Or({"b", "c"}), Not({"d"})},
        .hasTitle = true,
        .fieldClauses = {{"is", {"done"}, true}}},
       0, "x #a (#b OR #c) -#d has:title -is:done"},
      {{.after = kMar1East2, .before = kMar1East2 + kMsPerDay}, 120, "on:2024-03-01"},
      {{.after = kMar1Utc, .before = kMar1Utc + 2 * kMsPerDay}, 0, "after:2024-03-01 before:2024-03-03"},
      {{.before = kMar1Utc}, 0, "before:2024-03-01"},
      {{.after = kMar1Utc, .updatedAfter = kMar1Utc, .updatedBefore = kMar1Utc + kMsPerDay}, 0,
       "updated:2024-03-01 after:2024-03-01"},
      {{.hasTitle = false}, 0, ""},
      {{.fts = "x", .tagClauses = {And({}), Not({})}}, 0, "x  "},
      {{.tagClauses = {Or({})}}, 0, "()"},
      {{.after = days_from_civil(-1, 1, 1) * kMsPerDay}, 0, "after:-001-01-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_query(c.query, c.tz), c.want);
}

TEST(FormatQuery, ExtremeTimesDoNotOverflow) {
  // The two updated times are 1 ms apart, so they must not shrink to the one-day form, and
  // shifting these times by the offset must not overflow.
  ParsedQuery q{.after = INT64_MIN, .before = INT64_MAX, .updatedAfter = INT64_MAX - 1, .updatedBefore = INT64_MAX};
  std::string text = format_query(q, INT32_MIN);
  EXPECT_NE(text.find("updated-after:"), std::string::npos);
  EXPECT_NE(text.find("after:"), std::string::npos);
  // The end lies before the start by more than 64 bits can hold, and this must not be mistaken for
  // a one-day range.
  EXPECT_EQ(format_query({.after = INT64_MAX - 5, .before = INT64_MIN}, INT32_MAX).find("on:"), std::string::npos);
}

// format(parse(x)) gives the canonical text, and parsing that text again gives the same query.
TEST(QueryRoundTrip, Table) {
  // The canonical text moves parts into a fixed order and drops what the parser dropped. A group
  // of one keeps its parentheses, as in "-#x (#y) #z": without them y and z would merge into one
  // And clause.
  struct Case {
    const char* input;
    std::int32_t tz;
    const char* canonical;
  } cases[] = {
      {"#Work meeting", 0, "meeting #work"},
      {"meeting (#a OR #b) has:title -#c", 0, "meeting (#a OR #b) -#c has:title"},
      {"#a OR #b OR #c #d", 0, "(#a OR #b OR #c) #d"},
      {"\"quoted phrase\" -#draft", 0, "\"quoted phrase\" -#draft"},
      {"say \"unclosed quote", 0, "say \"unclosed quote"},
      {"a\"b c", 0, "a\"b c"},
      {"after:2024-03-01 before:2024-04-01", 120, "after:2024-03-01 before:2024-04-01"},
      {"before:2024-04-01 after:2024-03-01", -330, "after:2024-03-01 before:2024-04-01"},
      {"on:2024-02-29", -300, "on:2024-02-29"},
      {"on:2024-03-02 updated:2024-03-01", 60, "updated:2024-03-01 on:2024-03-02"},
      {"updated-before:2024-01-01", 840, "updated-before:2024-01-01"},
      {"after:garbage x", 0, "x"},
      {"foo:bar Has:title IS:done", 0, "foo:bar Has:title IS:done"},
      {"-is:Done is:open project:P1 energy:low", 0, "-is:done is:open project:p1 energy:low"},
      {"( #a", 0, "#a"},
      {"-#x (#y) #z", 0, "-#x (#y) #z"},
  };
  for (const Case& c : cases) {
    ParsedQuery parsed = parse_query(c.input, c.tz);
    // The offset must be the one used for parsing, or the midnights would no longer fall on whole
    // local days.
    std::string text = format_query(parsed, c.tz);
    EXPECT_EQ(text, c.canonical) << "input: " << c.input;
    // Compares queries, not texts, so a part lost or regrouped while formatting shows up even
    // where the text looks plausible.
    EXPECT_EQ(parse_query(text, c.tz), parsed) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace ostrel::search
