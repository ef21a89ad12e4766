/*
 * Pins down how an entry's id, creation time and body become a revision. canonicalize_content
 * brings the three into one text and compute_rev gives a sha256 value for it, so the tests look at
 * both the text and the digest. Fixed digests guard the format itself, groups of variants show
 * which differences count, and a second implementation of the body rules is compared on random
 * input. The last test covers creation times that are refused and the limits of the accepted
 * range.
 */
#include "markdown/rev.h"

#include <gtest/gtest.h>

#include <random>

namespace ostrel::markdown {
namespace {

// Literal digests catch a change to the canonical form or the hash that would go unnoticed if
// computed values were only compared with each other.
constexpr const char* kMorningRev = "sha256:cf3ea59a06d628736b8920a326e080061306aee2d70b17ada5c038e36ca22db6";
constexpr const char* kWalkRev = "sha256:3c3612f985fbf43d8d173aecab7deac10e8e12a386ef6794fd95685fbffc1c0b";

// Puts a failure into the returned string, so a mismatch prints the reason instead of
// dereferencing an empty result.
std::string rev(std::string_view id, std::string_view created_at, std::string_view body) {
  auto r = compute_rev({id, created_at, body});
  return r ? *r : "error: " + r.error().message();
}

TEST(Rev, WorkedExamples) {
  const char* morning = "3f2a9c4e-8b1d-4e7a-9c2f-5d6e7f8a9b0c";
  // The canonical text is id, time and body, each closed by a line feed. The time is moved to UTC
  // and written with milliseconds: 09:12:05.250+01:00 becomes 08:12:05.250Z.
  EXPECT_EQ(*canonicalize_content({morning, "2025-03-14T09:12:05.250+01:00", "Morning pages.\nCoffee first. #coffee"}),
            "3f2a9c4e-8b1d-4e7a-9c2f-5d6e7f8a9b0c\n2025-03-14T08:12:05.250Z\nMorning pages.\nCoffee first. #coffee\n");
  EXPECT_EQ(rev(morning, "2025-03-14T09:12:05.250+01:00", "Morning pages.\nCoffee first. #coffee"), kMorningRev);

  const char* walk = "c7d1e2f3-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
  const std::pair<const char*, const char*> same[] = {
      {"2025-03-14T17:45:00.000+01:00", "Walked by the river.\nHome by six. #walk #Outside"},
      {"2025-03-14T17:45:00.000+01:00", "Walked by the river.  \r\nHome by six. #walk #Outside"},
      {"2025-03-14T17:45:00.000+01:00", "Walked by the river.\nHome by six. #walk #Outside\n\n\n\n"},
      {"2025-03-14T16:45:00Z", "Walked by the river.\nHome by six. #walk #Outside"},
  };
  for (const auto& [at, body] : same) EXPECT_EQ(rev(walk, at, body), kWalkRev) << at << " " << body;
}

// Fractions are cut to milliseconds, not rounded: .2509 stays with .250. Blanks at line ends
// vanish, but a leading space, a lone carriage return and a no-break space count, and ids are
// neither trimmed nor case-folded. The invalid byte E9 is read as U+FFFD, so it shares a revision
// with that character.
TEST(Rev, CanonicalFormGroups) {
  // Each row: texts that must share one revision; rows must differ from each other.
  const std::vector<std::vector<RevContent>> groups = {
      {{"i", "2025-03-14T08:12:05.250Z", "a"},
       {"i", "2025-03-14T08:12:05.250Z", "a\n"},
       {"i", "2025-03-14T08:12:05.250Z", "a\n\n\n"},
       {"i", "2025-03-14T08:12:05.250Z", "a \t \t"},
       {"i", "2025-03-14T08:12:05.250Z", "a\r\n"},
       {"i", "2025-03-14T09:12:05.250+01:00", "a"},
       {"i", "2025-03-14T09:12:05.2509+01:00", "a"},
       {"i", "2025-03-14 09:12:05.250+01:00", "a"},
       {"i", "2025-03-14t08:12:05.250Z", "a"}},
      {{"i", "2025-03-14T08:12:05.250Z", " a"}},
      {{"i", "2025-03-14T08:12:05.250Z", "a\r"}},
      {{"i", "2025-03-14T08:12:05.250Z", "a\xC2\xA0"}},
      {{"I", "2025-03-14T08:12:05.250Z", "a"}},
      {{" i", "2025-03-14T08:12:05.250Z", "a"}},
      {{"i", "2025-03-14T08:12:05Z", "x \ny\t\nz"}, {"i", "2025-03-14T08:12:05.000+00:00", "x\ny\nz"}},
      {{"i", "2025-03-14T08:12:05Z", "x y"}},
      {{"i", "2025-03-14T08:12:05Z", "xy"}},
      {{"i", "2025-03-14T08:12:05Z", ""}, {"i", "2025-03-14T08:12:05Z", "\n\n"}},
      {{"i", "2025-03-14T08:12:05Z", "caf\xE9"}, {"i", "2025-03-14T08:12:05Z", "caf\xEF\xBF\xBD"}},
  };
  std::vector<std::string> seen;
  for (const auto& group : groups) {
    const std::string first = rev(group[0].id, group[0].created_at, group[0].body);
    // A group whose members all failed alike would otherwise pass as equal, because rev returns
    // error text too.
    ASSERT_TRUE(first.starts_with("sha256:")) << first;
    // 7 characters of prefix and 64 hex digits.
    EXPECT_EQ(first.size(), 71u);
    for (const RevContent& c : group) EXPECT_EQ(rev(c.id, c.created_at, c.body), first) << c.created_at << c.body;
    // Comparing one revision per group is enough, since the loop above has shown the group's other
    // members equal to it.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), first), seen.end()) << group[0].body;
    seen.push_back(first);
  }
  // The lone carriage return ends up before the added line feed. Folding CRLF after adding that
  // line feed would swallow it.
  EXPECT_EQ(*canonicalize_content({"i", "2025-03-14T08:12:05Z", "a\r"}), "i\n2025-03-14T08:12:05.000Z\na\r\n");
}

// The body's canonical form, said another way: line by line, each line without its closing
// spaces and tabs, then no newlines at the end, then one.
std::string canonical_body_by_lines(std::string text) {
  // The search goes on from the erased spot and does not start over, so CR CR LF becomes CR LF and
  // that remaining pair is kept.
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; ++at) text.erase(at, 1);
  std::string out;
  std::size_t start = 0;
  while (true) {
    // When no line feed is left, find returns npos and the minimum turns it into the text's end,
    // which marks the last line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    // A line of nothing but blanks has no last character to keep and is cleared from position 0.
    line.erase(line.find_last_not_of(" \t") == std::string::npos ? 0 : line.find_last_not_of(" \t") + 1);
    out += line;
    if (end == text.size()) break;
    out += '\n';
    start = end + 1;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // An empty body therefore still gives one line feed.
  return out + '\n';
}

TEST(Rev, CanonicalBodyOfRandomBlanksAndBreaks) {
  const std::string pieces[] = {" ", "\t", "\n", "\r", "\r\n", "a", "\xC2\xA0", "  \t"};
  // The fixed seed, together with plain remainders instead of a library distribution, gives the
  // same bodies on every platform.
  std::mt19937 random(29);
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    // Lengths run from 0 to 11 pieces, so empty bodies occur as well.
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) body += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(testing::PrintToString(body));
    const auto canonical = canonicalize_content({"i", "2025-03-14T08:12:05Z", body});
    ASSERT_TRUE(canonical);
    EXPECT_EQ(*canonical, "i\n2025-03-14T08:12:05.000Z\n" + canonical_body_by_lines(body));
  }
}

