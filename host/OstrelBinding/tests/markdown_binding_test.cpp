// Every function of the markdown binding gives what the core function behind it gives, and the
// markdown records keep their wire forms.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <unordered_set>
#include <variant>

#include "OstrelBinding/ostrel_markdown.h"
#include "markdown/dayfile.h"
#include "markdown/derive.h"
#include "markdown/local_time.h"
#include "markdown/page_paths.h"
#include "markdown/pagefile.h"
#include "markdown/reconcile.h"
#include "markdown/rev.h"
#include "markdown/wikilink.h"

// ---- Core values in their host form, field by field ----------------------------------------
// Beside the core types, so that the generic overloads find the others by argument lookup.
namespace ostrel::markdown {
namespace core = ::ostrel::markdown;
namespace host = ::ostrel::binding::markdown;

// Checks the markdown binding by running the same input through a host function and through the
// core function, then comparing the two results. The toHost overloads turn core values into host
// values, so the comparison uses the host types' own equality, and outcome() does the same for
// thrown errors by putting them beside results in one variant. Most expectations are therefore
// relative: they show that the binding changes nothing, not what the right answer is. Absolute
// values are pinned further down, for wire bytes, error texts and the checksum count.
const std::string& toHost(const std::string& s) { return s; }
uint32_t toHost(uint32_t v) { return v; }
host::ReconcileItem toHost(const ReconcileItem& item);  // a std::variant: argument lookup misses it
// The optional and vector forms are declared before the record converters because those call them
// on their fields. Argument lookup for a std container of strings searches only std, so ordinary
// lookup has to find them here.
template <class T>
auto toHost(const std::optional<T>& v) -> std::optional<std::remove_cvref_t<decltype(toHost(*v))>>;
template <class T>
auto toHost(const std::vector<T>& v) -> std::vector<std::remove_cvref_t<decltype(toHost(v[0]))>>;

host::ArchiveTombstone toHost(const core::ArchiveTombstone& t) { return {t.id, t.deleted_at, t.rev}; }
host::ParsedHeader toHost(const core::ParsedHeader& h) { return {h.nuvra_archive, h.date, h.generated_at}; }
// Fields are filled by position, so two neighbours of the same type could be swapped without a
// compile error. Keep the order in step with both structs.
host::ParsedBlock toHost(const core::ParsedBlock& b) {
  return {b.id, b.created_at, b.updated_at, b.rev, b.base, b.tags, b.body, b.malformed};
}
host::ParsedDayFile toHost(const core::ParsedDayFile& f) {
  return {toHost(f.header), toHost(f.blocks), toHost(f.tombstones)};
}
host::ArchiveBlock toHost(const core::ArchiveBlock& b) {
  return {b.id, b.created_at, b.updated_at, b.rev, b.base, b.tags, b.body};
}
host::SerializeDayFileInput toHost(const core::SerializeDayFileInput& in) {
  return {in.date, in.generated_at, toHost(in.blocks), toHost(in.tombstones)};
}
host::DbDoc toHost(const core::DbDoc& d) { return {d.id, d.rev, d.created_at}; }
host::HashtagSpan toHost(const core::HashtagSpan& s) { return {s.start, s.len, s.name}; }
host::JournalHeading toHost(const core::JournalHeading& h) { return {h.heading, h.rest}; }
host::ParsedPage toHost(const core::ParsedPage& p) { return {p.id, p.title, p.body}; }
host::PagePathNode toHost(const core::PagePathNode& n) { return {n.id, n.kind, n.parent_id, n.title}; }
host::PagePathEntry toHost(const core::PagePathEntry& e) { return {e.id, e.path}; }
host::PageParentEdge toHost(const core::PageParentEdge& e) { return {e.id, e.parent_id}; }
host::WikiLink toHost(const core::WikiLink& l) { return {l.id, l.title}; }
host::ReconcileClass toHost(core::ReconcileClass c) {
  switch (c) {
    case core::ReconcileClass::inSync: return host::ReconcileClass::inSync;
    case core::ReconcileClass::ffDisk: return host::ReconcileClass::ffDisk;
    case core::ReconcileClass::ffDb: return host::ReconcileClass::ffDb;
    case core::ReconcileClass::conflict: return host::ReconcileClass::conflict;
  }
  // Reached only by a value that none of the four cases names; it then gives the value-initialized
  // enum.
  return {};
}
host::ReconcileItem toHost(const core::ReconcileItem& item) {
  namespace ci = core::item;
  namespace hi = host::reconcile_item;
  // The lambda spells out its return type because std::visit needs one common type, while each
  // branch builds a different alternative.
  return std::visit(
      [](const auto& i) -> host::ReconcileItem {
        using T = std::decay_t<decltype(i)>;
        // Each instantiation keeps just the branch for its own alternative. A new alternative
        // needs a line here, since without one the lambda would run off its end with no value to
        // return.
        if constexpr (std::is_same_v<T, ci::InSync>) return hi::InSync{i.id};
        if constexpr (std::is_same_v<T, ci::FfDisk>) return hi::FfDisk{i.id};
        if constexpr (std::is_same_v<T, ci::FfDb>)
          return hi::FfDb{i.id, i.body, i.created_at, i.parent_rev, i.observed_rev};
        if constexpr (std::is_same_v<T, ci::Create>) return hi::Create{i.id, i.body, i.created_at};
        if constexpr (std::is_same_v<T, ci::Conflict>)
          return hi::Conflict{i.id, i.db_rev, i.declared_rev, i.observed_rev, i.body, i.created_at,
                              i.declared_base};
        if constexpr (std::is_same_v<T, ci::Delete>) return hi::Delete{i.id};
        if constexpr (std::is_same_v<T, ci::Unparseable>) return hi::Unparseable{i.id};
      },
      item);
}
host::RevError toHost(const core::RevError& e) {
  return e.kind == core::RevError::Kind::MissingTimezone ? host::RevError::missingTimezone(e.created_at)
                                                         : host::RevError::invalidInstant(e.created_at);
}

// An absent value stays absent and an empty string stays present, so the comparisons can tell the
// two apart.
template <class T>
auto toHost(const std::optional<T>& v) -> std::optional<std::remove_cvref_t<decltype(toHost(*v))>> {
  if (!v) return std::nullopt;
  return toHost(*v);
}
// The strings' overload returns a reference, so the element type is stripped of reference and
// const before it can be stored in a vector.
template <class T>
auto toHost(const std::vector<T>& v) -> std::vector<std::remove_cvref_t<decltype(toHost(v[0]))>> {
  std::vector<std::remove_cvref_t<decltype(toHost(v[0]))>> out;
  for (const auto& x : v) out.push_back(toHost(x));
  return out;
}

// A fallible call's outcome, on either side.
template <class T>
using Outcome = std::variant<T, host::RevError>;

// Index 0 holds the value and index 1 the error. outcome() builds the same variant from a host
// call, which lets EXPECT_EQ compare a returned core error with a thrown host one.
template <class T, class E>
auto toHost(const Result<T, E>& r) -> Outcome<std::remove_cvref_t<decltype(toHost(r.value()))>> {
  if (r.ok()) return toHost(r.value());
  return toHost(r.error());
}

}  // namespace ostrel::markdown

