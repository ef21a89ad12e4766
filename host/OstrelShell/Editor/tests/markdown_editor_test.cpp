/*
 * Drives a MarkdownEditor with simulated keys, input method events, the clipboard and cursor
 * moves, then checks the markdown it writes, where the caret lands and when it restyles. Most
 * tests go through the Editing fixture, where time moves only when the test advances the fake
 * timer. Two views of the text matter throughout: markdown() is the source, while storage() is
 * what the document holds, where a token shown as a pill is a single U+FFFC. Caret positions count
 * in storage, so they shift whenever a pill forms or turns back into text.
 */
#include "OstrelShell/Editor/markdown_editor.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <random>

#include "OstrelShell/Editor/tests/editor_test_support.h"
#include "OstrelShell/Fairglow/fairglow.h"

using namespace std::chrono_literals;

namespace ostrel::shell {
namespace {

// An editor whose settle timer runs on the test's clock, with every value it emits recorded.
struct Editing {
  // The timer reads this through a pointer. Declared before parent, it is destroyed after it, so
  // it outlives the editor and the timer the editor owns.
  std::chrono::milliseconds now{0};
  // A second, non-owning handle: the constructor wraps the same pointer in the unique_ptr it gives
  // the editor, so nothing here may delete it.
  FakeTimer* timer = new FakeTimer(&now);
  QWidget parent;
  // Owned by parent as its child widget, and deleted along with it.
  MarkdownEditor* editor;
  QStringList written;
  int restyles = 0;

