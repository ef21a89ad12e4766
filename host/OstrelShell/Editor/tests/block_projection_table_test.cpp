/*
 * Checks the table that ties Markdown source to the storage text an editor shows, with offsets
 * translated between the two. A test builds a TableFixture, then asks for mappings or changes the
 * table through setActive, applyEdit or replaceBlockSource. Where a call hands back splices or a
 * replacement, the test replays them on a copy of the old storage, which must end up equal to
 * projectionText(). Expected offsets hold for one presentation and one active block, since both
 * decide which markup is hidden.
 */
#include "OstrelShell/Editor/block_projection_table.h"

#include <gtest/gtest.h>

#include "OstrelShell/Editor/tests/projection_test_support.h"

namespace ostrel::shell {
namespace {

using Policy = BlockProjectionTable::SourceRangePolicy;
using Kind = BlockProjectionTable::EditApplication::Kind;
constexpr auto rich = ProjectionPresentation::rich;
constexpr auto visual = ProjectionPresentation::visual;

struct TableFixture {
  // `active` is an offset into the source, not a block index: 5 in "# a\n\nb" picks b, the second
  // block.
  TableFixture(const QString& source, std::optional<qsizetype> active, ProjectionPresentation presentation)
      : table(core, cache, source, active, presentation) {}
  // Members are built in declaration order, so the core and the cache must stand before the table
  // constructed from them.
  CountingCore core;
  BlockRenderCache cache;
  BlockProjectionTable table;
};

// After an edit the storage holds `storage` with `range` replaced by `replacement`.
QString edited(QString storage, Utf16Range range, const QString& replacement) {
  return storage.replace(range.location, range.length, replacement);
}

TEST(BlockProjectionTable, EmptySourceMapsEverythingToZero) {
  TableFixture f(QString(), 0, rich);
  EXPECT_TRUE(f.table.blocks().empty());
  ASSERT_EQ(f.table.gaps().size(), 1u);
  EXPECT_EQ(f.table.storageLength(), 0);
  EXPECT_EQ(f.table.projectionText(), QString());
  for (qsizetype at : {0, 3}) {
    EXPECT_EQ(f.table.sourceOffset(at), 0);
    EXPECT_EQ(f.table.storageOffset(at), 0);
  }
}

TEST(BlockProjectionTable, GapsStandUnchangedAndBoundariesBelongToTheBlock) {
  // Title is source 3 to 8 and storage 0 to 5. The gap starts at source 8 and storage 5, and the
  // second block at source 10 and storage 7.
  TableFixture f(u"## Title\n\nSome **bold**"_qs, std::nullopt, visual);
  EXPECT_EQ(f.table.projectionText(), u"Title\n\nSome bold"_qs);
  ASSERT_EQ(f.table.blocks().size(), 2u);
  EXPECT_EQ(f.table.blockIndex(5), 0);  // the end of the title
  EXPECT_EQ(f.table.blockIndex(6), std::nullopt);
  EXPECT_EQ(f.table.sourceOffset(6), 9);
  EXPECT_EQ(f.table.sourceOffset(0), 3);  // through the core's map to the title's first letter
  EXPECT_EQ(f.table.sourceOffset(99), f.table.source().size());
  EXPECT_EQ(f.table.storageOffset(99), f.table.storageLength());
  // Coverage takes the fully selected block with its hidden markup, source 0 to 8, while tight
  // starts at the first shown letter, 3, and runs for 5.
  EXPECT_EQ(f.table.sourceRange({0, 5}, Policy::coverage), (Utf16Range{0, 8}));
  EXPECT_EQ(f.table.sourceRange({0, 5}, Policy::tight), (Utf16Range{3, 5}));
  EXPECT_EQ(f.table.sourceText({7, 9}), u"Some **bold**"_qs);
  EXPECT_EQ(f.table.sourceRange({7, 9}, Policy::tight), (Utf16Range{10, 11}));  // stops before the stars
}

TEST(BlockProjectionTable, ATableIsOneGlyphAndNeverActiveUnderRich) {
  // The three table lines take 9 + 1 + 9 + 1 + 9 = 29 source units and rich shows them as one
  // glyph, so storage 1, just after it, maps to source 29.
  const QString source = u"| a | b |\n|---|---|\n| 1 | 2 |\n\nafter"_qs;
  TableFixture f(source, 0, rich);
  EXPECT_EQ(f.table.activeIndex(), std::nullopt);
  EXPECT_EQ(f.table.projectionText(), u"\uFFFC\n\nafter"_qs);
  EXPECT_EQ(f.table.sourceOffset(1), 29);
  EXPECT_EQ(f.table.activationTarget(0), std::nullopt);
  EXPECT_TRUE(f.table.setActive(0).empty());
  TableFixture v(source, 0, visual);
  EXPECT_EQ(v.table.activeIndex(), 0);
}

TEST(BlockProjectionTable, LinkUnderTheCaret) {
  const QString source = u"go [the label](http://a.b/c) now"_qs;
  // Storage reads "go the label now", so 6 falls in the label and 1 in the plain word before it.
  TableFixture f(source, std::nullopt, rich);
  const auto link = f.table.linkEdit(6);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->currentURL, u"http://a.b/c"_qs);
  EXPECT_EQ(source.sliced(link->urlSourceRange.location, link->urlSourceRange.length), u"http://a.b/c"_qs);
  EXPECT_EQ(source.sliced(link->textSourceRange.location, link->textSourceRange.length), u"the label"_qs);
  EXPECT_EQ(f.table.linkEdit(1), std::nullopt);
}

TEST(BlockProjectionTable, CheckboxToggleFlipsTheBox) {
  struct Case {
    const char* name;
    QString source;
    qsizetype storage;
    // Counts in the source, not the storage: the character between the brackets is at 3 in "- [ ]
    // a" and at 9 after "text\n\n".
    std::optional<BlockProjectionTable::SourceEdit> expected;
  };
  const Case cases[] = {
      {"open box", u"- [ ] a"_qs, 0, BlockProjectionTable::SourceEdit{{3, 1}, u"x"_qs}},
      {"its space", u"- [ ] a"_qs, 1, BlockProjectionTable::SourceEdit{{3, 1}, u"x"_qs}},
      {"done box", u"text\n\n- [x] a"_qs, 6, BlockProjectionTable::SourceEdit{{9, 1}, u" "_qs}},
      {"the label", u"- [ ] a"_qs, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f(c.source, std::nullopt, rich);
    EXPECT_EQ(f.table.taskCheckboxToggle(c.storage), c.expected);
  }
  TableFixture v(u"- [ ] a"_qs, std::nullopt, visual);
  EXPECT_EQ(v.table.taskCheckboxToggle(0), std::nullopt);
}

TEST(BlockProjectionTable, SetActiveSplicesHighestFirst) {
  const QString source = u"# a\n\nb\n\nc\n\nd\n\n**e**\n\nf"_qs;
  TableFixture f(source, std::nullopt, visual);
  EXPECT_TRUE(f.table.setActive(std::nullopt).empty());
  // Block 1 is a plain b whose source and rendering are the same text, so the storage stays equal
  // although one splice is reported.
  auto splices = f.table.setActive(1);
  ASSERT_EQ(splices.size(), 1u);
  EXPECT_EQ(f.table.projectionText(), u"a\n\nb\n\nc\n\nd\n\ne\n\nf"_qs);
  EXPECT_TRUE(f.table.setActive(1).empty());
  const QString before = f.table.projectionText();
  splices = f.table.setActive(4);
  ASSERT_EQ(splices.size(), 2u);
  EXPECT_EQ(splices[0].blockIndex, 4);
  EXPECT_TRUE(splices[0].becomesActive);
  EXPECT_EQ(splices[1].blockIndex, 1);
  QString after = before;
  // The ranges count in the storage before the move. Going from the highest block down keeps the
  // lower range valid, because a change of length at 12 moves nothing at 3.
  for (const auto& s : splices) after.replace(s.range.location, s.range.length, s.replacement);
  EXPECT_EQ(after, f.table.projectionText());
  EXPECT_EQ(after, u"a\n\nb\n\nc\n\nd\n\n**e**\n\nf"_qs);
}

TEST(BlockProjectionTable, RichParagraphActivatesWithoutSplice) {
  TableFixture f(u"one\n\n```\ncode\n```"_qs, std::nullopt, rich);
  EXPECT_TRUE(f.table.setActive(0).empty());
  // The paragraph being left has the same text active or not, so the fence's own splice is the
  // only one.
  const auto splices = f.table.setActive(1);  // a code fence shows its source
  ASSERT_EQ(splices.size(), 1u);
  EXPECT_TRUE(splices[0].becomesActive);
}

TEST(BlockProjectionTable, EditsReachTheSource) {
  struct Case {
    const char* name;
    QString source;
    std::optional<qsizetype> active;
    ProjectionPresentation presentation;
    Utf16Range range;
    QString text;
    Kind kind;
    QString newSource;
  };
  const Case cases[] = {
      {"end of the active raw block", u"# a\n\nb"_qs, 0, visual, {3, 0}, u"z"_qs, Kind::mirrored, u"# az\n\nb"_qs},
      {"last position of an inactive block goes to the gap", u"# a\n\nb"_qs, 5, visual, {1, 0}, u"z"_qs,
       Kind::mirrored, u"# az\n\nb"_qs},
      {"across two blocks, coverage at the start", u"# a\n\nbc"_qs, std::nullopt, visual, {0, 5}, QString(),
       Kind::needsRebuild, u""_qs},
      {"inside a rendered block", u"# ab\n\nc"_qs, 6, visual, {1, 0}, u"z"_qs, Kind::needsRebuild, u"# azb\n\nc"_qs},
      {"seamless typing", u"plain"_qs, 0, rich, {5, 0}, u"s"_qs, Kind::mirrored, u"plains"_qs},
      {"closing an emphasis pair", u"a *b"_qs, 0, rich, {4, 0}, u"*"_qs, Kind::reprojected, u"a *b*"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f(c.source, c.active, c.presentation);
    // The editor's text after the edit, worked out first because applyEdit changes the projection
    // it starts from.
    const QString storage = edited(f.table.projectionText(), c.range, c.text);
    const auto applied = f.table.applyEdit(c.range, c.text);
    EXPECT_EQ(applied.kind, c.kind);
    EXPECT_EQ(f.table.source(), c.newSource);
    if (c.kind == Kind::mirrored) {
      EXPECT_EQ(f.table.projectionText(), storage);
    }
    if (c.kind == Kind::needsRebuild) {
      EXPECT_TRUE(f.table.isStale());
    }
    // Here storageRange counts in the storage with the edit already in it. Typing the last star
    // leaves "a *b*" there, which the replacement turns into "a b", with the caret at its end, 3.
    if (c.kind == Kind::reprojected) {
      EXPECT_EQ(applied.storageRange.location, f.table.blocks()[0].storageStart);
      EXPECT_EQ(edited(storage, applied.storageRange, applied.replacement), f.table.projectionText());
      EXPECT_EQ(applied.caretStorage, 3);
    }
  }
}

TEST(BlockProjectionTable, MirroredTypingShiftsLaterBlocks) {
  TableFixture f(u"# a\n\nb 😀\n\nc"_qs, 0, visual);
  const auto before = f.table.blocks();
  EXPECT_EQ(f.table.applyEdit({3, 0}, u"z"_qs).kind, Kind::mirrored);
  EXPECT_EQ(f.table.blocks()[0].sourceText, u"# az"_qs);
  // The emoji is two UTF-16 units but one scalar, so the last block starts at 11 in one count and
  // 10 in the other. The typed z must move both by one.
  for (size_t i = 1; i < before.size(); ++i) {
    EXPECT_EQ(f.table.blocks()[i].sourceUtf16Start, before[i].sourceUtf16Start + 1);
    EXPECT_EQ(f.table.blocks()[i].sourceScalarStart, before[i].sourceScalarStart + 1);
  }
}

TEST(BlockProjectionTable, ReplacingATableKeepsTheGlyph) {
  TableFixture f(u"| a |\n|---|\n| 1 |\n\nafter"_qs, std::nullopt, rich);
  const QString storage = f.table.projectionText();
  const qsizetype afterStart = f.table.blocks()[1].sourceUtf16Start;
  // The new cell is one character longer, so the block after the table moves by one in the source
  // while the storage keeps its single glyph.
  f.table.replaceBlockSource(0, u"| a |\n|---|\n| 12 |"_qs);
  EXPECT_EQ(f.table.projectionText(), storage);
  EXPECT_EQ(f.table.source(), u"| a |\n|---|\n| 12 |\n\nafter"_qs);
  EXPECT_EQ(f.table.blocks()[1].sourceUtf16Start, afterStart + 1);
}

// Under rich a table never shows its source: moving onto it only puts the block it leaves back.
TEST(BlockProjectionTable, MovingOntoATableOnlyRendersTheBlockLeft) {
  const QString source = u"```\ncode\n```\n\n| a |\n|---|\n| 1 |"_qs;
  TableFixture f(source, 0, rich);
  ASSERT_EQ(f.table.activeIndex(), 0);
  const QString before = f.table.projectionText();
  const auto splices = f.table.setActive(1);
  ASSERT_EQ(splices.size(), 1u);
  EXPECT_EQ(splices[0].blockIndex, 0);
  EXPECT_FALSE(splices[0].becomesActive);
  EXPECT_EQ(f.table.activeIndex(), std::nullopt);
  QString after = before;
  after.replace(splices[0].range.location, splices[0].range.length, splices[0].replacement);
  EXPECT_EQ(after, f.table.projectionText());
}

// A deletion over two blocks leaves the caret where the removed source began; starting at a rendered
// block's first position takes its leading markup too.
TEST(BlockProjectionTable, ACrossBlockDeleteLeavesTheCaretAtTheRemovedStart) {
  const QString source = u"intro\n\n## Head\n\ntail"_qs;
  const struct {
    const char* name;
    Utf16Range range;  // in "intro\n\nHead\n\ntail"
    QString newSource;
    qsizetype caretSource;
  } cases[] = {
      {"from inside the first block", {2, 7}, u"inad\n\ntail"_qs, 2},
      {"from the heading's first position", {7, 8}, u"intro\n\nil"_qs, 7},
  };
  // Storage 2 to 9 ends after "He", which is source 12, so "in" meets "ad". Storage 7 to 15 starts
  // at the heading's first letter, which goes back to source 7 and not 10, and ends after "ta" at
  // source 18.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An active offset at the end of the source picks the tail, so the heading is rendered and its
    // "## " hidden.
    TableFixture f(source, source.size(), visual);
    ASSERT_EQ(f.table.projectionText(), u"intro\n\nHead\n\ntail"_qs);
    const auto applied = f.table.applyEdit(c.range, QString());
    EXPECT_EQ(applied.kind, Kind::needsRebuild);
    EXPECT_EQ(f.table.source(), c.newSource);
    EXPECT_EQ(applied.caretSource, c.caretSource);
  }
}

}  // namespace
}  // namespace ostrel::shell