namespace ostrel::binding {
namespace {

namespace core = ::ostrel::markdown;
namespace host = ::ostrel::binding::markdown;
using K = BindingInternalError::Kind;
using core::Outcome;

// Only RevError becomes part of the outcome. Another exception, such as BindingInternalError,
// passes through and fails the test.
template <class F>
auto outcome(F&& f) -> Outcome<decltype(f())> {
  try {
    return f();
  } catch (const host::RevError& e) {
    return e;
  }
}

// ---- Inputs ------------------------------------------------------------------------------------

constexpr const char* kAt = "2025-03-14T08:00:00Z";

// The result is dereferenced unchecked, which holds because kAt is a complete instant with a zone.
std::string revOf(const std::string& id, const std::string& body) { return *core::compute_rev({id, kAt, body}); }

// A day with one entry in sync, one edited in the file, one deleted, one without keys and one new.
std::string dayFile() {
  core::SerializeDayFileInput in{"2025-03-14", "2025-03-14T18:00:00.000+01:00", {}, {}};
  // The rev is computed at 08:00Z while the entry says 09:00+01:00, the same instant written in
  // another way.
  in.blocks.push_back({"a", "2025-03-14T09:00:00.000+01:00", "2025-03-14T09:00:00.000+01:00", revOf("a", "alpha #x"),
                       std::nullopt, {"x"}, "alpha #x"});
  // Both rev and base belong to the text "beta", but the body has moved on, so the stored rev no
  // longer describes the body.
  in.blocks.push_back({"b", "2025-03-14T09:00:00.000+01:00", "2025-03-14T10:00:00.000+01:00", revOf("b", "beta"),
                       revOf("b", "beta"), {}, "beta, edited on disk"});
  in.tombstones.push_back({"c", "2025-03-14T11:00:00.000+01:00", revOf("c", "gamma")});
  // These two entries are appended as raw text because they lack the fields a serialized block
  // carries: m has fences around a line that is no key, and n has no fences at all.
  return core::serialize_day_file(in) + "\n<!-- nuvra:entry m -->\n---\nsome prose\n---\nbody\n" +
         "\n<!-- nuvra:entry n -->\nfresh \xC3\xA9ntry\n";
}

// Each text goes to ten functions, whatever format it was written for, so a page path also reaches
// the day file parser and a day file the wikilink parser. The static list is built once, and the
// returned reference stays valid.
const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = {
      "",
      "# Title\nbody #tag",
      "#  Spaced title  \r\nsecond",
      "**Heading**\n\nrest #A #a `#code`\n",
      "Tags #one #Two #one\n```\n#not\n```\n#three",
      "# Caf\xC3\xA9 \xE2\x98\x95\n#na\xC3\xAFve #\xE6\x97\xA5\xE6\x9C\xAC",
      dayFile(),
      "---\nnuvra_archive: 1\ndate: 2025-03-14\n---\n<!-- nuvra:entry a -->\nno front matter",
      "---\nid: p1\ntitle: Garden\n---\nBody [[p2|Other]] [[ p3 ]]\n\n",
      "---\r\nid: 'p 2'\r\n---\r\n",
      "a/b/c.md",
      "A//B/Title.MD",
      "# hidden\n.cache\n  drafts/*  \n\n",
      "[[ x | y ]] [[bad]id]] [[|t]] [[a|b|c]]",
      std::string(4096, 'x') + " #long",
  };
  return all;
}

TEST(MarkdownBinding, TextFunctionsMatchTheCore) {
  for (const std::string& t : texts()) {
    SCOPED_TRACE(t);
    EXPECT_EQ(host::extractTitle(t), core::extract_title(t));
    EXPECT_EQ(host::journalHeading(t), toHost(core::journal_heading(t)));
    EXPECT_EQ(host::extractHashtags(t), core::extract_hashtags(t));
    EXPECT_EQ(host::hashtagSpans(t), toHost(core::hashtag_spans(t)));
    EXPECT_EQ(host::parseDayFile(t), toHost(core::parse_day_file(t)));
    EXPECT_EQ(host::parsePageFile(t), toHost(core::parse_page_file(t)));
    EXPECT_EQ(host::pageDirSegments(t), core::page_dir_segments(t));
    EXPECT_EQ(host::pageBasenameTitle(t), core::page_basename_title(t));
    EXPECT_EQ(host::parseHiddenPatterns(t), core::parse_hidden_patterns(t));
    EXPECT_EQ(host::parseWikiLinks(t), toHost(core::parse_wiki_links(t)));
  }
}

TEST(MarkdownBinding, ComputeRevMatchesTheCoreAndThrowsItsError) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"a", kAt, "alpha"},
      {"a", "2025-03-14T09:00:00.5+01:00", "alpha  \n\n"},
      {"", "2025-03-14T08:00:00z", ""},
      {"a", "2025-03-14T08:00:00", "no zone"},
      {"a", "2025-02-30T08:00:00Z", "no such day"},
      {"a", "", ""},
  };
  // Collects which outcomes occurred, so the test cannot pass with cases that all end the same
  // way.
  std::set<std::size_t> kinds;
  for (const auto& [id, at, body] : cases) {
    SCOPED_TRACE(at);
    // The init-captures give the structured bindings plain reference names, since not every
    // compiler lets a lambda capture such bindings directly.
    const auto got = outcome([&, &i = id, &a = at, &b = body] { return host::computeRev(i, a, b); });
    EXPECT_EQ(got, toHost(core::compute_rev({id, at, body})));
    // 2 marks a successful revision. The count reaches 3 only if the two error kinds have values
    // that differ from each other and from 2.
    kinds.insert(got.index() == 0 ? 2 : static_cast<std::size_t>(std::get<1>(got).kind));
  }
  EXPECT_EQ(kinds.size(), 3u);  // a revision and both errors
}

