/*
 * Checks the path from a format command to new source text, and the toolbar state for a selection.
 * Selections arrive in UTF-16 units, CoreRange turns them into the core's scalar positions, and
 * FormatDispatch carries the result back to UTF-16. TextDiff reduces two texts to the one splice
 * that leads from the old to the new.
 */
#include "OstrelShell/Editor/format_commands.h"

#include <gtest/gtest.h>

#include "OstrelShell/Editor/block_projection_table.h"
#include "OstrelShell/Editor/tests/projection_test_support.h"

namespace ostrel::shell {
namespace {

TEST(TextDiff, OneReplacementNeverSplittingAPair) {
  struct Case {
    const char* name;
    QString old;
    QString now;
    std::optional<TextDiff::Splice> expected;
  };
  // A splice is what is left after the common start and end. The first emoji pair shares its high
  // half and the second its low half, so a plain cut at 2 would split a character; the range
  // widens to the whole pair, {1, 2}.
  const Case cases[] = {
      {"equal", u"abc"_qs, u"abc"_qs, std::nullopt},
      {"insert in the middle", u"abc"_qs, u"abXc"_qs, TextDiff::Splice{{2, 0}, u"X"_qs}},
      {"grow at the front", u"b"_qs, u"ab"_qs, TextDiff::Splice{{0, 0}, u"a"_qs}},
      {"emoji sharing the high half", u"a😀b"_qs, u"a😃b"_qs, TextDiff::Splice{{1, 2}, u"😃"_qs}},
      {"last pair differs in its high half", u"a\U0001F600"_qs, u"a\U0002F600"_qs,
       TextDiff::Splice{{1, 2}, u"\U0002F600"_qs}},
      {"two changes become one", u"abcdef"_qs, u"aXcdYf"_qs, TextDiff::Splice{{1, 4}, u"XcdY"_qs}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextDiff::splice(c.old, c.now), c.expected);
  }
}

TEST(CoreRange, ClampsPastTheEndAndNeverInverts) {
  // The result is a start and an end in scalars: "a😀b" has four UTF-16 units but three scalars. A
  // position inside the pair, 2, moves on to the scalar after the emoji.
  EXPECT_EQ(CoreRange::from({1, 100}, u"a😀b"_qs), (editor::Range{1, 3}));
  EXPECT_EQ(CoreRange::from({2, 0}, u"a😀b"_qs), (editor::Range{2, 2}));
  EXPECT_EQ(CoreRange::from({9, 0}, u"ab"_qs), (editor::Range{2, 2}));
}

TEST(FormatCommand, TemplateInsertions) {
  using K = FormatCommand::Kind;
  EXPECT_TRUE(FormatCommand::of(K::link).isTemplateInsertion());
  EXPECT_TRUE(FormatCommand::of(K::table).isTemplateInsertion());
  // A rule is not a template insertion, although FormatDispatch inserts it at a caret just as it
  // does a table.
  EXPECT_FALSE(FormatCommand::of(K::horizontalRule).isTemplateInsertion());
  EXPECT_FALSE(FormatCommand::inlineMark(editor::InlineMark::bold).isTemplateInsertion());
}

TEST(FormatDispatch, LinkInsideALinkChangesNothingAndTemplatesAlwaysInsert) {
  CountingCore core;
  const QString source = u"see [here](http://x.y) now"_qs;
  // The caret at 6 is inside "here", so the link command must return before it asks the core for a
  // template.
  const FormatOutcome inLink = FormatDispatch::apply(FormatCommand::of(FormatCommand::Kind::link), source, {6, 0}, core);
  EXPECT_EQ(inLink, (FormatOutcome{source, {6, 0}, false}));
  EXPECT_EQ(core.count("insertTemplate"), 0);
  for (auto kind : {FormatCommand::Kind::image, FormatCommand::Kind::table, FormatCommand::Kind::horizontalRule}) {
    const FormatOutcome out = FormatDispatch::apply(FormatCommand::of(kind), source, {6, 0}, core);
    EXPECT_TRUE(out.changed);
    EXPECT_GT(out.newSource.size(), source.size());
  }
}

TEST(FormatDispatch, BoldAroundAnEmojiCarriesTheSelectionIntoUtf16) {
  // The selection {2, 2} is the emoji, two units but one scalar; it must come back as {4, 2}, past
  // the new stars.
  const FormatOutcome out = FormatDispatch::apply(FormatCommand::inlineMark(editor::InlineMark::bold), u"a 😀 b"_qs,
                                                  {2, 2}, LiveEditorCore());
  EXPECT_EQ(out.newSource, u"a **😀** b"_qs);
  EXPECT_EQ(out.newSource.sliced(out.sourceSelection.location, out.sourceSelection.length), u"😀"_qs);
  EXPECT_TRUE(out.changed);
}

TEST(ToolbarState, CaretHidesRangeShowsEvenWhenNarrowedToNothing) {
  CountingCore core;
  BlockRenderCache cache;
  const QString source = u"## Title\n\ntext"_qs;
  const BlockProjectionTable table(core, cache, source, std::nullopt, ProjectionPresentation::visual);
  ToolbarStateController toolbar(core);
  toolbar.selectionChanged({2, 0}, source, &table);
  EXPECT_EQ(toolbar.state(), ToolbarStateController::State{});
  // Without a table the range is taken as source offsets, so {0, 2} is the "##" itself.
  toolbar.selectionChanged({0, 2}, source, nullptr);
  EXPECT_TRUE(toolbar.state().visible);
  EXPECT_EQ(toolbar.state().context->headingLevel, 2);
  // Storage 0..0 of the shown title maps to an empty source range before the title.
  toolbar.selectionChanged({0, 1}, source, &table);
  EXPECT_TRUE(toolbar.state().visible);
  ASSERT_TRUE(toolbar.state().context);
  toolbar.reset();
  EXPECT_FALSE(toolbar.state().visible);
}

}  // namespace
}  // namespace ostrel::shell