TEST(Rev, LongRunsStayFast) {
  // Each run is 1,048,576 characters. The spaces between a and b must stay although they look like
  // a closing run until b is reached; those before line feeds go. No time is asserted, so
  // quadratic work shows only as a very slow test.
  const std::string spaces(1 << 20, ' '), lfs(1 << 20, '\n');
  EXPECT_EQ(rev("i", "2025-03-14T08:12:05Z", "a" + spaces + "b" + spaces + lfs + "c" + spaces + lfs),
            rev("i", "2025-03-14T08:12:05Z", "a" + spaces + "b" + lfs + "c"));
}

TEST(Rev, RefusedCreationTimes) {
  using K = RevError::Kind;
  // The zone must be the very end of the text, so a blank after Z counts as a missing zone, while
  // a blank in front makes an invalid instant. The last two rows are well formed but leave years
  // 0000 to 9999 once moved to UTC: 9999-12-31T23:00-02:00 is 01:00 on the next day.
  const std::pair<const char*, K> cases[] = {
      {"2025-03-14T09:12:05", K::MissingTimezone},
      {"2025-03-14T09:12:05+0100", K::MissingTimezone},
      {"2025-03-14T09:12:05Z ", K::MissingTimezone},
      {"2025-03-14T09:12:05Z\n", K::MissingTimezone},
      {"", K::MissingTimezone},
      {"2025-13-01T00:00:00Z", K::InvalidInstant},
      {"2025-03-14T25:00:00Z", K::InvalidInstant},
      {"2025-02-29T00:00:00Z", K::InvalidInstant},
      {" 2025-03-14T09:12:05Z", K::InvalidInstant},
      {"2025-03-14T09:12:05.Z", K::InvalidInstant},
      {"2025-03-14\xC3\xA9" "09:12:05Z", K::InvalidInstant},
      {"2025-03-14T09:12:05+\xD9\xA0\xD9\xA1:\xD9\xA0\xD9\xA0", K::InvalidInstant},  // Arabic-Indic digits
      {"9999-12-31T23:00:00-02:00", K::InvalidInstant},
      {"0000-01-01T00:30:00+01:00", K::InvalidInstant},
  };
  for (const auto& [at, kind] : cases) {
    const auto r = compute_rev({"i", at, "body"});
    ASSERT_FALSE(r) << at;
    EXPECT_EQ(r.error(), (RevError{kind, at}));
  }
  EXPECT_EQ(compute_rev({"i", "x", ""}).error().message(),
            "createdAt must include an explicit timezone (Z or \xC2\xB1HH:MM): x");
  EXPECT_EQ(compute_rev({"i", "2025-13-01T00:00:00Z", ""}).error().message(),
            "createdAt is not a valid ISO-8601 instant: 2025-13-01T00:00:00Z");
  // Both lie inside the range after conversion; the second becomes 21:00Z on the same day.
  EXPECT_TRUE(compute_rev({"i", "0000-01-01T00:30:00Z", ""}));
  EXPECT_TRUE(compute_rev({"i", "9999-12-31T23:00:00+02:00", ""}));
}

}  // namespace
}  // namespace ostrel::markdown