// The host side feeds the result of parseDayFile straight into reconcileDay, so the parsed records
// cross the boundary in both directions. The expected side stays in the core throughout.
TEST(MarkdownBinding, ReconcileDayTakesTheParsedFileBackUnchanged) {
  const std::string day = dayFile();
  struct Case {
    const char* name;
    std::vector<core::DbDoc> db;
  };
  // In "plan" the database rev of b equals the file's base, so only the file has changed. In "both
  // sides changed" it is the rev of "beta db", which matches neither the base nor the edited body.
  // The last two cases have a bad created_at in the database: one lacks a zone, the other has a
  // zone but no date.
  const Case cases[] = {
      {"plan", {{"a", revOf("a", "alpha #x"), kAt}, {"b", revOf("b", "beta"), kAt}, {"c", revOf("c", "gamma"), kAt}}},
      {"both sides changed", {{"a", revOf("a", "alpha db"), kAt}, {"b", revOf("b", "beta db"), kAt}}},
      {"empty database", {}},
      {"missing from the file", {{"z", revOf("z", "zeta"), kAt}}},
      {"zone missing", {{"a", revOf("a", "alpha #x"), "2025-03-14T08:00:00"}}},
      {"invalid instant", {{"b", std::nullopt, "yesterday+01:00"}}},
  };
  std::set<std::size_t> kinds;  // of decision, and 7 for an error
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = outcome([&] { return host::reconcileDay(toHost(c.db), host::parseDayFile(day)); });
    EXPECT_EQ(got, toHost(core::reconcile_day(c.db, core::parse_day_file(day))));
    // The seven alternatives of the item variant have indices 0 to 6, so 7 is free for the error
    // and the full set has 8 members.
    if (got.index() == 1) kinds.insert(7);
    else
      for (const auto& item : std::get<0>(got)) kinds.insert(item.index());
  }
  EXPECT_EQ(kinds.size(), 8u);  // every kind of decision crossed, and the error
}

