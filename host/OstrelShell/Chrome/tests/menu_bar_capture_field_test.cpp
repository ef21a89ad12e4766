// The tray popover's capture field in both modes: what each mode shows, which keys commit, the
// placeholder on zero characters, a draft the field never changes, the note's height, the focus
// at every show and the frame that follows it.
#include "OstrelShell/Chrome/menu_bar_capture_field.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "OstrelShell/Chrome/keycap.h"

namespace ostrel::shell {
namespace {

using Mode = MenuBarCaptureField::CaptureMode;

// Puts the field in a window with a second line edit and counts commits. The callback holds a
// pointer to the host, so the host has to stay where it is while the field lives. Members are
// destroyed in reverse order, so commits outlives the window and the field inside it.
struct FieldHost {
  int commits = 0;
  QWidget window;
  MenuBarCaptureField* field;
  QLineEdit* elsewhere;  // somewhere else for the focus to go

  explicit FieldHost(Mode mode) {
    // A layout built with the window as its parent installs itself there. Field and line edit are
    // children of the window too, so the window deletes them and the raw pointers own nothing.
    auto* column = new QVBoxLayout(&window);
    field = new MenuBarCaptureField(mode, [this] { ++commits; }, &window);
    elsewhere = new QLineEdit(&window);
    column->addWidget(field);
    column->addWidget(elsewhere);
    window.resize(320, 200);
  }

