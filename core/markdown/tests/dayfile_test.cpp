/*
 * Checks the day-file writer and reader against fixed texts and against each other. One group of
 * tests compares written text byte for byte, one writes, reads and writes again, and the last
 * feeds hand-made files to the reader alone. The small builders make blocks for either side, and
 * as_read and as_input convert between the two, so expectations follow from the input. Revisions
 * are plain strings here: nothing in these tests recomputes them.
 */
#include "markdown/dayfile.h"

#include <gtest/gtest.h>

namespace ostrel::markdown {
namespace {

// The later of the two sample entries. Its body ends in two line feeds, which the writer has to
// reduce to one, and its tags are written from the list, not taken from the text.
const ArchiveBlock kWalk{"c7d1e2f3-4a5b-4c6d-8e7f-9a0b1c2d3e4f",
                         "2025-03-14T17:45:00.000+01:00",
                         "2025-03-14T17:45:00.000+01:00",
                         "sha256:3c3612f985fbf43d8d173aecab7deac10e8e12a386ef6794fd95685fbffc1c0b",
                         std::nullopt,
                         {"walk", "outside"},
                         "Walked by the river.\nHome by six. #walk #Outside\n\n"};
// Earlier than kWalk, so it must come first in the file even when passed second.
const ArchiveBlock kMorning{"3f2a9c4e-8b1d-4e7a-9c2f-5d6e7f8a9b0c",
                            "2025-03-14T09:12:05.250+01:00",
                            "2025-03-14T09:12:05.250+01:00",
                            "sha256:cf3ea59a06d628736b8920a326e080061306aee2d70b17ada5c038e36ca22db6",
                            std::nullopt,
                            {"coffee"},
                            "Morning pages.\nCoffee first. #coffee"};

// Uses one time for creation and update and derives the revision from the id, so blocks with
// different ids differ in revision too.
ArchiveBlock entry(std::string id, std::string created_at, std::string body) {
  return ArchiveBlock{id, created_at, created_at, "sha256:" + id, std::nullopt, {}, std::move(body)};
}

// Expects text with LF line ends; an existing CRLF would gain a second carriage return.
std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// What the reader should give back for a block the writer wrote.
ParsedBlock as_read(const ArchiveBlock& b) {
  // Takes off line feeds only, so it fits bodies without a carriage return before the trailing
  // ones; WriterCleansValuesAndCollapsesBody covers those.
  std::string body = b.body;
  while (!body.empty() && body.back() == '\n') body.pop_back();
  return ParsedBlock{b.id, b.created_at, b.updated_at, b.rev, b.base, b.tags, body, false};
}

// Dereferences the optionals unchecked, so it suits only files the writer made, where the header
// and each block have these values. The entry count is not passed on, as the writer works it out
// from the blocks.
SerializeDayFileInput as_input(const ParsedDayFile& f) {
  SerializeDayFileInput in{*f.header.date, *f.header.generated_at, {}, f.tombstones};
  for (const ParsedBlock& b : f.blocks) {
    in.blocks.push_back({*b.id, *b.created_at, *b.updated_at, *b.rev, b.base, b.tags, b.body});
  }
  return in;
}

// The blocks go in latest first and must come out by creation time. The text also fixes the blank
// line before each marker, "base: null" for an absent base and the single line feed at the end.
TEST(DayFile, WorkedExample) {
  const SerializeDayFileInput in{"2025-03-14", "2025-03-14T17:45:00.000+01:00", {kWalk, kMorning}, {}};
  const std::string expected =
      "---\nnuvra_archive: 1\ndate: 2025-03-14\ngenerated_at: 2025-03-14T17:45:00.000+01:00\nentry_count: 2\n---\n\n"
      "<!-- nuvra:entry 3f2a9c4e-8b1d-4e7a-9c2f-5d6e7f8a9b0c -->\n---\nid: 3f2a9c4e-8b1d-4e7a-9c2f-5d6e7f8a9b0c\n"
      "created_at: 2025-03-14T09:12:05.250+01:00\nupdated_at: 2025-03-14T09:12:05.250+01:00\n"
      "rev: sha256:cf3ea59a06d628736b8920a326e080061306aee2d70b17ada5c038e36ca22db6\nbase: null\ntags: [coffee]\n---\n"
      "Morning pages.\nCoffee first. #coffee\n\n"
      "<!-- nuvra:entry c7d1e2f3-4a5b-4c6d-8e7f-9a0b1c2d3e4f -->\n---\nid: c7d1e2f3-4a5b-4c6d-8e7f-9a0b1c2d3e4f\n"
      "created_at: 2025-03-14T17:45:00.000+01:00\nupdated_at: 2025-03-14T17:45:00.000+01:00\n"
      "rev: sha256:3c3612f985fbf43d8d173aecab7deac10e8e12a386ef6794fd95685fbffc1c0b\nbase: null\n"
      "tags: [walk, outside]\n---\nWalked by the river.\nHome by six. #walk #Outside\n";
  const std::string text = serialize_day_file(in);
  EXPECT_EQ(text, expected);

  const ParsedDayFile parsed = parse_day_file(text);
  EXPECT_EQ(parsed.header, (ParsedHeader{1, "2025-03-14", "2025-03-14T17:45:00.000+01:00"}));
  EXPECT_TRUE(parsed.tombstones.empty());
  EXPECT_EQ(parsed.blocks, (std::vector<ParsedBlock>{as_read(kMorning), as_read(kWalk)}));
}

// Without entries nothing follows the closing fence: the blank line belongs to the marker after
// it, not to the header.
TEST(DayFile, EmptyDayIsSixLines) {
  EXPECT_EQ(serialize_day_file({"2025-03-14", "2025-03-14T00:00:00.000+01:00", {}, {}}),
            "---\nnuvra_archive: 1\ndate: 2025-03-14\ngenerated_at: 2025-03-14T00:00:00.000+01:00\n"
            "entry_count: 0\n---\n");
}

struct RoundTrip {
  const char* name;
  SerializeDayFileInput input;
};

// Each case is written, read back with LF and with CRLF line ends, compared and written again. The
// second text must equal the first, so reading loses nothing that the writer puts out.
TEST(DayFile, RoundTripsByteForByte) {
  const std::vector<ArchiveTombstone> tombs = {{"dead-1", "2025-03-14T10:00:00.000+01:00", "sha256:aa"},
                                               {"dead-2", "2025-03-14T11:00:00.000+01:00", "sha256:bb"}};
  ArchiveBlock with_base = entry("b", "2025-03-14T08:00:00.000Z", "Has a parent.");
  with_base.base = "sha256:parent";
  // The literals are split before the "e" because a hexadecimal escape takes every hex digit that
  // follows and would swallow it. The second body line starts with U+3000, a white space character
  // that must survive.
  ArchiveBlock unicode = entry("\xD0\xB8\xD0\xB4-1", "2025-03-14T07:00:00.000+09:00",
                               "Caf\xC3\xA9 \xE2\x98\x95 \xE6\x97\xA5\xE6\x9C\xAC #stra\xC3\x9F" "e\n\xE3\x80\x80indented");
  unicode.tags = {"stra\xC3\x9F" "e", "\xF0\x9F\x8C\xB1 sprout"};
  // The marker-like lines each miss the exact form: a leading space, text after the end, no space
  // before "-->", or no end at all. The front-matter-like bodies must stay whole, since a block's
  // own front matter comes first and ends at its first closing fence.
  const RoundTrip cases[] = {
      {"several entries", {"2025-03-14", "2025-03-14T17:45:00.000+01:00", {kWalk, kMorning, with_base}, {}}},
      {"empty day", {"2025-03-14", "2025-03-14T00:00:00.000+01:00", {}, {}}},
      {"tombstones only", {"2025-03-14", "2025-03-14T00:00:00.000+01:00", {}, tombs}},
      {"entries and tombstones", {"2025-03-14", "2025-03-14T12:00:00.000+01:00", {kMorning}, tombs}},
      {"empty body", {"2025-03-14", "x", {entry("e", "2025-03-14T08:00:00Z", "")}, {}}},
      {"marker-like lines",
       {"2025-03-14", "x",
        {entry("m", "2025-03-14T08:00:00Z",
               " <!-- nuvra:entry x -->\n<!-- nuvra:entry x --> tail\n<!-- nuvra:entry x-->\n<!-- nuvra:entry\n"
               "<!-- nuvra:entry x --> -->x"),
         kMorning},
        {}}},
      {"front-matter-like lines",
       {"2025-03-14", "x",
        {entry("f", "2025-03-14T08:00:00Z", "---\nid: other\nrev: sha256:ff\n---\nafter\n---"),
         entry("g", "2025-03-14T09:00:00Z", "\n\nstarts with blank lines\n---"), entry("h", "2025-03-14T10:00:00Z", "---")},
        {}}},
      {"non-ASCII text", {"2025-03-14", "2025-03-14T07:00:00.000+09:00", {unicode}, {}}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = serialize_day_file(c.input);
    for (const std::string& file : {text, crlf(text)}) {
      const ParsedDayFile parsed = parse_day_file(file);
      EXPECT_EQ(parsed.header, (ParsedHeader{1, c.input.date, c.input.generated_at}));
      EXPECT_EQ(parsed.tombstones, c.input.tombstones);
      ASSERT_EQ(parsed.blocks.size(), c.input.blocks.size());
      for (const ParsedBlock& b : parsed.blocks) {
        // Looked up by id because the writer may reorder blocks; the ids within a case are
        // distinct.
        const auto written = std::find_if(c.input.blocks.begin(), c.input.blocks.end(),
                                          [&](const ArchiveBlock& a) { return a.id == b.id; });
        ASSERT_NE(written, c.input.blocks.end());
        EXPECT_EQ(b, as_read(*written));
      }
      // Compared with the LF text even when the file read was the CRLF one.
      EXPECT_EQ(serialize_day_file(as_input(parsed)), text);
    }
  }
}

// Line breaks vanish from header, block and tombstone values, so that none can spill onto another
// line: "g\r\nen" becomes "gen". Tags also lose commas and brackets, which would break the list:
// "a,b" becomes "ab" and "[c]" becomes "c".
TEST(DayFile, WriterCleansValuesAndCollapsesBody) {
  ArchiveBlock b{"i\nd", "2025-03-14T08:00:00Z", "u\r", "r", "ba\nse", {"a,b", "[c]", "d\ne", ""}, "body\r\n\n\n"};
  const std::string text = serialize_day_file({"da\nte", "g\r\nen", {b}, {{"t\n1", "d\r", "r\n"}}});
  EXPECT_EQ(text,
            "---\nnuvra_archive: 1\ndate: date\ngenerated_at: gen\nentry_count: 1\ntombstones:\n  - id: t1\n"
            "    deleted_at: d\n    rev: r\n---\n\n<!-- nuvra:entry id -->\n---\nid: id\ncreated_at: 2025-03-14T08:00:00Z\n"
            "updated_at: u\nrev: r\nbase: base\ntags: [ab, c, de, ]\n---\nbody\n");
  // Trailing line ends of either kind go; the empty tag reads as "null".
  const ParsedDayFile parsed = parse_day_file(text);
  EXPECT_EQ(parsed.blocks.at(0).body, "body");
  EXPECT_EQ(parsed.blocks.at(0).tags, (std::vector<std::string>{"ab", "c", "de", "null"}));
  // A CR that ends the body is written twice, since reading turns CR LF into LF.
  b.body = "body\r";
  const std::string with_cr = serialize_day_file({"da\nte", "g\r\nen", {b}, {{"t\n1", "d\r", "r\n"}}});
  EXPECT_TRUE(with_cr.ends_with("---\nbody\r\r\n"));
  EXPECT_EQ(parse_day_file(with_cr).blocks.at(0).body, "body\r");
}

// Sends the blocks through writer and reader and returns "id|body" in file order. The body tells
// blocks with equal ids apart.
std::vector<std::string> written_order(std::vector<ArchiveBlock> blocks) {
  const ParsedDayFile parsed = parse_day_file(serialize_day_file({"d", "g", std::move(blocks), {}}));
  std::vector<std::string> ids;
  for (const ParsedBlock& b : parsed.blocks) ids.push_back(b.id.value_or("?") + "|" + b.body);
  return ids;
}

// Times with a zone and bare dates sort first, as instants; then local times, by their text; then
// whatever does not parse, by id. Equal instants fall back to the bytes of the id and then to
// input order.
TEST(DayFile, EntryOrder) {
  struct Case {
    const char* name;
    std::vector<ArchiveBlock> blocks;
    // Each body is the block's place in the input, so "a|4" is the fourth block given.
    std::vector<std::string> expected;
  };
  // In the first case 10:00+02:00 is 08:00Z and so precedes 08:30:00.5Z, whose surrounding blanks
  // are ignored. In the second all five are 09:00Z, and the id starting with byte 0xC3 comes last.
  // Among local times "2025-03-14 09:15" precedes "2025-03-14T08:00", because a space sorts before
  // "T" whatever the clock says. Hour 25 does not parse, so that block is ordered by id. The 1970
  // epoch is an ordinary instant and comes first among the mixed kinds.
  const Case cases[] = {
      {"instants across zones",
       {entry("a", "2025-03-14T10:00:00+02:00", "1"), entry("b", "2025-03-14T09:00:00Z", "2"),
        entry("c", " 2025-03-14T08:30:00.5Z\t", "3")},
       {"a|1", "c|3", "b|2"}},
      {"equal times by id bytes, then input order",
       {entry("b", "2025-03-14T09:00:00Z", "1"), entry("a", "2025-03-14T10:00:00+01:00", "2"),
        entry("\xC3\xA9", "2025-03-14T09:00:00Z", "3"), entry("a", "2025-03-14T09:00:00Z", "4"),
        entry("ab", "2025-03-14T09:00:00Z", "5")},
       {"a|2", "a|4", "ab|5", "b|1", "\xC3\xA9|3"}},
      {"bare date is midnight UTC",
       {entry("a", "2025-03-14T00:00:01Z", "1"), entry("b", "2025-03-14", "2"), entry("c", "2025-03-13T23:59:59Z", "3")},
       {"c|3", "b|2", "a|1"}},
      {"local keys by text",
       {entry("a", "2025-03-14T09:15:00", "1"), entry("b", "2025-03-14 09:15", "2"), entry("c", "2025-03-14T08:00", "3")},
       {"b|2", "c|3", "a|1"}},
      {"unparsed by id",
       {entry("b", "yesterday", "1"), entry("a", "2025-03-14T25:00", "2"), entry("c", "", "3")},
       {"a|2", "b|1", "c|3"}},
      {"mixed kinds: each block once",
       {entry("z", "later", "1"), entry("y", "2025-03-14T09:00", "2"), entry("x", "2025-03-14T09:00:00Z", "3"),
        entry("a", "soon", "4"), entry("w", "1970-01-01T00:00:00Z", "5")},
       {"w|5", "x|3", "y|2", "a|4", "z|1"}},
      {"years before 1970 and fractions",
       {entry("a", "1969-12-31T23:59:59.9995Z", "1"), entry("b", "1969-12-31T23:59:59.998Z", "2"),
        entry("c", "0001-01-01T00:00:00Z", "3")},
       {"c|3", "b|2", "a|1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(written_order(c.blocks), c.expected) << c.name;
}

// Leaves the other fields at their defaults. Cases compare whole blocks, so they also check that
// the reader set nothing else.
ParsedBlock block(std::optional<std::string> id, std::string body) {
  ParsedBlock b;
  b.id = std::move(id);
  b.body = std::move(body);
  return b;
}

ParsedBlock malformed(std::optional<std::string> id, std::string body) {
  ParsedBlock b = block(std::move(id), std::move(body));
  b.malformed = true;
  return b;
}

// One text and the complete result expected for it, header and tombstones included.
struct ReadCase {
  const char* name;
  std::string text;
  ParsedDayFile expected;
};

// Reading has no error result: a value of the wrong kind is left absent, and structure that is not
// recognised stays in a body.
TEST(DayFile, Reading) {
  // The count stays 1 even in cases that hold two blocks; the expected results do not depend on
  // it.
  const std::string head = "---\nnuvra_archive: 1\ndate: 2025-03-14\ngenerated_at: g\nentry_count: 1\n---\n";
  const ParsedHeader h{1, "2025-03-14", "g"};
  // The marker of this case says 1234 but the front matter says x, and the front matter wins. The
  // tags are read as values and turned back into text: 007 gives "7", 1.50 gives "1.5" and an
  // empty one "null".
  ParsedBlock full = block("x", "text");
  full.created_at = "c";
  full.rev = "sha256:1";
  full.tags = {"7", "1.5", "null", "a b"};
  // Here the front matter's id is a number, not a string, so the id comes from the marker. Only
  // the quoted base is kept; the sequence, the number and the empty value read as absent.
  ParsedBlock typed = block("1234", "text");
  typed.base = "b";
  // A front matter without any key marks its block malformed, and its prose is dropped from the
  // body; an empty one does not. When the day's front matter follows a blank line it is taken as
  // that of a block without id, hence the empty body there. The version must be a plain whole
  // number in range: 4294967296, which is 2 to the 32nd, is refused like 1.5, -1 and a quoted 1.
  // Of the three tombstones one lacks its revision and one has a numeric id, so only "b" is left.
  // The cut-off sequence E2 82 gives one U+FFFD, not two.
  const ReadCase cases[] = {
      {"front matter values and tag forms",
       head + "\n<!-- nuvra:entry 1234 -->\n---\nid: x\ncreated_at: c\nupdated_at: ~\nrev: sha256:1\nbase: null\n"
              "tags: [007, 1.50, ,  a b ]\n---\ntext\n",
       {h, {full}, {}}},
      {"numbers, sequences and empties read as absent",
       head + "<!-- nuvra:entry 1234 -->\n---\nid: 1234\ncreated_at: [a]\nupdated_at:\nrev: 12\nbase: 'b'\ntags: x\n"
              "---\ntext",
       {h, {typed}, {}}},
      {"keyless front matter is malformed",
       head + "<!-- nuvra:entry m -->\n---\nsome prose\n---\nbody\n\n<!-- nuvra:entry ok -->\nfine\n",
       {h, {malformed("m", "body"), block("ok", "fine")}, {}}},
      {"empty front matter is not malformed",
       head + "<!-- nuvra:entry e -->\n---\n---\nbody", {h, {block("e", "body")}, {}}},
      {"unclosed front matter stays in the body",
       head + "<!-- nuvra:entry u -->\n\n---\nid: other\nbody", {h, {block("u", "---\nid: other\nbody")}, {}}},
      {"marker look-alikes belong to the previous block",
       head + "<!-- nuvra:entry a -->\none\n <!-- nuvra:entry b -->\n<!-- nuvra:entry c --> x\n"
              "<!-- nuvra:entry d --> \t\ntwo",
       {h, {block("a", "one\n <!-- nuvra:entry b -->\n<!-- nuvra:entry c --> x"), block("d", "two")}, {}}},
      {"a real marker line in a body starts a block",
       head + "<!-- nuvra:entry a -->\n---\nid: a\n---\nbefore\n<!-- nuvra:entry b -->\nafter",
       {h, {block("a", "before"), block("b", "after")}, {}}},
      {"empty marker id", head + "<!-- nuvra:entry  -->\nx", {h, {block("", "x")}, {}}},
      {"preamble becomes a block without id",
       head + "stray words\n\n<!-- nuvra:entry a -->\nx", {h, {block(std::nullopt, "stray words"), block("a", "x")}, {}}},
      {"blank preamble is dropped", head + "\n \t\n<!-- nuvra:entry a -->\nx", {h, {block("a", "x")}, {}}},
      {"no day front matter after a blank line",
       "\n---\ndate: d\n---\n<!-- nuvra:entry a -->\nx", {{}, {block(std::nullopt, ""), block("a", "x")}, {}}},
      {"no day front matter after a byte order mark",
       "\xEF\xBB\xBF---\ndate: d\n---\nhello", {{}, {block(std::nullopt, "\xEF\xBB\xBF---\ndate: d\n---\nhello")}, {}}},
      {"unclosed day front matter", "---\ndate: d\nbody", {{}, {block(std::nullopt, "---\ndate: d\nbody")}, {}}},
      {"day fence with trailing blanks", "---\ndate: d\n--- \t\nrest", {{std::nullopt, "d", std::nullopt}, {block(std::nullopt, "rest")}, {}}},
      {"archive versions", "---\nnuvra_archive: 2\n---\n", {{2, std::nullopt, std::nullopt}, {}, {}}},
      {"archive 1.5", "---\nnuvra_archive: 1.5\n---\n", {}},
      {"archive -1", "---\nnuvra_archive: -1\n---\n", {}},
      {"archive quoted", "---\nnuvra_archive: '1'\n---\n", {}},
      {"archive too large", "---\nnuvra_archive: 4294967296\n---\n", {}},
      {"tombstones need three strings",
       "---\ntombstones:\n  - id: a\n    deleted_at: t\n  - id: 5\n    deleted_at: t\n    rev: r\n  - id: b\n"
       "    deleted_at: t\n    rev: r\n---\n",
       {{}, {}, {{"b", "t", "r"}}}},
      {"truncated file keeps what it can",
       head + "<!-- nuvra:entry a -->\n---\nid: a\n---\nfirst\n\n<!-- nuvra:entry b -->\n---\nid: b\ncreated_",
       {h, {block("a", "first"), block("b", "---\nid: b\ncreated_")}, {}}},
      {"invalid UTF-8 becomes U+FFFD",
       head + "<!-- nuvra:entry a\xFF -->\nbad \xC3 byte \xE2\x82 end\xF0",
       {h, {block("a\xEF\xBF\xBD", "bad \xEF\xBF\xBD byte \xEF\xBF\xBD end\xEF\xBF\xBD")}, {}}},
      {"lone CR stays", head + "<!-- nuvra:entry a -->\nx\ry\r\n", {h, {block("a", "x\ry")}, {}}},
  };
  // A mismatch does not stop the loop, and the name tells which case failed.
  for (const ReadCase& c : cases) EXPECT_EQ(parse_day_file(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace ostrel::markdown