  explicit Editing(const QString& text, MarkdownEditorConfig config = {}) {
    editor = new MarkdownEditor(text, config, &parent, std::unique_ptr<SettleTimer>(timer));
    // Connected after construction, so anything emitted while the initial text loads is not
    // recorded: written holds only what later edits or calls cause, and restyles starts at 0.
    QObject::connect(editor, &MarkdownEditor::markdownChanged, [this](const QString& m) { written.append(m); });
    QObject::connect(&editor->highlighter(), &MarkdownHighlighter::restyled, [this] { ++restyles; });
  }
  // Moves the caret to pos, selecting from anchor when it is 0 or more. The first setPosition
  // moves both ends and the second only the caret, so caretAt(4, 0) selects four units with the
  // caret at the right end. Moving the caret can itself make or undo pills, so positions worked
  // out earlier may no longer fit.
  void caretAt(int pos, int anchor = -1) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(anchor < 0 ? pos : anchor);
    cursor.setPosition(pos, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
  }
  // The raw text keeps U+FFFC for a pill and U+2029 between blocks, so a test can tell a pill from
  // its source text.
  QString storage() const { return editor->document()->toRawText(); }
};

// The setup in which tokens such as ~1h turn into pills; with the default config the document
// keeps them as text.
MarkdownEditorConfig taskCapture() {
  MarkdownEditorConfig config;
  config.taskCapture = true;
  config.compact = true;
  return config;
}

TEST(MarkdownEditorTest, TypingWritesEveryKeyAndRestylesOnlyAfterTheDelay) {
  Editing e(u""_qs);
  const int loaded = e.restyles;
  QTest::keyClicks(e.editor, u"# T"_qs);
  EXPECT_EQ(e.written, (QStringList{u"#"_qs, u"# "_qs, u"# T"_qs}));
  // The three keys are written at once, but T at position 2 does not yet have the 28 pixel heading
  // size: the styling waits for the timer.
  EXPECT_NE(formatAt(*e.editor->document(), 2).font().pixelSize(), 28);
  e.timer->advance(149ms);
  EXPECT_EQ(e.restyles, loaded);
  e.timer->advance(1ms);
  EXPECT_EQ(e.restyles, loaded + 1);
  EXPECT_EQ(formatAt(*e.editor->document(), 2).font().pixelSize(), 28);
}

TEST(MarkdownEditorTest, TwoChanges100msApartGiveOneRestyle) {
  Editing e(u""_qs);
  const int loaded = e.restyles;
  QTest::keyClick(e.editor, Qt::Key_A);
  e.timer->advance(100ms);
  QTest::keyClick(e.editor, Qt::Key_B);
  // The clock is at 200 ms, but only 100 ms have passed since B, which restarted the delay. The
  // restyle is due at 250 ms, and the last advance shows that the first key left no second one
  // behind.
  e.timer->advance(100ms);
  EXPECT_EQ(e.restyles, loaded);
  e.timer->advance(50ms);
  EXPECT_EQ(e.restyles, loaded + 1);
  e.timer->advance(1000ms);
  EXPECT_EQ(e.restyles, loaded + 1);
}

TEST(MarkdownEditorTest, InsetsCentreTheReadingColumn) {
  // In the first row the leftover 1000 - 736 = 264 is split into 132 a side, and the 24 margin
  // comes on top: 156. When the column is as wide as the view or wider, as with 736 in 500, just
  // the 24 remains. Compact keeps 8 and 6 even with room to spare.
  const struct {
    int width;
    bool compact;
    double readingWidth;
    QMarginsF want;
  } cases[] = {
      {1000, false, 736, {156, 32, 156, 32}},
      {500, false, 736, {24, 32, 24, 32}},
      {800, false, 900, {24, 32, 24, 32}},
      {1000, true, 736, {8, 6, 8, 6}},
  };
  for (const auto& c : cases) {
    MarkdownEditorConfig config;
    config.compact = c.compact;
    config.readingWidth = c.readingWidth;
    MarkdownEditor editor(u"text"_qs, config);
    editor.resize(c.width, 300);
    editor.show();
    // Delivers the events that resizing and showing have posted, so that the inset is read after
    // the editor has handled them.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(editor.sheetInset(), c.want) << c.width;
  }
}

// Records the keys that reach it, i.e. the ones the editor left alone.
class KeyRecorder : public QWidget {
 public:
  QList<QKeyCombination> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Qt hands a key event that a child ignores to its parent, which is how it gets here. Keys
    // other than Return and Enter are left out, since QTest also presses a modifier such as Ctrl
    // as a key of its own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) keys.append(event->keyCombination());
  }
};

TEST(MarkdownEditorTest, ReturnCommitsWhenAskedAndCtrlReturnIsNeverTaken) {
  // Without a commit handler Return and Shift+Return break the line; with one they commit and
  // leave the text alone. Ctrl+Return does neither in both setups and goes on to the window.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool onCommit;
    int commits;
    const char* text;
    bool passedOn;
  } cases[] = {
      {Qt::Key_Return, Qt::NoModifier, true, 1, "ab", false},
      {Qt::Key_Enter, Qt::KeypadModifier, true, 1, "ab", false},
      {Qt::Key_Return, Qt::ShiftModifier, true, 1, "ab", false},
      {Qt::Key_Return, Qt::ControlModifier, true, 0, "ab", true},
      {Qt::Key_Return, Qt::NoModifier, false, 0, "a\nb", false},
      {Qt::Key_Return, Qt::ShiftModifier, false, 0, "a\nb", false},
      {Qt::Key_Return, Qt::ControlModifier, false, 0, "ab", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.key) << " " << int(c.modifiers) << " " << c.onCommit);
    KeyRecorder window;
    MarkdownEditor* editor = new MarkdownEditor(u"ab"_qs, {}, &window);
    int commits = 0;
    if (c.onCommit) editor->setOnCommit([&] { ++commits; });
    QTextCursor cursor = editor->textCursor();
    // With the caret between the letters, a line break gives "a\nb", which cannot be confused with
    // the untouched "ab".
    cursor.setPosition(1);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, c.key, c.modifiers);
    EXPECT_EQ(commits, c.commits);
    EXPECT_EQ(editor->markdown(), QString::fromUtf8(c.text));
    EXPECT_EQ(!window.keys.isEmpty(), c.passedOn);
  }
}

