// The quick-add panel in both modes: what a commit hands on and leaves, Escape, the keys, the
// editor's name and focus, the footer's texts, composed text and a text the owner refuses.
#include "OstrelShell/Chrome/quick_add_panel.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_commit_hint.h"

namespace ostrel::shell {
namespace {

using Mode = QuickAddPanel::CaptureMode;

// Wednesday 2024-05-01, 12:00 UTC (the tests run in UTC).
constexpr qint64 kPanelNow = 1'714'564'800'000;

// Plays the panel's owner: it records each submitted text, counts close requests and answers with
// the refusal. An empty refusal accepts the text; a set one is the reason the panel has to show.
// The callbacks capture this, so the owner is declared before the panel and outlives it.
struct Owner {
  QStringList submitted;
  int closes = 0;
  std::optional<QString> refusal;

  // The panel gets a fixed clock, so wording that depends on the date, such as the weekday of a
  // due date, is the same on every run. "Inbox" is the name that the task footer repeats.
  std::unique_ptr<QuickAddPanel> panel(Mode mode) {
    return std::make_unique<QuickAddPanel>(
        mode, QStringLiteral("Inbox"),
        [this](const QString& text) {
          // The text is recorded before the answer is given, so refused texts are in the list as
          // well.
          submitted.append(text);
          return refusal;
        },
        [this] { ++closes; }, nullptr, [] { return kPanelNow; });
  }
};

// Text as an input method hands it over: line breaks included, whatever the mode's Return does.
void compose(QuickAddPanel& panel, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  // sendEvent delivers at once, so the text can be checked as soon as this returns.
  QApplication::sendEvent(panel.field()->editor(), &event);
}

void showActive(QWidget& widget) {
  widget.show();
  widget.activateWindow();
  // The offscreen platform keeps its focus window across a hide: say that this one is active again.
  QApplication::setActiveWindow(&widget);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
}

// In task mode Return alone commits; in note mode it makes a new line, so Ctrl is needed.
QKeyCombination commitKey(Mode mode) {
  return mode == Mode::task ? QKeyCombination(Qt::Key_Return) : QKeyCombination(Qt::ControlModifier, Qt::Key_Return);
}

// Two rules meet here. Text with something other than white space is handed on with its outer
// spaces and line breaks intact, and the panel is emptied. Text of white space only is not handed
// on and stays in the panel. Both close the panel once.
TEST(QuickAddPanel, ACommitHandsOnANonBlankTextAsTypedAndAlwaysCloses) {
  const struct {
    Mode mode;
    QString typed;
    bool submits;
  } cases[] = {
      {Mode::note, "  \n remember the milk \n\n", true},
      {Mode::task, " call Ana\t", true},
      {Mode::note, "", false},
      {Mode::note, " \n\t \n", false},
      {Mode::task, "   ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    Owner owner;
    auto panel = owner.panel(c.mode);
    ASSERT_NO_FATAL_FAILURE(showActive(*panel));
    compose(*panel, c.typed);
    // Checks that the editor took the text unaltered, tab and line breaks included. Otherwise a
    // later mismatch could come from the input and not from the commit.
    ASSERT_EQ(panel->text(), c.typed);
    QTest::keyClick(panel->field()->editor(), commitKey(c.mode).key(), commitKey(c.mode).keyboardModifiers());
    EXPECT_EQ(owner.closes, 1);
    EXPECT_EQ(owner.submitted, c.submits ? QStringList{c.typed} : QStringList{});
    const QString left = c.submits ? QString() : c.typed;
    // The panel and its field each report the text, and both are compared so that clearing one but
    // not the other is noticed.
    EXPECT_EQ(panel->text(), left);
    EXPECT_EQ(panel->field()->text(), left);
  }
}

TEST(QuickAddPanel, EscapeOnlyClosesAndTheTextIsThereAtTheNextShow) {
  for (const Mode mode : {Mode::note, Mode::task}) {
    Owner owner;
    auto panel = owner.panel(mode);
    ASSERT_NO_FATAL_FAILURE(showActive(*panel));
    QTest::keyClicks(panel->field()->editor(), "half a thought");
    QTest::keyClick(panel->field()->editor(), Qt::Key_Escape);
    EXPECT_EQ(owner.closes, 1);
    EXPECT_TRUE(owner.submitted.isEmpty());
    // The owner's close callback only counts, so the test hides the panel itself before showing it
    // again.
    panel->hide();
    ASSERT_NO_FATAL_FAILURE(showActive(*panel));
    EXPECT_EQ(panel->text(), "half a thought");
    EXPECT_EQ(panel->field()->text(), "half a thought");
  }
}

// Submissions and closes are compared with the same number, since each accepted commit does both
// exactly once. With plain Return both stay at 0 and the draft becomes "one\n".
TEST(QuickAddPanel, InNoteModeReturnAddsALineAndEachCtrlReturnOrCtrlEnterCommitsOnce) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int commits;
  } cases[] = {
      {Qt::Key_Return, Qt::NoModifier, 0},
      {Qt::Key_Return, Qt::ControlModifier, 1},
      {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Owner owner;
    auto panel = owner.panel(Mode::note);
    ASSERT_NO_FATAL_FAILURE(showActive(*panel));
    QTest::keyClicks(panel->field()->editor(), "one");
    QTest::keyClick(panel->field()->editor(), c.key, c.modifiers);
    EXPECT_EQ(owner.submitted.size(), c.commits);
    EXPECT_EQ(owner.closes, c.commits);
    if (c.commits == 0) {
      EXPECT_EQ(panel->text(), "one\n");
    }
  }
}

TEST(QuickAddPanel, TheEditorIsNamedAndTakesTheFocusAtEveryShow) {
  for (const auto& [mode, name] : {std::pair{Mode::note, "quick-entry-editor"}, std::pair{Mode::task, "quick-capture-editor"}}) {
    SCOPED_TRACE(name);
    Owner owner;
    auto panel = owner.panel(mode);
    EXPECT_EQ(panel->field()->editor()->objectName(), name);
    for (int show = 1; show <= 3; ++show) {
      ASSERT_NO_FATAL_FAILURE(showActive(*panel));
      // The request is counted as part of the show, so it can be checked at once and must rise by
      // exactly one each time. The focus itself may come later and is waited for.
      EXPECT_EQ(panel->focusRequests(), show);
      EXPECT_TRUE(QTest::qWaitFor([&] { return panel->field()->editor()->hasFocus(); }, 1000));
      // The focus is dropped before hiding, so the next show can't pass on focus left over from
      // this one.
      panel->field()->editor()->clearFocus();
      panel->hide();
    }
  }
}

TEST(QuickAddPanel, TheFooterSaysWhatCommittingDoes) {
  Owner owner;
  auto note = owner.panel(Mode::note);
  EXPECT_EQ(note->commitHint()->keycap()->glyph(), "Ctrl+↵");
  EXPECT_EQ(note->commitHint()->keycap()->glyphColor(), Fairglow::ColorName::accent);
  EXPECT_EQ(note->commitHint()->verb()->text(), "save to today");
  // A note panel has no facet summary at all, so this is null. A task panel has one from the start
  // and keeps it hidden until the text holds facets.
  EXPECT_EQ(note->facetSummary(), nullptr);
  EXPECT_EQ(note->cancelKeycap()->glyph(), "esc");
  EXPECT_EQ(note->cancelLabel()->text(), "cancel");
  EXPECT_EQ(note->width(), 560);

  auto task = owner.panel(Mode::task);
  EXPECT_EQ(task->commitHint()->keycap()->glyph(), "⏎");
  EXPECT_EQ(task->commitHint()->verb()->text(), "file to Inbox");
  ASSERT_NO_FATAL_FAILURE(showActive(*task));
  EXPECT_TRUE(task->facetSummary()->isHidden());
  QTest::keyClicks(task->field()->editor(), "call Ana !today ~90m");
  EXPECT_FALSE(task->facetSummary()->isHidden());
  // The fixed clock stands on a Wednesday, so !today reads "due Wed". The 90 minutes are split
  // into 60 + 30 and shown as 1h30m.
  EXPECT_EQ(task->facetSummary()->text(), "· due Wed · ~1h30m");
}

TEST(QuickAddPanel, ComposedTextIsHandedOnUnchanged) {
  Owner owner;
  auto panel = owner.panel(Mode::note);
  ASSERT_NO_FATAL_FAILURE(showActive(*panel));
  // Text still being composed is sent first, with nothing committed. Only the string committed
  // afterwards may reach the owner, without the earlier reading in front of it.
  QInputMethodEvent preedit(QStringLiteral("にほんご"), {});
  QApplication::sendEvent(panel->field()->editor(), &preedit);
  compose(*panel, QStringLiteral("日本語メモ"));
  QTest::keyClick(panel->field()->editor(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(owner.submitted, QStringList{"日本語メモ"});
}

// A refusal reverses the usual end of a commit: the owner has seen the text, but the panel asks
// for no close, keeps the draft and shows the reason it was given.
TEST(QuickAddPanel, ATextTheOwnerRefusesStaysWithTheReasonAndThePanelOpen) {
  Owner owner;
  owner.refusal = QStringLiteral("Not saved: the folder is gone.");
  auto panel = owner.panel(Mode::note);
  ASSERT_NO_FATAL_FAILURE(showActive(*panel));
  QTest::keyClicks(panel->field()->editor(), "keep me");
  QTest::keyClick(panel->field()->editor(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(owner.submitted, QStringList{"keep me"});
  EXPECT_EQ(owner.closes, 0);
  EXPECT_EQ(panel->text(), "keep me");
  EXPECT_FALSE(panel->refusal()->isHidden());
  EXPECT_EQ(panel->refusal()->text(), "Not saved: the folder is gone.");

  // The same draft is committed again, now with an owner that accepts. This shows that a refusal
  // blocks nothing: the close count goes from 0 to 1, the text is cleared and the old reason
  // disappears.
  owner.refusal.reset();
  QTest::keyClick(panel->field()->editor(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(owner.closes, 1);
  EXPECT_TRUE(panel->text().isEmpty());
  EXPECT_TRUE(panel->refusal()->isHidden());
}

}  // namespace
}  // namespace ostrel::shell
