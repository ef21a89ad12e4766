/*
 * Feeds small markdown bodies to the functions that derive a title, a journal heading and
 * hashtags, and compares what comes back with tables of expected values. extract_hashtags and
 * hashtag_spans see overlapping inputs, since both must agree on what counts as a tag, although
 * extract_hashtags drops repeats and hashtag_spans keeps them. Non-ASCII text is spelled as UTF-8
 * bytes, and a literal is split where the next letter is a hex digit that would otherwise join the
 * escape.
 */
#include "markdown/derive.h"

#include <gtest/gtest.h>

namespace ostrel::markdown {
namespace {

TEST(Derive, Title) {
  // One hash and a space must open the body, so a tab after the hash or a heading on the second
  // line gives no title. Trimming covers Unicode spaces such as U+3000 at the end but leaves them
  // inside the text.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"# Hello world\nmore text", "Hello world"},
      {"#  Hello   ", "Hello"},
      {"# Hello\r\nx", "Hello"},
      {"# \xC3\x9C" "ber uns", "\xC3\x9C" "ber uns"},
      {"# a\xEF\xBB\xBF", "a"},              // U+FEFF trails
      {"# a\xC2\x85", "a\xC2\x85"},          // U+0085 is kept
      {"# a \xE3\x80\x80 b \xE3\x80\x80", "a \xE3\x80\x80 b"},
      {"#Hello", std::nullopt},
      {"## Hello", std::nullopt},
      {"#   ", std::nullopt},
      {"#\tHello", std::nullopt},
      {"# \xC2\xA0x", std::nullopt},
      {"text\n# Title", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [body, title] : cases) EXPECT_EQ(extract_title(body), title) << body;
  // Only the second run of spaces is trailing. Trimming that rescans at each space of the first
  // run would take quadratic time here.
  const std::string spaced = "# a" + std::string(200000, ' ') + "b" + std::string(200000, ' ');
  EXPECT_EQ(extract_title(spaced), "a" + std::string(200000, ' ') + "b");
}

TEST(Derive, JournalHeading) {
  // The first line may hold nothing but the bold run and outer blanks. Line feeds are stripped
  // around the rest, but a line with a space on it is content, hence " \nmore".
  const std::pair<const char*, std::optional<JournalHeading>> cases[] = {
      {"**Morning**\n\nWent out.", JournalHeading{"Morning", "Went out."}},
      {"**Hi** \nrest", JournalHeading{"Hi", "rest"}},
      {"\t **a b** \t\n\nx\n\n", JournalHeading{"a b", "x"}},
      {"** x **\n\n\n", JournalHeading{" x ", ""}},
      {"**a**", JournalHeading{"a", ""}},
      {"**\xC3\xA9**\n \nmore\n", JournalHeading{"\xC3\xA9", " \nmore"}},
      {"****", std::nullopt},
      {"***", std::nullopt},
      {"**a** b", std::nullopt},
      {"plain\n**bold**", std::nullopt},
  };
  for (const auto& [body, heading] : cases) EXPECT_EQ(journal_heading(body), heading) << body;
}

TEST(Derive, Hashtags) {
  // Tags are lower-cased and kept in order of first use. A hash after an ASCII letter, digit or
  // underscore starts no tag, so "#a#b" yields only "a", while one after another hash or after
  // "\xC3\xA9" does.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"#Work and #work plus #WORK", {"work"}},
      {"#b #a #b", {"b", "a"}},
      {"a#b", {}},
      {"x_#y", {}},
      {"(#tag)", {"tag"}},
      {"#1st", {"1st"}},
      {"#-x", {}},
      {"#a-b_c", {"a-b_c"}},
      {"#a#b", {"a"}},
      {"##tag", {"tag"}},
      {"`#inside` #out", {"out"}},
      {"```\n#fenced\n```\n#after", {"after"}},
      {"`code`#right", {"right"}},
      {"```unclosed #x", {"x"}},
      {"\xC3\xA9#x \xE6\x97\xA5\xE6\x9C\xAC#tag", {"x", "tag"}},
      {"#caf\xC3\xA9", {"caf"}},
      {"#\xE2\x84\xAA" "elvin", {"kelvin"}},        // KELVIN SIGN folds to k
      {"#\xC5\xBF" "un", {"\xC5\xBF" "un"}},         // LONG S is already lower case
      {"\xC5\xBF#no \xE2\x84\xAA#no", {}},           // both count as letters before "#"
  };
  for (const auto& [body, tags] : cases) EXPECT_EQ(extract_hashtags(body), tags) << body;
}

TEST(Derive, HashtagSpansCountScalars) {
  // A span holds start, length and tag, counted in scalars with the hash included. In "`\xC3\xA9`
  // #x" the code takes 0 to 2 and the space 3, so the tag starts at 4.
  const std::pair<const char*, std::vector<HashtagSpan>> cases[] = {
      {"#a #A", {{0, 2, "a"}, {3, 2, "a"}}},
      {"\xC3\xA9 #x", {{2, 2, "x"}}},
      {"`\xC3\xA9` #x", {{4, 2, "x"}}},
      {"\xF0\x9F\x8C\xB1 #x", {{2, 2, "x"}}},
      {"##tag", {{1, 4, "tag"}}},
      {"```\n#f\n``` #after", {{11, 6, "after"}}},
      {"a `b` #c `#d` ```#e```", {{6, 2, "c"}}},
      {"`a ```#x``` b` #y", {{15, 2, "y"}}},
      {"\xE6\x97\xA5 #\xE2\x84\xAA", {{2, 2, "k"}}},
      {"\xFF#x", {{1, 2, "x"}}},
      {"\xC3\xA9`\xE6\x97\xA5\xE6\x9C\xAC #no`\xC3\xA9 #x", {{11, 2, "x"}}},  // code between wide scalars
      {"`a` #b `c` #d", {{4, 2, "b"}, {11, 2, "d"}}},
  };
  for (const auto& [body, spans] : cases) EXPECT_EQ(hashtag_spans(body), spans) << body;
}

TEST(Derive, LongRunsStayFast) {
  const std::string ticks(1 << 20, '`');
  // The first three ticks of the long run close the fence and hide "#b"; the rest must not be
  // rescanned from each tick.
  const std::string text = "#a " + std::string(1 << 20, ' ') + "```\n#b\n" + ticks + " #c";
  EXPECT_EQ(extract_hashtags(text), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(hashtag_spans(text).size(), 2u);
  EXPECT_EQ(extract_hashtags("```" + std::string(1 << 20, 'x') + " #x"), std::vector<std::string>{"x"});
}

TEST(Derive, InvalidUtf8IsReplaced) {
  EXPECT_EQ(extract_title("# a\xFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(journal_heading("**\xC3**"), (JournalHeading{"\xEF\xBF\xBD", ""}));
  // The cut-off sequence reads as a replacement character, which is no letter and so does not
  // block the tag.
  EXPECT_EQ(extract_hashtags("\xE2\x82#x"), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace ostrel::markdown