  // Shows the window active; call through ASSERT_NO_FATAL_FAILURE.
  void showActive() {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // A failed ASSERT leaves only this function. Without the wrapper at the call, the test would
    // go on with an inactive window and fail later on focus or keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

// The placeholder text is expected twice, on its label and as the editor's accessible name, so
// changing one without the other fails. The cast to QLineEdit tells the one-line editor from the
// note's.
TEST(MenuBarCaptureField, EachModeHasItsGlyphPlaceholderKeycapAndEditor) {
  const struct {
    Mode mode;
    QString glyph, placeholder, keycap;
    bool italic, oneLine;
  } cases[] = {
      {Mode::task, "⊕", "Capture a task…", "⏎", false, true},
      {Mode::note, "✎", "Write between the things that matter…", "Ctrl+↵", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placeholder.toStdString());
    FieldHost host(c.mode);
    EXPECT_EQ(host.field->glyph()->text(), c.glyph);
    EXPECT_EQ(host.field->placeholder()->text(), c.placeholder);
    EXPECT_EQ(host.field->placeholder()->font().italic(), c.italic);
    EXPECT_EQ(host.field->editor()->accessibleName(), c.placeholder);
    EXPECT_EQ(host.field->keycap()->glyph(), c.keycap);
    EXPECT_EQ(qobject_cast<QLineEdit*>(host.field->editor()) != nullptr, c.oneLine);
  }
}

// The draft has a space at each end, so a commit that trimmed it would show in the text left
// behind. In note mode a plain Return is an edit: no commits, and " a task " becomes " a task \n".
// Enter on the keypad carries KeypadModifier besides Ctrl and still has to commit.
TEST(MenuBarCaptureField, OnlyTheModesCommitKeyCommitsOnceAndTheDraftStaysAsTyped) {
  const struct {
    Mode mode;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int commits;
    QString left;
  } cases[] = {
      {Mode::task, Qt::Key_Return, Qt::NoModifier, 1, " a task "},
      {Mode::note, Qt::Key_Return, Qt::NoModifier, 0, " a task \n"},
      {Mode::note, Qt::Key_Return, Qt::ControlModifier, 1, " a task "},
      {Mode::note, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, 1, " a task "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " key " << c.key << " mods " << c.modifiers);
    FieldHost host(c.mode);
    ASSERT_NO_FATAL_FAILURE(host.showActive());
    QTest::keyClicks(host.field->editor(), " a task ");
    QTest::keyClick(host.field->editor(), c.key, c.modifiers);
    EXPECT_EQ(host.commits, c.commits);
    EXPECT_EQ(host.field->text(), c.left);
  }
}

TEST(MenuBarCaptureField, ThePlaceholderShowsExactlyWhileTheDraftHasNoCharacter) {
  for (const Mode mode : {Mode::task, Mode::note}) {
    FieldHost host(mode);
    ASSERT_NO_FATAL_FAILURE(host.showActive());
    // The drafts alternate so that the placeholder is checked going away and coming back. Three
    // spaces count as characters and hide it, so the rule is about length and not about blank
    // text.
    const struct {
      QString draft;
      bool shown;
    } steps[] = {{"", true}, {"x", false}, {"", true}, {"   ", false}, {"", true}};
    for (const auto& step : steps) {
      SCOPED_TRACE(testing::Message() << int(mode) << " '" << step.draft.toStdString() << "'");
      host.field->setText(step.draft);
      EXPECT_EQ(host.field->placeholder()->isVisible(), step.shown);
    }
    // The steps above go through setText; this one types, starting from the empty draft the last
    // step left, so both ways of changing the text are covered.
    QTest::keyClick(host.field->editor(), Qt::Key_Space);
    EXPECT_FALSE(host.field->placeholder()->isVisible());
  }
}

// The heights have to rise strictly for one, two and three lines. The fourth draft has five lines
// and must give the height of three.
TEST(MenuBarCaptureField, ANoteGrowsFromOneToThreeLinesAndScrollsBeyond) {
  FieldHost host(Mode::note);
  ASSERT_NO_FATAL_FAILURE(host.showActive());
  const QStringList drafts = {"one", "one\ntwo", "one\ntwo\nthree", "one\ntwo\nthree\nfour\nfive"};
  QList<int> heights;
  for (const QString& draft : drafts) {
    host.field->setText(draft);
    // The new height reaches the editor through the layout, which works on posted events, so they
    // run before the height is read.
    QApplication::processEvents();
    heights.append(host.field->editor()->height());
  }
  EXPECT_LT(heights[0], heights[1]);
  EXPECT_LT(heights[1], heights[2]);
  EXPECT_EQ(heights[3], heights[2]);
  auto* note = static_cast<QPlainTextEdit*>(host.field->editor());
  EXPECT_GT(note->verticalScrollBar()->maximum(), 0);  // the rest scrolls inside
  // The key cap stands at the bottom of the row, level with the last line.
  EXPECT_NEAR(host.field->keycap()->geometry().bottom(), note->geometry().bottom(), 3);
}

// The frame is a plain function of the focus flag, so both its values are compared without a
// window. The loop then checks the real focus in each mode.
TEST(MenuBarCaptureField, TakesTheFocusAtEveryShowAndItsFrameFollowsTheFocus) {
  using Fairglow::ColorName;
  EXPECT_EQ(MenuBarCaptureField::frame(false), (MenuBarCaptureField::Frame{ColorName::border, 1, std::nullopt}));
  EXPECT_EQ(MenuBarCaptureField::frame(true), (MenuBarCaptureField::Frame{ColorName::accent, 1.5, ColorName::accentSoft}));
  for (const Mode mode : {Mode::task, Mode::note}) {
    FieldHost host(mode);
    // Two shows are needed because the first could pass on initial focus alone. The focus goes to
    // the other line edit before the window hides, so the second show has to bring it back.
    for (int show = 1; show <= 2; ++show) {
      SCOPED_TRACE(testing::Message() << int(mode) << " show " << show);
      ASSERT_NO_FATAL_FAILURE(host.showActive());
      // The focus may arrive only after the window is active, so the check polls for up to a
      // second.
      EXPECT_TRUE(QTest::qWaitFor([&] { return host.field->editor()->hasFocus(); }, 1000));
      EXPECT_TRUE(host.field->focused());
      host.elsewhere->setFocus();
      EXPECT_FALSE(host.field->focused());
      host.window.hide();
    }
  }
}

}  // namespace
}  // namespace ostrel::shell