TEST(MarkdownBinding, ClassifyMatchesTheCore) {
  using O = std::optional<std::string>;
  // Three declared values, three database values and two observed ones make 18 combinations. The
  // strings need not be real revisions, as only their presence and equality vary; "-" stands for
  // an absent one in a failure message.
  for (const O& declared : {O{}, O{"x"}, O{"y"}})
    for (const O& db : {O{}, O{"x"}, O{"y"}})
      for (const char* observed : {"x", "y"})
        EXPECT_EQ(host::classify(declared, db, observed), toHost(core::classify(declared, db, observed)))
            << declared.value_or("-") << db.value_or("-") << observed;
}

TEST(MarkdownBinding, LocalTimesMatchTheCore) {
  // The limits of both integer types are paired with each other too, so results at the edge of
  // overflow must also agree. The values are spelled int64_t because a braced list in a range-for
  // needs a single element type.
  for (int64_t ms : {int64_t{0}, int64_t{-1}, int64_t{1710403200000}, int64_t{253402300799999}, INT64_MIN, INT64_MAX})
    for (int32_t offset : {0, 60, -330, 840, -720, INT32_MIN, INT32_MAX}) {
      EXPECT_EQ(host::localDayKey(ms, offset), core::local_day_key(ms, offset)) << ms << " " << offset;
      EXPECT_EQ(host::toLocalIso(ms, offset), core::to_local_iso(ms, offset)) << ms << " " << offset;
    }
}