TEST(MarkdownEditorTest, TheEchoOfItsOwnWriteKeepsCaretAndUndo) {
  Editing e(u"hello world"_qs);
  e.caretAt(5);
  QTest::keyClick(e.editor, Qt::Key_Comma);
  ASSERT_EQ(e.written.last(), u"hello, world"_qs);
  // A bound value comes back like this after each write. Treating it as a change would reload the
  // text and clear undo, so the caret must stay at 6, just after the typed comma, with the undo
  // step still there.
  e.editor->setMarkdown(e.written.last());
  EXPECT_EQ(e.editor->textCursor().position(), 6);
  EXPECT_TRUE(e.editor->document()->isUndoAvailable());

  // An outside change reloads: caret at min(new length, old caret), undo cleared, nothing written.
  e.editor->setMarkdown(u"bye"_qs);
  EXPECT_EQ(e.editor->markdown(), u"bye"_qs);
  EXPECT_EQ(e.editor->textCursor().position(), 3);
  EXPECT_FALSE(e.editor->document()->isUndoAvailable());
  EXPECT_EQ(e.written.size(), 1);
}

TEST(MarkdownEditorTest, AnOutsideValueEqualToWhatItShowsChangesNothing) {
  Editing e(u"a !today b\uFFFC"_qs, taskCapture());  // shows "a !today b": a pill, no stray U+FFFC
  // The source now differs from the string passed in and also from storage, which holds a pill.
  // The comparison in setMarkdown must therefore be made against the source, or this equal value
  // would cause a reload.
  ASSERT_EQ(e.editor->markdown(), u"a !today b"_qs);
  int changes = 0;
  // contentsChange also reports a replacement by identical text, so a needless reload would show
  // here even though the text looked the same afterwards.
  QObject::connect(e.editor->document(), &QTextDocument::contentsChange, [&](int, int, int) { ++changes; });
  e.editor->setMarkdown(u"a !today b"_qs);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(e.written.isEmpty());
}

TEST(MarkdownEditorTest, ACompositionIsWrittenOnlyOnceCommitted) {
  Editing e(u""_qs);
  // Preedit text is shown at the caret but is not part of the document. The second event replaces
  // the first, so "k" must never turn up in a written value.
  QInputMethodEvent compose(u"k"_qs, {});
  QApplication::sendEvent(e.editor, &compose);
  QInputMethodEvent more(u"\u304B"_qs, {});
  QApplication::sendEvent(e.editor, &more);
  EXPECT_TRUE(e.written.isEmpty());
  // An idle timer also means that no restyle can fall in the middle of the composition.
  EXPECT_FALSE(e.timer->isActive());
  QInputMethodEvent commit;
  commit.setCommitString(u"\u304B"_qs);
  QApplication::sendEvent(e.editor, &commit);
  EXPECT_EQ(e.written, QStringList{u"\u304B"_qs});
  EXPECT_TRUE(e.timer->isActive());
}

TEST(MarkdownEditorTest, TheTokenAtTheCaretStaysTextAndOthersBecomePills) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  Editing e(u""_qs, taskCapture());
  QTest::keyClicks(e.editor, u"buy !tomorrow"_qs);
  // The caret at 13 touches the token's end, so the token stays editable text.
  EXPECT_EQ(e.storage(), u"buy !tomorrow"_qs);
  e.caretAt(0);
  EXPECT_EQ(e.storage(), u"buy \uFFFC"_qs);
  EXPECT_EQ(e.editor->markdown(), u"buy !tomorrow"_qs);
  EXPECT_EQ(e.written.last(), u"buy !tomorrow"_qs);
  // Storage is now "buy " plus one unit, so 5 is the end of the pill. Once expanded, the token's 9
  // units follow the first 4, and the caret must move to 13 to stay after it.
  e.caretAt(5);  // at the pill's end: back to text, caret after the token
  EXPECT_EQ(e.storage(), u"buy !tomorrow"_qs);
  EXPECT_EQ(e.editor->textCursor().position(), 13);
}

