/*
 * Checks the undo log of the markdown, where record() takes the text and selection before and
 * after a change, and undo() and redo() take the current text and return the step to show, or
 * nothing at the end of the log.
 */
#include "OstrelShell/Editor/source_history.h"

#include <gtest/gtest.h>

namespace ostrel::shell {
namespace {

TEST(SourceHistory, UndoAndRedoWalkTheLogBothWays) {
  SourceHistory history;
  const QString texts[] = {u""_qs, u"a"_qs, u"ab"_qs, u"ab\n"_qs, u"**ab**\n"_qs};
  for (int i = 1; i < 5; ++i) history.record(texts[i - 1], texts[i], {i - 1, 0}, {i, 0});
  QString now = texts[4];
  int undos = 0;
  while (auto step = history.undo(now)) {
    now = step->source;
    ++undos;
  }
  EXPECT_EQ(now, texts[0]);
  EXPECT_EQ(undos, 3);  // "a" and "b" were typed one after the other: one step
  while (auto step = history.redo(now)) now = step->source;
  EXPECT_EQ(now, texts[4]);
}

TEST(SourceHistory, ANewChangeDropsRedoAndSealStartsAStep) {
  SourceHistory history;
  history.record(u""_qs, u"a"_qs, {0, 0}, {1, 0});
  history.seal();
  // Without the seal this would join the typing of "a", and the undo below would go back to empty
  // text.
  history.record(u"a"_qs, u"ab"_qs, {1, 0}, {2, 0});
  auto undone = history.undo(u"ab"_qs);
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->source, u"a"_qs);
  // An undo brings back the selection recorded before the change.
  EXPECT_EQ(undone->selection, (Utf16Range{1, 0}));
  history.record(u"a"_qs, u"ac"_qs, {1, 0}, {2, 0});
  EXPECT_FALSE(history.canRedo());
  history.clear();
  EXPECT_FALSE(history.canUndo());
  // Equal texts before and after leave no step to undo.
  history.record(u"x"_qs, u"x"_qs, {}, {});
  EXPECT_FALSE(history.canUndo());
}

}  // namespace
}  // namespace ostrel::shell
