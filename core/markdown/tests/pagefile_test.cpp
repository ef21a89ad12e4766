/*
 * Checks the page file format, a small header with an id and an optional title between "---"
 * lines, followed by the body. Writing and reading are tested apart on exact text and then
 * together, because a value written by serialize_page_file must come back from parse_page_file as
 * the same text. That depends on yaml_scalar quoting whatever would read as another type or break
 * the line, and on the parser undoing the quotes and escapes. The helpers for escapes, number
 * forms and body trimming have tables of their own, and the last test adds invalid UTF-8 and very
 * large inputs.
 */
#include "markdown/pagefile.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::markdown {
namespace {

TEST(PageFile, Serializes) {
  struct Case {
    std::string id;
    std::optional<std::string> title;
    std::string body;
    std::string file;
  };
  // The body's trailing line feeds are replaced by a single one, or by none when the body is
  // empty. The id line is written even for an empty id, in quotes.
  const Case cases[] = {
      {"a1", "Plan", "Hello\n\n", "---\nid: a1\ntitle: Plan\n---\nHello\n"},
      {"a1", std::nullopt, "", "---\nid: a1\n---\n"},
      // An empty title is left out like an absent one; a body of line feeds is no body.
      {"a1", "", "\n\n\n", "---\nid: a1\n---\n"},
      // Only line feeds are trimmed from the body's end.
      {"a1", std::nullopt, "\n\nx \r\n", "---\nid: a1\n---\n\n\nx \r\n"},
      {"2024", "- item", "b", "---\nid: \"2024\"\ntitle: - item\n---\nb\n"},
      {"", std::nullopt, "", "---\nid: \"\"\n---\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serialize_page_file(c.id, c.title, c.body), c.file) << c.id;
  }
}

TEST(PageFile, QuotesScalarsThatWouldNotReadBackAsThemselves) {
  struct Case {
    std::string value;
    std::string written;
  };
  // Quotes are used only where plain text would be misread: as null, a boolean or a number, as the
  // start of another YAML form, as a comment or key, or where outer white space or a line break
  // would be lost. So "a:" is quoted but ":x" is not, and "0o18" stays plain because 8 is no octal
  // digit. Escapes appear only inside quotes.
  const Case cases[] = {
      {"Plan", "Plan"},
      {"- item", "- item"},
      {"-x", "-x"},
      {"?x", "?x"},
      {":x", ":x"},
      {"a\"b", "a\"b"},
      {"back\\slash", "back\\slash"},
      {"a\x7f", "a\x7f"},
      {"0o18", "0o18"},
      {"1_000", "1_000"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"", "\"\""},
      {"2024", "\"2024\""},
      {"true", "\"true\""},
      {"FALSE", "\"FALSE\""},
      {"null", "\"null\""},
      {"~", "\"~\""},
      {"0x1F", "\"0x1F\""},
      {"1e3", "\"1e3\""},
      {".inf", "\".inf\""},
      {"-.5", "\"-.5\""},
      {"#tag", "\"#tag\""},
      {"a: b", "\"a: b\""},
      {"a:", "\"a:\""},
      {"a #b", "\"a #b\""},
      {" a", "\" a\""},
      {"a\xc2\xa0", "\"a\xc2\xa0\""},  // trailing no-break space
      {"[x", "\"[x\""},
      {"'x", "\"'x\""},
      {"\"x", "\"\\\"x\""},
      {"@x", "\"@x\""},
      {"a\nb", "\"a\\nb\""},
      {"a\rb", "\"a\\rb\""},
      {"\tx", "\"\\tx\""},
      {"x\x01", "x\x01"},  // control characters alone do not call for quotes
      {"x\x01\x1f:", "\"x\\u0001\\u001f:\""},
      {"a\nb\"c\\d", "\"a\\nb\\\"c\\\\d\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(yaml_scalar(c.value), c.written) << c.value;
  }
}

// Every id and title comes back as the same text, whatever it holds.
TEST(PageFile, RoundTripsIdsTitlesAndBodies) {
  // The empty string is left out because it cannot round-trip: an empty title is not written, and
  // an empty id is rejected on reading.
  const std::string values[] = {
      "a1",     "Plan",    "2024",     "true",        "null",     "~",          "0x1F",
      "1e3",    ".inf",    "-.5",      "#tag",        "a: b",     "a:",         "a #b",
      " pad ",  "- item",  "a\nb\r\n", "x\x01y\x7f",  "\"quoted\"", "'single'", "back\\slash\\",
      "\\u0041", "[x]",    "{x}",      "\xf0\x9f\x98\x80 smile", "tab\tin", "\xe2\x80\x83",
  };
  for (const std::string& v : values) {
    const auto page = parse_page_file(serialize_page_file("id", v, "body\n"));
    ASSERT_TRUE(page) << v;
    EXPECT_EQ(*page, (ParsedPage{"id", v, "body"})) << v;

    // The same values now serve as ids, which the parser accepts only as strings, so "2024" passes
    // here because it was quoted. The body keeps its leading and inner blank lines and loses those
    // at the end.
    const auto by_id =
        parse_page_file(serialize_page_file(v, std::nullopt, "\n\nline1\n\nline2\n\n"));
    ASSERT_TRUE(by_id) << v;
    EXPECT_EQ(*by_id, (ParsedPage{v, std::nullopt, "\n\nline1\n\nline2"})) << v;
  }
}

TEST(PageFile, Parses) {
  struct Case {
    std::string text;
    std::optional<ParsedPage> page;
  };
  const auto page = [](std::string id, std::optional<std::string> title, std::string body) {
    return std::optional<ParsedPage>(ParsedPage{std::move(id), std::move(title), std::move(body)});
  };
  // A readable file needs an exact "---" first line, a closing one that may have trailing spaces,
  // and a non-empty string id. A null, boolean or number makes a title absent but an id invalid. A
  // header line starting with a hash is read like any other, so "# note: x" passes as a key and "#
  // comment" fails for want of a colon. Lists and maps fail even under keys that are otherwise
  // ignored. CRLF becomes LF, but a lone carriage return stays.
  const Case cases[] = {
      {"---\nid: a1\ntitle: Plan\n---\nHello\n", page("a1", "Plan", "Hello")},
      // Plain values that read as null, booleans or numbers are no title.
      {"---\nid: a\ntitle: 2024\n---\n", page("a", std::nullopt, "")},
      {"---\nid: a\ntitle: True\n---\n", page("a", std::nullopt, "")},
      {"---\nid: a\ntitle: ~\n---\n", page("a", std::nullopt, "")},
      {"---\nid: a\ntitle: 0x1F\n---\n", page("a", std::nullopt, "")},
      {"---\nid: a\ntitle: -.5\n---\n", page("a", std::nullopt, "")},
      {"---\nid: a\ntitle:\n---\n", page("a", std::nullopt, "")},
      {"---\nid: a\ntitle: \"\"\n---\n", page("a", "", "")},
      {"---\nid: a\ntitle: 'it''s'\n---\n", page("a", "it's", "")},
      {"---\nid: a\ntitle: a \"b\" c\n---\n", page("a", "a \"b\" c", "")},
      // The first key wins, even when it is null.
      {"---\nid: a\nid: b\ntitle: ~\ntitle: x\n---\n", page("a", std::nullopt, "")},
      // Indentation and spaces around keys and values do not count.
      {"---\n  id :  a  \n\n   \n---\n", page("a", std::nullopt, "")},
      // Other keys must read but are dropped.
      {"---\nid: a\n# note: x\ntags: x, y\n---\n", page("a", std::nullopt, "")},
      {"---\r\nid: a\r\ntitle: T\r\n---\r\nl1\r\nl2\r\n", page("a", "T", "l1\nl2")},
      {"---\nid: a\n---   \nbody", page("a", std::nullopt, "body")},
      {"---\nid: a\n---", page("a", std::nullopt, "")},
      {"---\nid: a\n---\n\n\nBody\n---\nmore\n\n", page("a", std::nullopt, "\n\nBody\n---\nmore")},
      {"---\nid: a\n---\nx\r", page("a", std::nullopt, "x\r")},
      // Not readable.
      {"", std::nullopt},
      {"id: a\n", std::nullopt},
      {"--- \nid: a\n---\n", std::nullopt},
      {"---\nid: a\n", std::nullopt},
      {"---\n---\n", std::nullopt},
      {"---\n  \n\t\n---\n", std::nullopt},
      {"---\nid: a\n# comment\n---\n", std::nullopt},
      {"---\nid: a\n: x\n---\n", std::nullopt},
      {"---\nid: a\ntags: [x]\n---\n", std::nullopt},
      {"---\nid: a\nmeta: {k: v}\n---\n", std::nullopt},
      {"---\nid: a\ntitle: \"open\n---\n", std::nullopt},
      {"---\nid: a\ntitle: \"\n---\n", std::nullopt},
      {"---\nid: a\ntitle: 'open\n---\n", std::nullopt},
      {"---\ntitle: x\n---\n", std::nullopt},
      {"---\nid: 123\n---\n", std::nullopt},
      {"---\nid: null\n---\n", std::nullopt},
      {"---\nid:\n---\n", std::nullopt},
      {"---\nid: ''\n---\n", std::nullopt},
      {"---\nID: a\n---\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_page_file(c.text), c.page) << c.text;
  }
}

TEST(PageFile, UnescapesDoubleQuotedValues) {
  struct Case {
    std::string quoted;  // between the quotes
    std::string text;
  };
  const Case cases[] = {
      {R"(a\"b\\c)", "a\"b\\c"},
      {R"(\n\r\t)", "\n\r\t"},
      {R"(\q\ \/)", "q /"},
      {R"(\u0041\u00e9\u00E9)", "A\xc3\xa9\xc3\xa9"},
      {R"(\u+041)", "A"},
      {R"(\uZZZZ)", "uZZZZ"},
      {R"(\u12)", "u12"},
      {R"(\u-041)", "u-041"},
      {R"(\ud83d\ude00)", "\xf0\x9f\x98\x80"},
      {R"(\ud83d)", "\xef\xbf\xbd"},
      {R"(\ude00x)", "\xef\xbf\xbdx"},
      {R"(\ud83d\u0041)", "\xef\xbf\xbd" "A"},
      {R"(\ud83d\ud83d\ude00)", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
      {"\\u00\xc3\xa9\xc3\xa9", "u00\xc3\xa9\xc3\xa9"},
      {R"(end\)", "end\\"},
  };
  for (const Case& c : cases) {
    // The value goes through the whole parser, so this also covers how the closing quote is found
    // when a backslash stands right before it.
    const auto page = parse_page_file("---\nid: a\ntitle: \"" + c.quoted + "\"\n---\n");
    ASSERT_TRUE(page) << c.quoted;
    EXPECT_EQ(page->title, c.text) << c.quoted;
  }
}

TEST(PageFile, ReadsUEscapesOnlyWhereOneStarts) {
  struct Case {
    std::u32string chars;
    std::size_t position;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {U"\\u0041", 0, 0x41},      {U"x\\uFFff", 1, 0xFFFF}, {U"\\u+0f1", 0, 0xF1},
      {U"\\u004", 0, std::nullopt}, {U"x\\u0041", 0, std::nullopt}, {U"\\x0041", 0, std::nullopt},
      {U"\\u00g1", 0, std::nullopt}, {U"\\u0041", 7, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_u_escape(c.chars, c.position), c.value) << c.position;
  }
}

TEST(PageFile, RecognisesCoreSchemaNumbers) {
  const char* numbers[] = {"0",   "-12",  "+7",   "0x1F",  "0o17", ".5",   "1.",
                           "1e3", "-1.5E-3", ".inf", "-.Inf", "+.INF", ".nan", ".NaN"};
  // Near misses: an upper-case 0X prefix, an octal 8, an exponent without digits, a signed .nan,
  // surrounding white space and non-ASCII digits are all plain text.
  const char* texts[] = {"",    "0X1F", "0o8", "1e",   "e3",     "-.nan", "nan",
                         "inf", "1_000", "12\n", " 12", "1.2.3", "0x", "\xd9\xa1\xd9\xa2"};
  for (const char* n : numbers) {
    EXPECT_TRUE(looks_like_core_number(n)) << n;
    EXPECT_TRUE(core_schema_resolves_to_non_string(n)) << n;
  }
  for (const char* t : texts) EXPECT_FALSE(looks_like_core_number(t)) << t;
  // Mixed case such as "nULL" is not one of the accepted spellings of null, and "yes" is no
  // boolean in the core schema.
  EXPECT_FALSE(core_schema_resolves_to_non_string("nULL"));
  EXPECT_FALSE(core_schema_resolves_to_non_string("yes"));
}

TEST(PageFile, TrimsOnlyTrailingLineFeeds) {
  // Carriage returns and spaces stop the trimming, so "a\r\n" keeps its "\r".
  const std::pair<std::string, std::string> cases[] = {
      {"a\n\n", "a"}, {"a\r\n", "a\r"}, {"a \n", "a "}, {"\n\n", ""}, {"", ""}, {"\na", "\na"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_body(in), out);
}

TEST(PageFile, InvalidUtf8AndHugeInputsDoNotBreak) {
  // Invalid bytes outside quotes pass through; inside quotes they read as U+FFFD.
  const auto raw = parse_page_file("---\nid: a\xff\ntitle: \"\xfe\\u00\"\n---\n\xc3(");
  ASSERT_TRUE(raw);
  EXPECT_EQ(*raw, (ParsedPage{"a\xff", "\xef\xbf\xbdu00", "\xc3("}));
  // The id has no reason to be quoted and keeps its raw bytes. The title is quoted for its outer
  // spaces, so its stray byte comes back as U+FFFD.
  const auto round = parse_page_file(serialize_page_file("\xff\xfe", " \x80 ", "\xed\xa0\x80"));
  ASSERT_TRUE(round);
  EXPECT_EQ(round->id, "\xff\xfe");
  EXPECT_EQ(round->title, " \xef\xbf\xbd ");

  const std::string big(1 << 20, 'x');
  const std::string digits = std::string(1 << 20, '1');
  // A megabyte of digits still counts as a number and needs quotes, while one letter at the end
  // makes it text.
  EXPECT_EQ(yaml_scalar(digits), "\"" + digits + "\"");
  EXPECT_FALSE(looks_like_core_number(digits + "x"));
  const auto page = parse_page_file(serialize_page_file(big, big, big + "\n"));
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, (ParsedPage{big, big, big}));
  std::string many_keys = "---\nid: a\n";
  // Repeated keys are still read and unescaped, though only the first of a name counts, so their
  // cost must stay linear.
  for (int i = 0; i < 100000; ++i) many_keys += "k: \"\\u0041\"\n";
  EXPECT_TRUE(parse_page_file(many_keys + "---\n"));
  // Without the closing line the same header is rejected, however much of it was readable.
  EXPECT_FALSE(parse_page_file(many_keys));
}

}  // namespace
}  // namespace ostrel::markdown