TEST(MarkdownBinding, WritersMatchTheCore) {
  // The first day has no entries. The second lists b before a, against both id and time order, and
  // mixes a present and an absent base, a non-ASCII tag, an empty body and one with trailing
  // newlines.
  const core::SerializeDayFileInput days[] = {
      {"2025-03-14", "2025-03-14T00:00:00.000+01:00", {}, {}},
      {"2025-03-14",
       "g",
       {{"b", "2025-03-14T09:00:00Z", "u", "r2", "base", {"t", "\xC3\xA9"}, "second\n\n"},
        {"a", "2025-03-14T08:00:00Z", "u", "r1", std::nullopt, {}, ""}},
       {{"c", "d", "r3"}}},
  };
  for (const auto& in : days) EXPECT_EQ(host::serializeDayFile(toHost(in)), core::serialize_day_file(in));

  // An absent title, an empty one and the text "null" are three different inputs and must not
  // merge on the way through the binding.
  const std::tuple<std::string, std::optional<std::string>, std::string> pages[] = {
      {"p1", "Garden", "Body\n\n"}, {"p2", std::nullopt, ""}, {"", "", "x"}, {"p3", "null", "y"}, {"p4", "a: b", ""}};
  // The core takes a view of the title. It points into pages, which outlives the call.
  for (const auto& [id, title, body] : pages)
    EXPECT_EQ(host::serializePageFile(id, title, body),
              core::serialize_page_file(id, title ? std::optional<std::string_view>(*title) : std::nullopt, body));

  // The literal is split after \x9C because the "be" of "ber" are hex digits and would otherwise
  // be read as part of the escape.
  for (const std::optional<std::string>& title :
       {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"a/b\\c"},
        std::optional<std::string>{"con.txt"}, std::optional<std::string>{"  .. "},
        std::optional<std::string>{"\xC3\x9C" "ber: Notes?"}})
    EXPECT_EQ(host::sanitizePageSegment(title),
              core::sanitize_page_segment(title ? std::optional<std::string_view>(*title) : std::nullopt));
}

TEST(MarkdownBinding, PagePathsMatchTheCore) {
  // The nodes are chosen to collide or dangle: Garden and garden differ only in case, the page
  // journal meets the folder Journal, o names a parent that is not in the list, and u has no
  // title.
  const std::vector<core::PagePathNode> nodes = {
      {"r1", "page", std::nullopt, "Garden"},   {"r2", "page", std::nullopt, "garden"},
      {"c1", "page", "r1", "Tomatoes"},         {"f1", "folder", std::nullopt, "Journal"},
      {"c2", "page", "f1", "Inside a folder"},  {"j", "page", std::nullopt, "journal"},
      {"o", "page", "missing", "Orphan"},       {"u", "page", std::nullopt, std::nullopt},
  };
  // With "journal" reserved, the name is contested by the folder, the page and the reservation at
  // once.
  for (const std::vector<std::string>& reserved : {std::vector<std::string>{}, std::vector<std::string>{"journal"}})
    EXPECT_EQ(host::computePagePaths(toHost(nodes), reserved), toHost(core::compute_page_paths(nodes, reserved)));

  // b and d are children of a, c is a child of b, and e stands alone. x and y are each other's
  // parent, so expanding x must end although the edges lead back to it.
  const std::vector<core::PageParentEdge> edges = {
      {"a", std::nullopt}, {"b", "a"}, {"c", "b"}, {"d", "a"}, {"e", std::nullopt}, {"x", "y"}, {"y", "x"}};
  // The last list repeats c and also names its ancestor a, so c can be reached by more than one
  // way.
  for (const std::vector<std::string>& dirty :
       {std::vector<std::string>{}, std::vector<std::string>{"a"}, std::vector<std::string>{"c", "a", "c", "x"}})
    EXPECT_EQ(host::expandDirtyWithDescendants(dirty, toHost(edges)), core::expand_dirty_with_descendants(dirty, edges));

  // "*.md" meets a path ending in .MD, and "?" meets the one-letter segment a, so letter case and
  // single-character wildcards both cross the binding.
  const std::tuple<std::string, std::vector<std::string>> hidden[] = {
      {"a/.b/c.md", {}}, {"drafts/x.md", {"drafts"}}, {"Notes/X.MD", {"*.md"}}, {"", {}}, {"a/b.md", {"?"}}};
  for (const auto& [path, patterns] : hidden)
    EXPECT_EQ(host::isHiddenPagePath(path, patterns), core::is_hidden_page_path(path, patterns)) << path;

  // The last pair differs in the case of a non-ASCII letter. Its literals are split because the b
  // that follows would be taken as another hex digit.
  const std::pair<std::string, std::string> globs[] = {
      {"*.md", "Notes.MD"}, {"a?c", "abc"}, {"", ""}, {"*", ""}, {"a*", "b"}, {"\xC3\x84" "b*", "\xC3\xA4" "bc"}};
  for (const auto& [pattern, text] : globs)
    EXPECT_EQ(host::globMatch(pattern, text), core::glob_match(pattern, text)) << pattern << " " << text;
}

