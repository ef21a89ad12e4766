/*
 * Clicks a two-segment toggle with a simulated mouse and checks both what it reports and how it
 * draws itself. A click is expected to emit `selected` and nothing more; the checked button, its
 * colour and its pill move when the caller answers with setSelection. Further cases cover a
 * selection no segment has and the disabled state, which hides the highlight but keeps the
 * selection.
 */
#include "OstrelShell/Search/editor_mode_toggle.h"

#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ostrel::shell;
using Fairglow::ColorName;

namespace {

QList<EditorModeToggle::Segment> twoSegments() { return {{0, "Visual", "◉"}, {1, "Source", "</>"}}; }

}  // namespace

TEST(EditorModeToggle, AClickOnTheSelectedSegmentReportsItAgainAndSelectsNothingByItself) {
  EditorModeToggle toggle(twoSegments(), 0);
  QSignalSpy selected(&toggle, &EditorModeToggle::selected);
  // Segment 0 is already selected, and its click must still count: two clicks give two signals, 0
  // and then 1.
  QTest::mouseClick(toggle.button(0), Qt::LeftButton);
  QTest::mouseClick(toggle.button(1), Qt::LeftButton);
  ASSERT_EQ(selected.size(), 2);
  EXPECT_EQ(selected[0][0].toInt(), 0);
  EXPECT_EQ(selected[1][0].toInt(), 1);
  // Until the caller says so, the selection stays.
  EXPECT_TRUE(toggle.button(0)->isChecked());
  EXPECT_FALSE(toggle.button(1)->isChecked());
  EXPECT_EQ(toggle.foreground(0), ColorName::accent);
  EXPECT_TRUE(toggle.showsPill(0));
  toggle.setSelection(1);
  EXPECT_TRUE(toggle.button(1)->isChecked());
  EXPECT_EQ(toggle.foreground(0), ColorName::fgMuted);
}

TEST(EditorModeToggle, ASelectionOfNoSegmentShowsThemAllUnselected) {
  EditorModeToggle toggle(twoSegments(), 7);
  for (int id : {0, 1}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(toggle.button(id)->isChecked());
    EXPECT_EQ(toggle.foreground(id), ColorName::fgMuted);
    EXPECT_FALSE(toggle.showsPill(id));
  }
  EXPECT_EQ(toggle.button(7), nullptr);
}

TEST(EditorModeToggle, ADisabledControlIsFaintIgnoresClicksAndStillReportsItsSelection) {
  EditorModeToggle toggle(twoSegments(), 1);
  toggle.setEnabled(false);
  QSignalSpy selected(&toggle, &EditorModeToggle::selected);
  QTest::mouseClick(toggle.button(0), Qt::LeftButton);
  EXPECT_EQ(selected.size(), 0);
  for (int id : {0, 1}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(toggle.foreground(id), ColorName::fgFaint);
    EXPECT_FALSE(toggle.showsPill(id));
  }
  // The checked state outlives disabling, which is how segment 1 gets its pill back below without
  // another setSelection.
  EXPECT_TRUE(toggle.button(1)->isChecked());
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(toggle.graphicsEffect());
  ASSERT_NE(fade, nullptr);
  EXPECT_DOUBLE_EQ(fade->opacity(), 0.4);
  toggle.setEnabled(true);
  // The fade is taken off altogether, not left in place at full opacity.
  EXPECT_EQ(toggle.graphicsEffect(), nullptr);
  EXPECT_TRUE(toggle.showsPill(1));
}
