// The capture field in both modes, its facets and rail, and the live stamp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "OstrelShell/Forms/capture_facets.h"
#include "OstrelShell/Forms/capture_field.h"
#include "OstrelShell/Forms/live_stamp.h"

namespace ostrel::shell {
namespace {

using Mode = CaptureField::CaptureMode;
using Meta = CaptureField::TrailingMeta;

// Wednesday 2024-05-01, 12:00 UTC (the tests run in UTC).
constexpr qint64 kWedNoon = 1'714'564'800'000;

// The field has no parent, so the unique_ptr alone owns it. The clock stands still at kWedNoon
// unless a test passes its own, which keeps results independent of the day of the run.
std::unique_ptr<CaptureField> field(Mode mode, const QString& text = {}, Meta meta = Meta::none(),
                                    ostrel::platform::NowMs now = [] { return kWedNoon; }) {
  return std::make_unique<CaptureField>(mode, text, CaptureField::Prominence::inline_, false, meta,
                                        MarkdownEditorMode::visual, QStringLiteral("test-editor"), 0, nullptr, now);
}

// textCursor() hands out a copy, so the moved cursor has to be set back before it takes effect.
void caretAtEnd(MarkdownEditor* editor) {
  QTextCursor cursor = editor->textCursor();
  cursor.movePosition(QTextCursor::End);
  editor->setTextCursor(cursor);
}

TEST(CaptureFieldTest, ReturnBreaksTheLineInNoteModeAndCommitsInTaskMode) {
  const struct {
    Mode mode;
    const char* text;
    int commits;
  } cases[] = {{Mode::note, "ab\n", 0}, {Mode::task, "ab", 1}};
  for (const auto& c : cases) {
    auto f = field(c.mode, "ab");
    // Both spies start after construction, so the initial "ab" cannot count as typing.
    QSignalSpy commits(f.get(), &CaptureField::committed);
    QSignalSpy typed(f.get(), &CaptureField::textChanged);
    caretAtEnd(f->editor());
    QTest::keyClick(f->editor(), Qt::Key_Return);
    EXPECT_EQ(f->text(), c.text);
    EXPECT_EQ(commits.count(), c.commits);
    // Exactly one of the two signals fires: a line break is an edit, while a commit must leave the
    // text alone and report no change.
    EXPECT_EQ(typed.count(), c.commits == 0 ? 1 : 0);
  }
}

TEST(CaptureFieldTest, PlaceholderShowsOnlyForEmptyText) {
  auto note = field(Mode::note);
  EXPECT_EQ(note->placeholder()->text(), "Write between the things that matter…");
  // The field is never shown, so isVisible() would be false either way; isHidden() tells whether
  // the label itself was hidden.
  EXPECT_FALSE(note->placeholder()->isHidden());
  EXPECT_TRUE(note->placeholder()->font().italic());
  // One space is enough: the text is not trimmed before it is judged empty.
  QTest::keyClick(note->editor(), Qt::Key_Space);
  EXPECT_TRUE(note->placeholder()->isHidden());
  note->setText({});
  EXPECT_FALSE(note->placeholder()->isHidden());
  EXPECT_EQ(note->facetRail(), nullptr);

  auto task = field(Mode::task);
  EXPECT_EQ(task->placeholder()->text(), "Capture a task…");
  EXPECT_FALSE(task->placeholder()->font().italic());
}

TEST(CaptureFieldTest, OutsideChangesShowWithoutBeingReportedAsTyping) {
  auto f = field(Mode::note, "draft");
  QSignalSpy typed(f.get(), &CaptureField::textChanged);
  f->setText("from elsewhere");
  EXPECT_EQ(f->text(), "from elsewhere");
  EXPECT_EQ(typed.count(), 0);
  caretAtEnd(f->editor());
  QTest::keyClicks(f->editor(), "!");
  // Asserted, not expected, because at(0) below needs an entry.
  ASSERT_EQ(typed.count(), 1);
  EXPECT_EQ(typed.at(0).at(0).toString(), "from elsewhere!");
}

TEST(CaptureFieldTest, RailHintsAtTheFacetsNotSetYet) {
  // The cases fix part of the order: setting a due date drops all[0], and an estimate drops
  // all[2].
  const QList<GhostHint> all = ghostMarkers();
  const struct {
    const char* text;
    std::optional<GhostRailContent> rail;
  } cases[] = {
      {"", GhostRailContent{all, std::nullopt}},
      {" ", GhostRailContent{all, "add"}},
      {"call mum !today", GhostRailContent{{all[1], all[2], all[3]}, "add"}},
      {"x ~90m", GhostRailContent{{all[0], all[1], all[3]}, "add"}},
      {"x !today >fri ~1h *low", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ghostRail(c.text, kWedNoon), c.rail);
    // The field runs on the same kWedNoon as the direct ghostRail call, so both must agree. With
    // every facet set the rail still exists and is only hidden.
    auto f = field(Mode::task, c.text);
    EXPECT_EQ(f->facetRail()->isHidden(), !c.rail.has_value());
    if (c.rail) {
      EXPECT_EQ(f->facetRail()->content(), *c.rail);
    }
  }
  auto f = field(Mode::task, "x !today");
  const auto* label = f->facetRail()->findChild<QLabel*>("leadingLabel");
  ASSERT_NE(label, nullptr);
  // The content carries "add"; capitals appear only in the label.
  EXPECT_EQ(label->text(), "ADD");
}

TEST(CaptureFieldTest, FacetsComeInAFixedOrderWithFormattedValues) {
  EXPECT_EQ(captureFacets("plan ~90m", kWedNoon), (QList<CaptureFacet>{{"est", "~estimate", "1h30m"}}));
  // Energy is typed first, yet due comes first in the list.
  EXPECT_EQ(captureFacets("*high call !today", kWedNoon),
            (QList<CaptureFacet>{{"due", "!due", "Wed"}, {"energy", "*energy", "high"}}));
  // Dates a day back and a week ahead appear as month and day, where today gave the weekday.
  EXPECT_EQ(captureFacets("defer >2024-05-08 and !2024-04-30", kWedNoon),
            (QList<CaptureFacet>{{"due", "!due", "Apr 30"}, {"defer", ">defer", "May 8"}}));
  EXPECT_TRUE(captureFacets("no tokens here", kWedNoon).isEmpty());
}

TEST(CaptureFieldTest, TrailingMetaShowsTheDestinationOrTheLiveStamp) {
  EXPECT_EQ(field(Mode::task, {}, Meta::none())->trailing(), nullptr);
  auto destination = field(Mode::task, {}, Meta::toDestination("Inbox"));
  EXPECT_EQ(qobject_cast<QLabel*>(destination->trailing())->text(), "→ Inbox");
  // 12:05:59 must read 12:05, so the seconds are cut off and not rounded.
  auto stamp = field(Mode::note, {}, Meta::liveStamp(), [] { return kWedNoon + 5 * 60'000 + 59'000; });
  EXPECT_EQ(qobject_cast<QLabel*>(stamp->trailing())->text(), "Now · 12:05");
}

TEST(CaptureFieldTest, TheLiveStampTurnsAtTheMinuteBoundary) {
  const qint64 nine59 = kWedNoon - 2 * 3'600'000 - 60'000;  // 09:59:00
  // 09:59:59.980, leaving 20 ms to the boundary.
  qint64 now = nine59 + 59'980;
  LiveStamp stamp([&] { return now; });
  EXPECT_EQ(stamp.text(), "Now · 09:59");
  // The timer runs in real time but the stamp reads this variable, so it must be past 10:00 before
  // the event loop runs. The one-second limit below rules out a plain sixty-second interval.
  now = nine59 + 60'001;
  EXPECT_TRUE(QTest::qWaitFor([&] { return stamp.text() == "Now · 10:00"; }, 1000));
}

TEST(CaptureFieldTest, ANewFocusTokenMovesTheFocusIntoTheEditor) {
  QWidget window;
  // Built directly because field() takes no parent, and focus can only move between widgets of one
  // active window. The window deletes both children.
  auto* f = new CaptureField(Mode::note, {}, CaptureField::Prominence::inline_, false, Meta::none(),
                             MarkdownEditorMode::visual, std::nullopt, 3, &window);
  auto* other = new QLineEdit(&window);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus();
  QSignalSpy focus(f, &CaptureField::focusChanged);
  f->setFocusToken(3);  // the token already seen
  // Gives a focus change that was merely queued the chance to show up before the check.
  QCoreApplication::processEvents();
  EXPECT_TRUE(other->hasFocus());
  f->setFocusToken(4);
  EXPECT_TRUE(f->editor()->hasFocus());
  // The signal may come later than the focus itself, so it is waited for, and only the latest
  // report counts.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !focus.isEmpty() && focus.last().at(0).toBool(); }, 1000));
}

}  // namespace
}  // namespace ostrel::shell
