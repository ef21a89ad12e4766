// Property: whatever body an entry holds, writing its day file and reading it
// back gives the same body and revision, and reconciling plans nothing.
#include <gtest/gtest.h>

#include <random>

#include "markdown/dayfile.h"
#include "markdown/reconcile.h"
#include "text/utf8.h"

namespace ostrel::markdown {
namespace {

// Pieces a body is made of: line ends of every kind, trailing white space,
// lines that look like the file's own structure, and any scalar.
std::string random_body(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "a", "word ", "\r", "\n", "\r\n", "  ", "\t", " \r\n", "---", "---\n", "\n---\n", "id: x\n", "- [ ] task",
      "<!-- nuvra:entry", "<!-- nuvra:entry x --> text", " -->", "\xC2\xA0", "\xF0\x9F\x98\x80", "e\xCC\x81", "\\",
  };
  std::uniform_int_distribution<int> count(0, 12), pick(0, std::size(kPieces)), scalar(1, 0x10FFFF);
  std::string body;
  for (int n = count(rng); n > 0; --n) {
    const int k = pick(rng);
    if (k < static_cast<int>(std::size(kPieces))) {
      body += kPieces[k];
      continue;
    }
    char32_t c = static_cast<char32_t>(scalar(rng));
    if (c >= 0xD800 && c <= 0xDFFF) c = U'?';
    text::append_utf8(body, c);
  }
  return body;
}

// A line the reader takes for an entry marker splits the block: the format
// has no escape for it, so such bodies are left out here.
bool holds_marker_line(const std::string& body) {
  for (size_t from = 0; from <= body.size();) {
    size_t lf = body.find('\n', from);
    if (lf == std::string::npos) lf = body.size();
    std::string_view line(body.data() + from, lf - from);
    if (line.starts_with("<!-- nuvra:entry ")) {
      const size_t end = line.find(" -->", 17);
      if (end != std::string_view::npos && line.find_first_not_of(" \t\r", end + 4) == std::string_view::npos) return true;
    }
    from = lf + 1;
  }
  return false;
}

std::string without_trailing_line_ends(std::string s) {
  while (s.ends_with('\n')) {
    s.pop_back();
    if (s.ends_with('\r')) s.pop_back();
  }
  return s;
}

TEST(DayFileRoundTrip, RandomBodiesComeBackWithTheirRevisions) {
  std::mt19937 rng(30);
  for (int round = 0; round < 400; ++round) {
    SerializeDayFileInput in{"2025-03-14", "2025-03-14T10:00:00Z", {}, {}};
    std::vector<DbDoc> db;
    for (int e = 0; e < 3; ++e) {
      std::string body;
      do body = random_body(rng);
      while (holds_marker_line(body));
      const std::string id = "e" + std::to_string(e);
      const std::string at = "2025-03-14T0" + std::to_string(e + 1) + ":00:00Z";
      const std::string rev = *compute_rev({id, at, body});
      in.blocks.push_back({id, at, at, rev, {}, {}, body});
      db.push_back({id, rev, at});
    }
    const std::string file = serialize_day_file(in);
    const ParsedDayFile parsed = parse_day_file(file);
    SCOPED_TRACE(file);
    ASSERT_EQ(parsed.blocks.size(), in.blocks.size());
    for (size_t k = 0; k < parsed.blocks.size(); ++k) {
      const ArchiveBlock& written = in.blocks[k];
      const ParsedBlock& read = parsed.blocks[k];
      // Trailing line ends are the one thing the format drops; the revision ignores them.
      EXPECT_EQ(read.body, without_trailing_line_ends(written.body));
      EXPECT_EQ(*compute_rev({written.id, written.created_at, read.body}), written.rev);
    }
    const auto plan = reconcile_day(db, parsed);
    ASSERT_TRUE(plan);
    for (const ReconcileItem& step : *plan) EXPECT_TRUE(std::holds_alternative<item::InSync>(step));
  }
}

TEST(DayFileRoundTrip, CarriageReturnsEndingLinesSurvive) {
  const std::string bodies[] = {"abc\r", "a\r\nb", "a\r\r\nb\r", "\r", "a\rb", "x \r\n\r\ny\r"};
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    const std::string rev = *compute_rev({"a", "2025-03-14T08:00:00Z", body});
    const SerializeDayFileInput in{"2025-03-14", "g", {{"a", "2025-03-14T08:00:00Z", "u", rev, {}, {}, body}}, {}};
    const ParsedDayFile parsed = parse_day_file(serialize_day_file(in));
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].body, body);
    const auto plan = reconcile_day({{"a", rev, "2025-03-14T08:00:00Z"}}, parsed);
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (std::vector<ReconcileItem>{item::InSync{"a"}}));
  }
}

}  // namespace
}  // namespace ostrel::markdown