// ---- Wire forms --------------------------------------------------------------------------------

template <class Kind>
std::vector<uint8_t> bytesOf(const HostValue<Kind>& value) {
  Writer w;
  w.put<Kind>(value);
  return w.bytes();
}

TEST(MarkdownBinding, WireForms) {
  namespace a = abi::markdown;
  using B = std::vector<uint8_t>;
  // A string is a four-byte big-endian length followed by its bytes, and an optional is a 0 or 1
  // byte followed by the value if present. DbDoc {"a", absent, "b"} gives 0 0 0 1 'a', then 0,
  // then 0 0 0 1 'b'. A variant starts with a four-byte case number counted from 1: Create is 4,
  // followed by 0 for the absent id, the body "b" and 0 for the absent time.
  const std::pair<B, B> cases[] = {
      {bytesOf<a::DbDoc>({"a", std::nullopt, "b"}), {0, 0, 0, 1, 'a', 0, 0, 0, 0, 1, 'b'}},
      {bytesOf<a::ReconcileItem>(host::reconcile_item::InSync{"a"}), {0, 0, 0, 1, 0, 0, 0, 1, 'a'}},
      {bytesOf<a::ReconcileItem>(host::reconcile_item::Create{std::nullopt, "b", std::nullopt}),
       {0, 0, 0, 4, 0, 0, 0, 0, 1, 'b', 0}},
      {bytesOf<a::ParsedHeader>({1, std::nullopt, std::nullopt}), {1, 0, 0, 0, 1, 0, 0}},
      {bytesOf<a::ParsedHeader>({}), {0, 0, 0}},
      {bytesOf<a::HashtagSpan>({3, 4, "x"}), {0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 'x'}},
      {bytesOf<a::ReconcileClass>(host::ReconcileClass::conflict), {0, 0, 0, 4}},
      {bytesOf<a::RevError>(host::RevError::invalidInstant("t")), {0, 0, 0, 2, 0, 0, 0, 1, 't'}},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(MarkdownBinding, ReadingRefusesCaseIndicesOutOfRange) {
  // The item has seven cases numbered from 1, so 8 and 0 are the nearest values outside the range.
  // The four zero bytes after the number would read as an empty string, so the refusal is not just
  // a buffer running short.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{0, 0, 0, 8, 0, 0, 0, 0},
                                            std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}}) {
    Reader r(bytes.data(), bytes.size());
    try {
      r.get<abi::markdown::ReconcileItem>();
      // Without this line a read that returned normally would let the test pass, as the
      // expectation sits in the catch block.
      ADD_FAILURE() << "read a case that does not exist";
    } catch (const BindingInternalError& e) {
      EXPECT_EQ(e.kind(), K::unexpectedEnumCase);
    }
  }
}

// ---- Errors and values ---------------------------------------------------------------------------