TEST(MarkdownEditorTest, OnlyTokensInBodyTextBecomePills) {
  // Each row after the first pairs a token that must stay text with a later one that must become a
  // pill, so skipping one does not stop the search. Code, link text, bold, headings and fenced
  // blocks keep their tokens as text, and so does a token directly touching a code span.
  const struct {
    QString text, shown;
  } cases[] = {
      {u"a ~1h b ~2h"_qs, u"a \uFFFC b \uFFFC"_qs},
      {u"a `~1h` ~2h"_qs, u"a `~1h` \uFFFC"_qs},
      {u"a ~1h`x` ~2h"_qs, u"a ~1h`x` \uFFFC"_qs},
      {u"a [~1h](u) ~2h"_qs, u"a [~1h](u) \uFFFC"_qs},
      {u"a **~1h** ~2h"_qs, u"a **~1h** \uFFFC"_qs},
      // The document stores its block breaks as U+2029.
      {u"# ~1h\na ~2h\n```\n~3h\n```\nb ~4h"_qs, u"# ~1h\u2029a \uFFFC\u2029```\u2029~3h\u2029```\u2029b \uFFFC"_qs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Editing e(c.text, taskCapture());  // the caret at 0 holds no token back
    EXPECT_EQ(e.storage(), c.shown);
    EXPECT_EQ(e.editor->markdown(), c.text);
  }
}

TEST(MarkdownEditorTest, AKeystrokeInTaskCaptureRestylesOnce) {
  Editing e(u"a ~1h "_qs, taskCapture());
  // characterCount includes the closing block separator, so one less is the last caret position.
  e.caretAt(e.editor->document()->characterCount() - 1);
  // Read after caretAt, whose own move may restyle, so only the keystroke is counted.
  const int before = e.restyles;
  QTest::keyClick(e.editor, Qt::Key_B);  // its caret move restyles at once
  EXPECT_EQ(e.restyles, before + 1);
  e.timer->advance(200ms);  // and the settle finds nothing left to do
  EXPECT_EQ(e.restyles, before + 1);
  EXPECT_EQ(e.storage(), u"a \uFFFC b"_qs);
}

// Typed or inserted, next to a pill or among them: one restyle, and the settle has nothing left.
TEST(MarkdownEditorTest, EveryKindOfKeystrokeInTaskCaptureRestylesOnce) {
  const struct {
    const char* name;
    QString text;
    // Counted in storage: in "a ~1h b ~2h c" each pill is one unit, so 8 lies just before c, clear
    // of the second pill at 6. A value of -1 stands for the end of the text.
    int caret;
    bool insert;
  } cases[] = {
      {"typed at the end", u"a ~1h #work !tomorrow "_qs, -1, false},
      {"inserted at the end", u"a ~1h #work !tomorrow "_qs, -1, true},
      {"inserted between pills", u"a ~1h b ~2h c\n- [ ] x !today *high\n"_qs, 8, true},
      {"typed between pills", u"a ~1h b ~2h c\n- [ ] x !today *high\n"_qs, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editing e(c.text, taskCapture());
    e.caretAt(c.caret < 0 ? e.editor->document()->characterCount() - 1 : c.caret);
    const int before = e.restyles;
    // insertPlainText changes the document without a key event, so the single restyle must not
    // depend on the key handler.
    if (c.insert) e.editor->insertPlainText(u"q"_qs);
    else QTest::keyClick(e.editor, Qt::Key_Q);
    EXPECT_EQ(e.restyles, before + 1);
    e.timer->advance(200ms);
    EXPECT_EQ(e.restyles, before + 1);
  }
}

TEST(MarkdownEditorTest, ARestyleKeepsTheSelectionAndAddsNoUndoStep) {
  Editing e(u""_qs, taskCapture());
  QTest::keyClicks(e.editor, u"x ~1h y"_qs);  // the pill appears once the caret leaves the token
  ASSERT_EQ(e.storage(), u"x \uFFFC y"_qs);
  // Storage is "x ", the pill, " y", so 4 lies just before y. The pill's one unit becomes the
  // three of ~1h, which moves the caret from 4 to 6 while the anchor at 0 stays.
  e.caretAt(4, 0);  // selecting the pill turns it back into text; the selection stays on the source
  EXPECT_EQ(e.storage(), u"x ~1h y"_qs);
  EXPECT_EQ(e.editor->textCursor().anchor(), 0);
  EXPECT_EQ(e.editor->textCursor().position(), 6);
  e.timer->advance(200ms);
  EXPECT_EQ(e.editor->textCursor().position(), 6);
  // Undo and redo pass over the pill's steps: each press changes the source.
  QTest::keyClick(e.editor, Qt::Key_Z, Qt::ControlModifier);
  // The first undo removes y and the second the rest of the typing. A step that only swapped a
  // token and its pill would leave markdown() unchanged and look like a dead key press.
  EXPECT_EQ(e.editor->markdown(), u"x ~1h "_qs);
  QTest::keyClick(e.editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.editor->markdown(), u""_qs);
  EXPECT_EQ(e.written.last(), u""_qs);
  QTest::keyClick(e.editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(e.editor->markdown(), u"x ~1h "_qs);
  EXPECT_EQ(e.written.last(), u"x ~1h "_qs);
}

TEST(MarkdownEditorTest, CopiesCarryTheRawSourceAndPillsArePainted) {
  Editing e(u"a ~1h b c"_qs, taskCapture());
  e.caretAt(5);  // storage "a \uFFFC b c": after "b"
  ASSERT_EQ(e.storage(), u"a \uFFFC b c"_qs);
  // Units 4 to 5 are "b" in storage, but "h" in the source "a ~1h b c". Copying must therefore map
  // the selection and not cut the source at the same offsets.
  e.caretAt(5, 4);
  e.editor->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"b"_qs);
  // Qt's layout draws an inline object only when a handler is registered for its type; without one
  // the pill would take up no space and stay invisible.
  EXPECT_NE(e.editor->document()->documentLayout()->handlerForObject(facetPillObjectType), nullptr);
}

TEST(MarkdownEditorTest, InsertPutsTheCaretCursorBackFromTheEnd) {
  Editing e(u""_qs);
  // The second argument counts back from the end of the inserted text: 2 - 1 leaves the caret
  // between the brackets.
  e.editor->insert(u"()"_qs, 1);
  EXPECT_EQ(e.written.last(), u"()"_qs);
  EXPECT_EQ(e.editor->textCursor().position(), 1);
  // The caret stands at 2 after x, and going back 99 stops at the start of the text instead of
  // turning negative.
  e.editor->insert(u"x"_qs, 99);
  EXPECT_EQ(e.editor->markdown(), u"(x)"_qs);
  EXPECT_EQ(e.editor->textCursor().position(), 0);
}

TEST(MarkdownEditorTest, RandomEditsWithPillsNeverWriteAReplacementCharacter) {
  // The mix covers plain text, tokens, a token inside code, a line break, a surrogate pair and a
  // bare U+FFFC, which must be dropped since storage uses that character for pills.
  const QString pieces[] = {u"a"_qs, u" "_qs, u"!today"_qs, u"~30m"_qs, u"*high"_qs, u"\n"_qs,
                            u"#tag"_qs, u"`~1h`"_qs, u"\uFFFC"_qs, u"😀"_qs, u">fri "_qs};
  // A fixed seed repeats the same run, so the step number in a failure can be found again.
  std::mt19937 random(17);
  Editing e(u"start !tomorrow ~2h end"_qs, taskCapture());
  for (int step = 0; step < 400; ++step) {
    // Measured anew at each step, because making or expanding a pill changes the storage length
    // even when the source stays the same.
    const int length = e.editor->document()->characterCount() - 1;
    switch (random() % 6) {
      case 0:
      case 1: e.editor->insertPlainText(pieces[random() % std::size(pieces)]); break;
      // The added 1 lets either end reach the last position and keeps the modulus above zero for
      // an empty text. Either end may come first, so selections run both ways.
      case 2: e.caretAt(int(random() % (length + 1)), int(random() % (length + 1))); break;
      case 3: QTest::keyClick(e.editor, random() % 2 ? Qt::Key_Backspace : Qt::Key_Delete); break;
      case 4: {
        const bool redo = random() % 2;
        QTest::keyClick(e.editor, Qt::Key_Z, redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        break;
      }
      case 5: e.timer->advance(200ms); break;
    }
    const QString shown = e.editor->markdown();
    ASSERT_FALSE(shown.contains(QChar::ObjectReplacementCharacter)) << step;
    // Nothing is written before the first edit. From then on the last written value must match the
    // source, also after steps that only move the caret or let the timer fire.
    if (!e.written.isEmpty()) {
      ASSERT_EQ(e.written.last(), shown) << step;
    }
  }
  // One step can write more than once, and the check inside the loop sees only the last value, so
  // the earlier ones are checked here.
  for (const auto& value : e.written) ASSERT_FALSE(value.contains(QChar::ObjectReplacementCharacter));
}

// Return twice makes a blank line: Qt's own Return in an empty line with a line height inserts nothing.
TEST(MarkdownEditorTest, TwoReturnsMakeABlankLine) {
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    Editing e(u"one"_qs);
    e.caretAt(3);
    // Lets the restyle run first, so the next Return meets lines that already have their line
    // height. The same wait follows each Return, which covers the empty line too.
    e.timer->advance(150ms);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::keyClick(e.editor, Qt::Key_Return, modifiers);
    e.timer->advance(150ms);
    QTest::keyClick(e.editor, Qt::Key_Return, modifiers);
    e.timer->advance(150ms);
    QTest::keyClicks(e.editor, u"two"_qs);
    EXPECT_EQ(e.written.back(), u"one\n\ntwo"_qs);
  }
}

// The application's palette is the scheme: a new one reaches the text, both ways.
// Qt lays a word longer than its line out in time that grows with the square of its length: a text
// holding a run longer than any line wraps anywhere, however the run came in; words keep theirs.
TEST(MarkdownEditorTest, ATextHoldingARunLongerThanAnyLineWrapsAnywhere) {
  constexpr auto words = QTextOption::WrapAtWordBoundaryOrAnywhere;
  constexpr auto anywhere = QTextOption::WrapAnywhere;
  // Exactly at the limit, so it still wraps at words; run is one unit past it and does not. A tab
  // ends a run, but a no-break space joins its neighbours: each half in the last row fits the
  // limit alone, and the two together exceed it.
  const QString longest(MarkdownEditor::kLongestWord, u'x');
  const QString run = longest + u'y';
  const struct {
    const char* name;
    QString text;
    QTextOption::WrapMode wrap;
  } cases[] = {
      {"words and lines", u"a few words\nand lines"_qs, words},
      {"the longest word", u"a "_qs + longest + u"\tb"_qs, words},
      {"a longer run", u"a "_qs + run + u" b"_qs, anywhere},
      {"a run at the end", u"a\n"_qs + run, anywhere},
      {"words joined by no-break spaces", longest.left(500) + u"\u00a0"_qs + longest.left(500), anywhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editing shown(c.text);
    EXPECT_EQ(shown.editor->wordWrapMode(), c.wrap);
    Editing replaced(u"before"_qs);
    // The same text is checked through the constructor and through setMarkdown, since both load
    // text and both have to choose the wrap mode.
    replaced.editor->setMarkdown(c.text);
    EXPECT_EQ(replaced.editor->wordWrapMode(), c.wrap);
    // Compared inside EXPECT_TRUE, so a failure does not print the very long text.
    EXPECT_TRUE(replaced.editor->markdown() == c.text);
  }
}

TEST(MarkdownEditorTest, APastedOrTypedRunWrapsAnywhereUntilAnOutsideChangeReplacesIt) {
  Editing e(u"a "_qs);
  e.caretAt(2);
  QGuiApplication::clipboard()->setText(QString(MarkdownEditor::kLongestWord + 1, u'x'));
  e.editor->paste();
  EXPECT_EQ(e.editor->wordWrapMode(), QTextOption::WrapAnywhere);
  // The two units of "a " plus the pasted run, one over the limit, make three more than the limit.
  EXPECT_EQ(e.written.last().size(), MarkdownEditor::kLongestWord + 3);
  // Erased, the run could come back through undo: the wrap stays.
  e.editor->selectAll();
  QTest::keyClick(e.editor, Qt::Key_Delete);
  EXPECT_EQ(e.written.last(), u""_qs);
  EXPECT_EQ(e.editor->wordWrapMode(), QTextOption::WrapAnywhere);
  // A reload clears the undo history, so the run can no longer return and wrapping at words is
  // possible again.
  e.editor->setMarkdown(u"new words"_qs);
  EXPECT_EQ(e.editor->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

  // Typed up to one past the longest word.
  e.editor->setMarkdown(QString(MarkdownEditor::kLongestWord, u'x'));
  e.editor->moveCursor(QTextCursor::End);
  QTest::keyClick(e.editor, Qt::Key_Y);
  EXPECT_EQ(e.editor->wordWrapMode(), QTextOption::WrapAnywhere);
}

// Qt shapes a line afresh for every caret it draws unless the line keeps its layout: a long line
// keeps it, however it came in, and a short one does not.
TEST(MarkdownEditorTest, ALongLineKeepsItsLayout) {
  const QString longest(MarkdownEditor::kShortestCachedLine - 1, u'x');  // not cached
  const QString longer = longest + u'y';
  // Collects one flag for each block in document order, so the lists below read line by line.
  const auto kept = [](const MarkdownEditor& editor) {
    QList<bool> kept;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
      kept.append(block.layout()->cacheEnabled());
    }
    return kept;
  };
  Editing shown(u"short\n"_qs + longest + u'\n' + longer);
  EXPECT_EQ(kept(*shown.editor), (QList<bool>{false, false, true}));

  Editing replaced(u"short"_qs);
  replaced.editor->setMarkdown(longer + u"\nshort"_qs);
  EXPECT_EQ(kept(*replaced.editor), (QList<bool>{true, false}));

  Editing pasted(u"short\n"_qs);
  // Position 6 is the empty second line, after "short" and its break, so just that line grows long
  // and the first must stay uncached.
  pasted.caretAt(6);
  QGuiApplication::clipboard()->setText(longer);
  pasted.editor->paste();
  EXPECT_EQ(kept(*pasted.editor), (QList<bool>{false, true}));

  Editing typed(longest);
  typed.editor->moveCursor(QTextCursor::End);
  QTest::keyClick(typed.editor, Qt::Key_Y);
  EXPECT_EQ(kept(*typed.editor), (QList<bool>{true}));
}

// A scroll bar that shows after the first layout narrows the text, which is laid out again: a text
// too long for any view is laid out once, with its bar; a short one that replaces it shows none.
TEST(MarkdownEditorTest, ATextTooLongForAnyViewIsLaidOutOnceWithItsScrollBar) {
  // One unit past the limit, the shortest text for which the scroll bar has to be in place before
  // the first layout.
  const QString text(MarkdownEditor::kLongestUnscrolled + 1, u'x');
  MarkdownEditorConfig config;
  config.compact = true;
  QWidget window;
  auto* editor = new MarkdownEditor(text, config, &window);
  editor->setGeometry(0, 0, 400, 160);
  QList<QSizeF> sizes;
  // Connected while the window is still hidden. A second layout at the narrower width would wrap
  // the text into more lines and report another size, so one entry means one layout.
  QObject::connect(editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                   [&sizes](const QSizeF& size) { sizes.append(size); });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(sizes.size(), 1);
  EXPECT_TRUE(editor->verticalScrollBar()->isVisible());

  editor->setMarkdown(u"short"_qs);
  // Gives the editor's posted events a chance to run before the bar's visibility is read.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
}

TEST(MarkdownEditorTest, TheTextTakesTheSchemeOfANewApplicationPalette) {
  Editing e(u"plain #tag"_qs);
  // The palette belongs to the whole process, so it is put back at the end. The loop uses EXPECT,
  // which carries on after a failure, so the restore is still reached.
  const QPalette system = QApplication::palette();
  // Light comes second so that the way back from dark is tested too.
  for (Fairglow::Scheme scheme : {Fairglow::Scheme::dark, Fairglow::Scheme::light}) {
    QApplication::setPalette(Fairglow::palette(scheme));
    QCoreApplication::processEvents();  // widgets hear of it through posted events
    const QColor fg = Fairglow::color(Fairglow::ColorName::fg, scheme);
    EXPECT_EQ(e.editor->palette().color(QPalette::Text), fg);
    EXPECT_EQ(formatAt(*e.editor->document(), 0).foreground().color(), fg);
    // In "plain #tag" the hash is at 6, so 7 lies inside the tag, which has to follow the scheme
    // with a colour of its own.
    EXPECT_EQ(formatAt(*e.editor->document(), 7).foreground().color(),
              Fairglow::color(Fairglow::ColorName::hashtagFg, scheme));
  }
  QApplication::setPalette(system);
}

}  // namespace
}  // namespace ostrel::shell
