/*
 * Drives the floating toolbar, the link popover and the code block chrome around a live editor,
 * mostly through clicks and keys, and reads the results back from the markdown, the clipboard and
 * the widgets. A selection has to rest before the toolbar shows, so tests select, pass 100 ms and
 * then click. That time is the fixture's own clock; the "Copied" label's timer runs in the real
 * event loop instead. The view and the position function are also tested alone, without an editor.
 */
#include "OstrelShell/Editor/projection_chrome.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "OstrelShell/Editor/tests/projection_editor_support.h"

namespace ostrel::shell {
namespace {

using Mode = ProjectionEditorMode;
using namespace std::chrono_literals;

// An editor with its chrome, focused in an active window.
struct ChromeFixture : ProjectionFixture {
  // The base is built first, so the editor exists when the chrome is attached to it. The fixture
  // holds the chrome as a plain pointer and does not delete it.
  explicit ChromeFixture(const QString& markdown, Mode mode = Mode::visual)
      : ProjectionFixture(markdown, mode), chrome(new ProjectionChrome(*editor)) {
    // A widget gets keyboard focus only in the active window, and several tests compare
    // focusWidget() with the editor.
    QApplication::setActiveWindow(editor.get());
    editor->setFocus();
    settle();
  }
  ProjectionChrome* chrome;
};

TEST(FloatingToolbar, ClickDispatchesItsCommandAndTheEditorKeepsFocus) {
  ChromeFixture f(u"plain words here"_qs);
  f.select(0, 5);
  EXPECT_FALSE(f.chrome->toolbar()->isVisible());  // only after the selection rests
  f.pass(100ms);
  ASSERT_TRUE(f.chrome->toolbar()->isVisible());
  QTest::mouseClick(f.chrome->toolbar()->button(u"Bold"_qs), Qt::LeftButton);
  // Read without a turn in between: the command has to reach the markdown during the click itself.
  EXPECT_EQ(f.editor->markdown(), u"**plain** words here"_qs);
  EXPECT_EQ(QApplication::focusWidget(), f.editor.get());
  f.select(3, 3);
  EXPECT_FALSE(f.chrome->toolbar()->isVisible());  // a caret hides it
}

// Uses the bar on its own and feeds it made-up contexts, so no selection or timer is involved.
TEST(FloatingToolbar, StructuralItemsFollowTheContext) {
  FloatingToolbarView bar;
  editor::SelectionContext fence;
  fence.inCodeFence = true;
  bar.setContext(fence);
  for (const char* help : {"Heading level", "Bullet list", "Ordered list", "Task list", "Block quote"})
    EXPECT_FALSE(bar.button(QString::fromUtf8(help))->isEnabled()) << help;
  EXPECT_TRUE(bar.button(u"Code fence"_qs)->isEnabled());
  editor::SelectionContext heading;
  heading.headingLevel = 3;
  bar.setContext(heading);
  const auto items = bar.button(u"Heading level"_qs)->menu()->actions();
  ASSERT_EQ(items.size(), 6);
  // Item i stands for level i + 1, so level 3 checks index 2 and leaves the other five unchecked.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(items[i]->isChecked(), i == 2);
  EXPECT_EQ(items[2]->text(), u"Heading 3"_qs);
  for (QToolButton* button : bar.findChildren<QToolButton*>()) {
    // A button that accepted focus would take it from the editor on a click, which the click test
    // above rules out.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->toolTip().contains(u'('));  // no shortcut is bound, none is named
  }
}

TEST(FloatingToolbar, FirstVisibleLineGoesBelowAndEdgesStayFourInside) {
  ChromeFixture f(u"first line words\n\nsecond\n\nthird\n\nfourth line here"_qs);
  f.select(0, 5);
  f.pass(100ms);
  ASSERT_TRUE(f.chrome->toolbar()->isVisible());
  // Nothing fits above the first line, so the bar goes under it; the last paragraph has room and
  // gets the bar above.
  const QRect first = f.chrome->rangeRect(0, 5);
  EXPECT_GE(f.chrome->toolbar()->y(), first.bottom());
  const qsizetype last = f.storage().indexOf(u"fourth");
  f.select(last, last + 6);
  f.pass(100ms);
  EXPECT_LT(f.chrome->toolbar()->geometry().bottom(), f.chrome->rangeRect(last, last + 6).top());

  struct Case {
    QRect selection;
    int x, y;
  };
  const QSize bar(300, 26);
  // The bar is centred on the selection, kept 4 from the sides and 6 away vertically. At x 590 the
  // centre gives 595 - 150 = 445, held to 600 - 300 - 4 = 296; y is 100 - 26 - 6 = 68. With the
  // top at 2 the same sum is negative, so it goes below: 2 + 20 + 6 = 28. At 40 it still fits
  // above, at 8.
  for (const Case& c : {Case{{0, 100, 10, 20}, 4, 68}, Case{{590, 100, 10, 20}, 296, 68},
                        Case{{200, 2, 100, 20}, 100, 28}, Case{{200, 40, 100, 20}, 100, 8}}) {
    SCOPED_TRACE(c.selection.x());
    EXPECT_EQ(floatingToolbarPosition(c.selection, bar, 600, 0), QPoint(c.x, c.y));
  }
}

// The caret on the link's text, then the link command.
LinkPopoverController& openPopover(ChromeFixture& f) {
  // One past the start of "site" is inside the label. The table maps it because hidden markup
  // shifts the offsets: in "see [site](...)" markdown offset 6 is storage offset 5.
  const qsizetype at = f.editor->table()->storageOffset(f.editor->markdown().indexOf(u"site") + 1);
  f.select(at, at);
  f.editor->performFormat(FormatCommand::of(FormatCommand::Kind::link));
  return f.chrome->linkPopover();
}

// The controller reference is kept across both openings; the field and the frame have to be
// fetched anew, since a commit closes them.
TEST(LinkPopover, OpensFocusedAndCommitsTheTrimmedUrl) {
  const QString markdown = u"see [site](https://a.example) now"_qs;
  ChromeFixture f(markdown);
  LinkPopoverController& popover = openPopover(f);
  ASSERT_NE(popover.field(), nullptr);
  EXPECT_TRUE(popover.field()->hasFocus());
  EXPECT_EQ(popover.field()->text(), u"https://a.example"_qs);
  popover.field()->setText(u"  https://a.example \n"_qs);
  QTest::keyClick(popover.field(), Qt::Key_Return);
  EXPECT_EQ(popover.popover(), nullptr);
  EXPECT_EQ(f.editor->markdown(), markdown);  // trimmed and unchanged: nothing written
  EXPECT_TRUE(f.emitted.isEmpty());

  openPopover(f);
  popover.field()->clear();
  QTest::mouseClick(popover.popover()->findChild<QPushButton*>(), Qt::LeftButton);  // "Done"
  // An empty address is a valid commit: the brackets stay and the link is kept with no target.
  EXPECT_EQ(f.editor->markdown(), u"see [site]() now"_qs);
  f.editor->undoSource();
  EXPECT_EQ(f.editor->markdown(), markdown);
}

// Each of the three ways out, Escape, reopening and close(), drops the pending text, so the
// markdown must end as it began.
TEST(LinkPopover, EscapeAndASecondPopoverCommitNothing) {
  const QString markdown = u"see [site](https://a.example) now"_qs;
  ChromeFixture f(markdown);
  LinkPopoverController& popover = openPopover(f);
  popover.field()->setText(u"https://b.example"_qs);
  QTest::keyClick(popover.field(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(popover.popover(), nullptr);
  openPopover(f);
  // Kept to compare addresses after the reopening, not to be used as a widget again.
  QFrame* first = popover.popover();
  popover.field()->setText(u"https://c.example"_qs);
  openPopover(f);
  EXPECT_NE(popover.popover(), first);
  popover.close();
  EXPECT_EQ(f.editor->markdown(), markdown);
}

// Forwards leaves the caret at the end of the label and backwards at its start, both on the edge
// of the link, where finding it is hardest. The last case also puts that edge at storage offset 0.
TEST(LinkPopover, TheLinkButtonOpensTheLinkUnderASelectionMadeEitherWay) {
  struct Case {
    const char* name;
    const char* markdown;
    const char* selected;  // shown text, selected forwards then backwards
  };
  for (const Case& c : {Case{"last word", "see [the site](https://a.example) now", "site"},
                        Case{"whole label", "see [the site](https://a.example) now", "the site"},
                        Case{"label opening the line", "[the site](https://a.example) now", "the site"}}) {
    for (const bool forwards : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (forwards ? " forwards" : " backwards"));
      ChromeFixture f(QString::fromUtf8(c.markdown));
      const qsizetype from = f.storage().indexOf(QString::fromUtf8(c.selected));
      // strlen counts bytes, which equals the character count here because the labels are plain
      // ASCII.
      const qsizetype to = from + qsizetype(strlen(c.selected));
      forwards ? f.select(from, to) : f.select(to, from);
      f.pass(100ms);
      ASSERT_TRUE(f.chrome->toolbar()->isVisible());
      QTest::mouseClick(f.chrome->toolbar()->button(u"Link"_qs), Qt::LeftButton);
      const QLineEdit* field = f.chrome->linkPopover().field();
      // A missing field gives "no popover" as a readable failure instead of a null dereference.
      EXPECT_EQ(field ? field->text() : u"no popover"_qs, u"https://a.example"_qs);
      EXPECT_EQ(f.editor->markdown(), QString::fromUtf8(c.markdown));
      f.chrome->linkPopover().close();
    }
  }
}

TEST(CodeBlockChrome, LabelsFollowTheFenceInfo) {
  struct Case {
    const char* fence;
    const char* label;  // none: no chrome
  };
  // The label is the first word of the info, in capitals, with short names spelled out: js becomes
  // JAVASCRIPT and yml YAML. "Python extra" drops its second word, and an empty info gets no
  // chrome at all.
  for (const Case& c : {Case{"```js", "JAVASCRIPT"}, Case{"```yml", "YAML"}, Case{"```mermaid", "MERMAID"},
                        Case{"```", nullptr}, Case{"~~~Python extra", "PYTHON"}}) {
    SCOPED_TRACE(c.fence);
    ChromeFixture f(u"intro\n\n"_qs + QString::fromUtf8(c.fence) + u"\ncode\n```\n\nend"_qs);
    // The count must be asserted before the next check indexes element 0.
    ASSERT_EQ(f.chrome->codeChrome().size(), c.label ? 1u : 0u);
    if (c.label) {
      EXPECT_EQ(f.chrome->codeChrome()[0]->label(), QString::fromUtf8(c.label));
    }
  }
}

TEST(CodeBlockChrome, CopyGivesTheCodeBetweenTheFences) {
  ChromeFixture f(u"intro\n\n```js\nlet a = 1;\n  let b = 2;\n```\n\nafter"_qs);
  ASSERT_EQ(f.chrome->codeChrome().size(), 1u);
  CodeBlockChromeView* chrome = f.chrome->codeChrome()[0];
  QTest::mouseClick(chrome->copyButton(), Qt::LeftButton);
  // The indentation of the second line is kept, and the line break before the closing fence is
  // left out.
  EXPECT_EQ(QApplication::clipboard()->text(), u"let a = 1;\n  let b = 2;"_qs);
  EXPECT_EQ(chrome->copyButton()->text(), u"Copied"_qs);
  EXPECT_EQ(chrome->copiedTimer().interval(), 1500);
  EXPECT_TRUE(chrome->copiedTimer().isActive());
  // The real interval has been checked, so it is cut to 0 and restarted; the short wait then runs
  // the event loop long enough for it to fire.
  chrome->copiedTimer().setInterval(0);
  chrome->copiedTimer().start();
  QTest::qWait(5);
  EXPECT_EQ(chrome->copyButton()->text(), u"Copy"_qs);
  EXPECT_EQ(QApplication::focusWidget(), f.editor.get());
}

TEST(CodeBlockChrome, OnlyBlocksNearTheVisibleAreaAndNotTheActiveOne) {
  QString markdown = u"intro\n\n```js\nx\n```\n\n"_qs;
  // The 200 paragraphs push the rust block far below the 600 pixel window, so at first it has no
  // view.
  for (int i = 0; i < 200; ++i) markdown += u"paragraph "_qs + QString::number(i) + u"\n\n"_qs;
  markdown += u"```rust\ny\n```"_qs;
  ChromeFixture f(markdown);
  ASSERT_EQ(f.chrome->codeChrome().size(), 1u);
  EXPECT_EQ(f.chrome->codeChrome()[0]->label(), u"JAVASCRIPT"_qs);
  const int y = f.chrome->codeChrome()[0]->y();
  f.editor->verticalScrollBar()->setValue(20);
  EXPECT_EQ(f.chrome->codeChrome()[0]->y(), y - 20);  // moves with its block
  // No time is passed after scrolling, so the views must be swapped by the scroll itself.
  f.editor->verticalScrollBar()->setValue(f.editor->verticalScrollBar()->maximum());
  ASSERT_EQ(f.chrome->codeChrome().size(), 1u);
  EXPECT_EQ(f.chrome->codeChrome()[0]->label(), u"RUST"_qs);

  ChromeFixture block(u"```js\nx\n```\n\nafter"_qs, Mode::block);  // the caret in the code: it shows its source
  EXPECT_TRUE(block.chrome->codeChrome().empty());
  // Moving the caret to the end makes "after" the active block, and the code block is rendered
  // again with its chrome.
  block.select(block.storage().size(), block.storage().size());
  block.settle();
  EXPECT_EQ(block.chrome->codeChrome().size(), 1u);
}

// Views are matched to blocks by position, not by content: when the rust block goes, the second
// view stays and is relabelled YAML, and the third is deleted.
TEST(CodeBlockChrome, ABlockGoneTakesTheLastViewAndTheOthersStay) {
  ChromeFixture f(u"intro\n\n```js\na\n```\n\n```rust\nb\n```\n\n```yml\nc\n```"_qs);
  ASSERT_EQ(f.chrome->codeChrome().size(), 3u);
  CodeBlockChromeView* first = f.chrome->codeChrome()[0];
  CodeBlockChromeView* second = f.chrome->codeChrome()[1];
  // A QPointer turns null when its object is destroyed, which makes the deletion visible without
  // touching freed memory.
  QPointer<CodeBlockChromeView> third = f.chrome->codeChrome()[2];
  f.editor->setMarkdown(u"intro\n\n```js\na\n```\n\n```yml\nc\n```"_qs);
  f.settle();
  ASSERT_EQ(f.chrome->codeChrome().size(), 2u);
  EXPECT_EQ(f.chrome->codeChrome()[0], first);
  EXPECT_EQ(f.chrome->codeChrome()[1], second);
  EXPECT_EQ(second->label(), u"YAML"_qs);
  EXPECT_TRUE(third.isNull());
}

}  // namespace
}  // namespace ostrel::shell