TEST(MarkdownBinding, InvalidUtf8ArgumentIsRefusedByName) {
  try {
    host::computeRev("a", "2025-03-14T08:00:00\xFFZ", "body");
    ADD_FAILURE() << "no error";
  } catch (const BindingInternalError& e) {
    // computeRev has an error type of its own, yet a bad argument does not arrive as RevError but
    // as BindingInternalError with the kind corePanic.
    EXPECT_EQ(e.kind(), K::corePanic);
    // The text before the bad byte, "2025-03-14T08:00:00", has 10 + 1 + 8 = 19 characters, so \xFF
    // sits at index 19.
    EXPECT_STREQ(e.what(), "Failed to convert arg 'created_at':\ninvalid UTF-8 sequence at byte index 19");
  }
}

using MarkdownBindingDeathTest = ::testing::Test;

TEST_F(MarkdownBindingDeathTest, FailureWithoutErrorTypeStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // \xC3 opens a two-byte sequence that never finishes, hence "incomplete" rather than "invalid".
  // extractTitle has no error type to throw, so the same kind of failure that computeRev reports
  // as an exception ends the process here.
  EXPECT_DEATH(host::extractTitle("# \xC3"), "Failed to convert arg 'body':\nincomplete UTF-8 sequence");
}

TEST_F(MarkdownBindingDeathTest, ChecksumMismatchStopsTheFirstCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Binding& real = bindingOf<abi::markdown::Library>();
  // This count has to change along with the checksum table. It is an ASSERT because wrong.back()
  // needs a table that is not empty.
  ASSERT_EQ(real.checksums.size(), 23u);
  std::vector<ChecksumCheck> wrong(real.checksums.begin(), real.checksums.end());
  // Only the last entry is altered, so the mismatch shows up only if the check goes through the
  // whole table.
  wrong.back().expected ^= 1;
  const Binding fake{"markdown", real.contractVersion, wrong, real.bufferFree, real.bufferFromBytes};
  // Freeing an empty buffer is the most harmless call at hand; the stop comes from the check made
  // ahead of it.
  EXPECT_DEATH(makeCoreCall(fake, [](CoreCallStatus* s) { ostrel_markdown_buffer_free(CoreBuffer{}, s); }),
               "OstrelBinding API checksum mismatch: try cleaning and rebuilding your project");
  // The altered table belongs to the fake binding, so initializing the real one still succeeds.
  host::ensureMarkdownInitialized();
  EXPECT_EQ(initializationResult(real), 0);
}

TEST(MarkdownBinding, RevErrorDescribesItself) {
  EXPECT_STREQ(host::RevError::missingTimezone("2025-03-14T08:00:00").what(),
               "OstrelBinding.RevError.MissingTimezone(createdAt: \"2025-03-14T08:00:00\")");
  // A quote inside the value is escaped in the description: a"b appears as a\"b.
  EXPECT_EQ(host::RevError::invalidInstant("a\"b").errorDescription(),
            "OstrelBinding.RevError.InvalidInstant(createdAt: \"a\\\"b\")");
}

TEST(MarkdownBinding, EqualValuesHashAlike) {
  namespace hi = host::reconcile_item;
  // The items form near-equal pairs: the same id under two cases, and Create with an absent id
  // against Create with an empty one. They must stay four distinct members.
  const std::vector<host::ReconcileItem> items = {hi::InSync{"a"}, hi::FfDisk{"a"},
                                                  hi::Create{std::nullopt, "", std::nullopt},
                                                  hi::Create{"", "", std::nullopt}};
  std::unordered_set<host::ReconcileItem> set(items.begin(), items.end());
  // Inserting the same items again must find the members already there, which needs equal values
  // to have equal hashes; the size stays at 4.
  set.insert(items.begin(), items.end());
  EXPECT_EQ(set.size(), items.size());
  const host::ParsedDayFile day = host::parseDayFile(dayFile());
  // The two days come from separate parses, so their strings and lists are different objects, and
  // the hash has to depend on contents rather than addresses.
  EXPECT_EQ(std::hash<host::ParsedDayFile>{}(day), std::hash<host::ParsedDayFile>{}(host::parseDayFile(dayFile())));
}

}  // namespace
}  // namespace ostrel::binding
