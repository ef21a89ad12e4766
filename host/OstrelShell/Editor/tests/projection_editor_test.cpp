/*
 * Types, clicks and pastes into the editor and compares three things: the markdown, the text shown
 * in the document, and the table that maps offsets between them. An edit reaches the markdown at
 * once, a correction of the shown text comes on the next turn, and a new split into blocks at the
 * settle, so tests call turn or settle before they read the storage. Source mode shows the
 * markdown itself and has no table; block mode shows the source of the caret's block and renders
 * the others; visual mode keeps the caret's block rendered too. Undo walks a history of the
 * source.
 */
#include "OstrelShell/Editor/projection_editor.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

#include "OstrelShell/Editor/tests/projection_editor_support.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {
namespace {

using Mode = ProjectionEditorMode;
using namespace std::chrono_literals;

// Each mode must survive the round trip through its raw value. The match is case-sensitive, so
// "Visual" names no mode.
TEST(ProjectionEditorMode, RawValuesMatchExactly) {
  for (auto mode : {Mode::source, Mode::block, Mode::visual}) EXPECT_EQ(projectionEditorMode(rawValue(mode)), mode);
  EXPECT_EQ(projectionEditorMode(u"Visual"), std::nullopt);
  EXPECT_FALSE(usesProjection(Mode::source));
}

TEST(ProjectionEditor, SheetInsetCentresTheColumn) {
  ProjectionFixture f(u"text"_qs);
  f.editor->resize(1000, 400);
  // At 1000 wide, 156 on both sides leaves a column of 688. At 500 that column no longer fits, and
  // the margin stops at 24 instead of going negative.
  EXPECT_EQ(f.editor->sheetInset().left(), 156);
  f.editor->resize(500, 400);
  EXPECT_EQ(f.editor->sheetInset().left(), 24);
  EXPECT_EQ(f.editor->sheetInset().top(), 32);
}

TEST(ProjectionEditor, InstallingWritesNothingButNormalisesLineEndsOnce) {
  ProjectionFixture plain(u"# Title\n\ntext"_qs);
  QCoreApplication::processEvents();
  EXPECT_TRUE(plain.emitted.isEmpty());
  // Holds a CR LF pair, a lone CR and a paragraph separator; each must become one \n, with the
  // pair not counted as two.
  ProjectionFixture crlf(u"# Title\r\n\r\ntext\rmore\u2029end"_qs);
  // The report is posted, not sent from the constructor, so the event loop has to run before it
  // can be seen.
  QCoreApplication::processEvents();
  EXPECT_EQ(crlf.emitted, QStringList{u"# Title\n\ntext\nmore\nend"_qs});
  EXPECT_EQ(crlf.editor->markdown(), u"# Title\n\ntext\nmore\nend"_qs);
}

// Covers both ways in, the insert request from code and typed keys.
TEST(ProjectionEditor, ReadOnlyInsertsNothing) {
  ProjectionFixture f(u"abc"_qs, Mode::visual, false);
  f.editor->insert(u"x"_qs, 0);
  f.type(u"y"_qs);
  EXPECT_EQ(f.editor->markdown(), u"abc"_qs);
  EXPECT_TRUE(f.emitted.isEmpty());
}

TEST(ProjectionEditor, InsertRequestPlacesTheCaret) {
  ProjectionFixture f(u"ab"_qs, Mode::source);
  f.select(1, 1);
  f.editor->insert(u"[]"_qs, 1);
  // The argument 1 puts the caret between the brackets: the insertion starts at 1, so it ends at
  // 2.
  EXPECT_EQ(f.editor->markdown(), u"a[]b"_qs);
  EXPECT_EQ(f.editor->textCursor().position(), 2);

  ProjectionFixture visual(u"one\n\n**two**"_qs, Mode::visual);
  visual.select(2, 7);  // across both blocks: rebuilt before the caret is placed
  visual.editor->insert(u"()"_qs, 1);
  // The removed range runs from the last letter of "one" to the "w" of "two" and takes the opening
  // ** with it, so the closing ** is left as plain text. Source offset 3 is again between the
  // brackets.
  EXPECT_EQ(visual.editor->markdown(), u"on()o**"_qs);
  EXPECT_EQ(visual.editor->table()->sourceOffset(visual.editor->textCursor().position()), 3);
}

TEST(ProjectionEditor, TypingInTheActiveBlockWritesAtOnceAndSettlesInPlace) {
  ProjectionFixture f(u"# Title\n\nbody"_qs, Mode::block);
  f.select(7, 7);  // the end of the active heading's source
  f.type(u"s"_qs);
  // Checked before any turn, since a key in the active block must be reported immediately.
  EXPECT_EQ(f.emitted.back(), u"# Titles\n\nbody"_qs);
  EXPECT_EQ(f.storage(), u"# Titles\n\nbody"_qs);
  f.settle();
  // The active block already shows its source, so the settle finds nothing to change and the caret
  // stays after the new letter.
  EXPECT_EQ(f.storage(), u"# Titles\n\nbody"_qs);
  EXPECT_EQ(f.editor->textCursor().position(), 8);
}

TEST(ProjectionEditor, TypingOverTwoBlocksRebuildsOnTheNextTurn) {
  ProjectionFixture f(u"first\n\n**second** part"_qs, Mode::block);
  const QString shown = f.storage();
  ASSERT_EQ(shown, u"first\n\nsecond part"_qs);
  f.select(2, 10);  // "rst\n\nsec"
  f.type(u"X"_qs);
  // Storage offset 10 is source offset 12, because the hidden ** adds two. Source characters 2 to
  // 11 give way to X, which leaves "fi", "X" and "ond** part".
  EXPECT_EQ(f.emitted.back(), u"fiXond** part"_qs);
  f.turn();
  EXPECT_EQ(f.editor->table()->source(), u"fiXond** part"_qs);
  // The edit crossed a block border, so the old table no longer fits; after the turn it must
  // describe the new source.
  EXPECT_FALSE(f.editor->table()->isStale());
  EXPECT_EQ(f.storage(), u"fiXond** part"_qs);  // the caret's block is active and shows its source
  EXPECT_EQ(f.editor->textCursor().position(), 3);
}

TEST(ProjectionEditor, ClosingAnEmphasisPairIsCorrectedOnTheNextTurn) {
  ProjectionFixture f(u"intro\n\na *b"_qs, Mode::visual);
  f.select(11, 11);  // the end of "a *b", shown as typed
  ASSERT_EQ(f.storage(), u"intro\n\na *b"_qs);
  f.type(u"*"_qs);
  // The markdown is right straight away, while the two asterisks leave the shown text only on the
  // turn below.
  EXPECT_EQ(f.editor->markdown(), u"intro\n\na *b*"_qs);
  f.turn();
  EXPECT_EQ(f.storage(), u"intro\n\na b"_qs);
  EXPECT_EQ(f.storage(), f.editor->table()->projectionText());
  // The caret was after the closing asterisk at 12. With both marks hidden the block is "a b",
  // three characters from 7, so its end is 10.
  EXPECT_EQ(f.editor->textCursor().position(), 10);
  EXPECT_EQ(f.editor->table()->activeIndex(), 1);
}

// The second key meets a shown text that has not been rebuilt yet, so its place in the source must
// still be found correctly and the pending rebuild must not wipe it out.
TEST(ProjectionEditor, KeysInTheSameTurnAfterACrossBlockEditAreAllKept) {
  ProjectionFixture f(u"first\n\n**second** part"_qs, Mode::block);
  f.select(2, 10);
  f.type(u"XY"_qs);  // the second key comes before the rebuild's turn
  EXPECT_EQ(f.editor->markdown(), u"fiXYond** part"_qs);
  f.turn();
  EXPECT_EQ(f.storage(), u"fiXYond** part"_qs);
}

TEST(ProjectionEditor, ABlankLineSplitsTheBlockAtTheSettle) {
  ProjectionFixture f(u"one two"_qs, Mode::block);
  f.select(3, 3);
  f.key(Qt::Key_Return);
  f.key(Qt::Key_Return);
  EXPECT_EQ(f.editor->markdown(), u"one\n\n two"_qs);
  f.settle();
  EXPECT_EQ(f.editor->table()->blocks().size(), 2u);
  EXPECT_EQ(f.editor->table()->source().left(5), u"one\n\n"_qs);
  // Offset 5 is just after the two line breaks, so the caret goes with the text into the new
  // second block.
  EXPECT_EQ(f.editor->table()->sourceOffset(f.editor->textCursor().position()), 5);
}

TEST(ProjectionEditor, CompositionWritesNothingUntilItEnds) {
  ProjectionFixture f(u"abc"_qs, Mode::visual);
  f.select(3, 3);
  // This letter arms the settle timer, so the settle falls due in the middle of the composition
  // that follows.
  f.type(u"d"_qs);
  // Drops the report of the letter, so the list shows only what the composition causes.
  f.emitted.clear();
  QInputMethodEvent preedit(u"ni"_qs, {});
  QCoreApplication::sendEvent(f.editor.get(), &preedit);
  EXPECT_TRUE(f.editor->isComposing());
  f.settle();
  EXPECT_TRUE(f.settleTimer->isActive());  // re-armed while the composition shows
  EXPECT_TRUE(f.emitted.isEmpty());
  // A commit carries its text and an empty preedit, which is what ends the composition.
  QInputMethodEvent commit;
  commit.setCommitString(u"你"_qs);
  QCoreApplication::sendEvent(f.editor.get(), &commit);
  EXPECT_FALSE(f.editor->isComposing());
  EXPECT_EQ(f.emitted.back(), u"abcd你"_qs);
  f.settle();
  EXPECT_EQ(f.storage(), u"abcd你"_qs);
}

TEST(ProjectionEditor, CopyGivesMarkdownAndCutDeletesThroughThePipeline) {
  ProjectionFixture rich(u"## Head\n\nsome **bold** text"_qs, Mode::visual);
  ASSERT_EQ(rich.storage().left(6), u"Head\n\n"_qs);
  rich.select(0, 4);
  rich.editor->copy();
  // Selecting the whole shown heading brings its hidden marker along, so the paste target gets a
  // heading and not a bare word.
  EXPECT_EQ(QApplication::clipboard()->text(), u"## Head"_qs);

  ProjectionFixture f(u"## Head\n\nsome **bold** text"_qs, Mode::block);
  f.select(12, 12);  // into the paragraph: the heading shows rendered
  f.settle();
  ASSERT_EQ(f.storage().left(6), u"Head\n\n"_qs);
  // "Head", two line breaks and "some" make ten shown characters; the copied text has three more
  // for the "## " marker.
  f.select(0, 10);  // from the rendered heading into the paragraph, which becomes active
  f.editor->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), u"## Head\n\nsome"_qs);
  f.editor->cut();
  // The cut removes the same source range the copy gave, marker included, and keeps the space
  // before the bold word.
  EXPECT_EQ(f.editor->markdown(), u" **bold** text"_qs);
  f.turn();
  f.editor->selectAll();
  f.editor->copy();
  // Select all and copy must give back the source character for character.
  EXPECT_EQ(QApplication::clipboard()->text(), f.editor->markdown());
}

TEST(ProjectionEditor, PasteTakesPlainTextOnly) {
  ProjectionFixture f(u"ab"_qs, Mode::source);
  f.select(1, 1);
  // The clipboard takes ownership of the data. It carries both formats, so taking the plain text
  // is a real choice.
  auto* data = new QMimeData;
  data->setHtml(u"<b>rich</b>"_qs);
  data->setText(u"x\r\ny"_qs);
  QApplication::clipboard()->setMimeData(data);
  f.editor->paste();
  EXPECT_EQ(f.editor->markdown(), u"ax\nyb"_qs);
}

TEST(ProjectionEditor, CheckboxClickFlipsInVisualModeOnly) {
  ProjectionFixture f(u"intro\n\n- [ ] task"_qs, Mode::visual);
  // Puts the caret in the first paragraph, away from the task, so that the click has a caret
  // position it could disturb.
  f.select(2, 2);
  const qsizetype box = f.storage().indexOf(u'☐');
  ASSERT_GE(box, 0);
  f.clickAt(box);
  EXPECT_EQ(f.editor->markdown(), u"intro\n\n- [x] task"_qs);
  EXPECT_EQ(f.editor->textCursor().position(), 2);  // the caret did not move
  f.clickAt(f.storage().indexOf(u'☑'), 2);           // a double click is an ordinary one
  EXPECT_EQ(f.editor->markdown(), u"intro\n\n- [x] task"_qs);
  // One undo must take back the one flip; had the double click written something, this would not
  // return to the start.
  f.editor->undoSource();
  EXPECT_EQ(f.editor->markdown(), u"intro\n\n- [ ] task"_qs);

  ProjectionFixture block(u"intro\n\n- [ ] task"_qs, Mode::block);
  block.select(0, 0);
  block.clickAt(block.storage().indexOf(u"task"_qs));
  EXPECT_EQ(block.editor->markdown(), u"intro\n\n- [ ] task"_qs);
}

TEST(ProjectionEditor, SwitchingToSourceKeepsTheSelectedMarkdown) {
  ProjectionFixture f(u"intro\n\nsome **bold** text"_qs, Mode::visual);
  // The word is looked up in the shown text, after the caret has been placed, because placing it
  // can change which markup is visible.
  f.select(0, 0);
  const qsizetype bold = f.storage().indexOf(u"bold"_qs);
  f.select(bold, bold + 4);
  f.setMode(Mode::source);
  EXPECT_EQ(f.storage(), f.editor->markdown());
  // The selection is carried over as source offsets: "bold" is at 12 in the shown text and at 14
  // in the markdown, after the two asterisks.
  EXPECT_EQ(f.editor->textCursor().selectedText(), u"bold"_qs);
  f.setMode(Mode::block);
  // Changing the mode changes the view, not the text, so neither switch may report markdown.
  EXPECT_TRUE(f.emitted.isEmpty());
}

TEST(ProjectionEditor, BoldLeavesRangesRenderedAndCaretsActive) {
  ProjectionFixture f(u"intro\n\nsome word"_qs, Mode::visual);
  // Storage 12 to 16 is "word": five letters and two line breaks, then "some ".
  f.select(12, 16);
  f.editor->performFormat(FormatCommand::inlineMark(editor::InlineMark::bold));
  EXPECT_EQ(f.editor->markdown(), u"intro\n\nsome **word**"_qs);
  // With a range selected no block is active after the command, and the selection covers the word
  // without its marks.
  EXPECT_EQ(f.editor->table()->activeIndex(), std::nullopt);
  EXPECT_EQ(f.editor->textCursor().selectedText(), u"word"_qs);
  f.editor->undoSource();
  EXPECT_EQ(f.editor->markdown(), u"intro\n\nsome word"_qs);
  f.editor->redoSource();
  EXPECT_EQ(f.editor->markdown(), u"intro\n\nsome **word**"_qs);

  ProjectionFixture caret(u"intro\n\nsome word"_qs, Mode::visual);
  // A caret inside the word, with nothing selected; this time the block stays active.
  caret.select(14, 14);
  caret.editor->performFormat(FormatCommand::inlineMark(editor::InlineMark::bold));
  EXPECT_EQ(caret.editor->table()->activeIndex(), 1);
}

TEST(ProjectionEditor, SourceModeCommandReplacesOnlyItsStretch) {
  ProjectionFixture f(u"one two three"_qs, Mode::source);
  f.select(4, 7);
  f.editor->performFormat(FormatCommand::inlineMark(editor::InlineMark::italic));
  EXPECT_EQ(f.editor->markdown(), u"one *two* three"_qs);
  // Both asterisks must go in a single undo step.
  f.editor->undoSource();
  EXPECT_EQ(f.editor->markdown(), u"one two three"_qs);
}

// Settles, block changes and mode switches all rewrite the shown document, so undo has to work on
// the source and not on that document's own history.
TEST(ProjectionEditor, UndoSurvivesBlockMovesSettlesAndModeSwitches) {
  ProjectionFixture f(u"# Title\n\nbody"_qs, Mode::block);
  f.select(7, 7);
  f.type(u"s"_qs);
  f.settle();
  // One short of the size, because clickAt also measures the position after the character, which
  // must exist.
  f.clickAt(f.storage().size() - 1);  // into the body: the heading is rendered again
  f.settle();
  f.setMode(Mode::visual);
  f.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f.editor->markdown(), u"# Title\n\nbody"_qs);
  f.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(f.editor->markdown(), u"# Titles\n\nbody"_qs);
  // Text set from outside starts a new history; undoing across it would bring back markdown of
  // another document.
  f.editor->setMarkdown(u"other"_qs);
  EXPECT_FALSE(f.editor->canUndoSource());
}

TEST(ProjectionEditor, OnlyTheFocusedEditorHearsCommands) {
  // Declared before the editors, so it outlives both of them.
  FormatCommandCenter center;
  ProjectionFixture a(u"one"_qs, Mode::source);
  ProjectionFixture b(u"two"_qs, Mode::source);
  a.editor->setFormatCommandCenter(&center);
  b.editor->setFormatCommandCenter(&center);
  a.editor->selectAll();
  // Everything is selected in both editors, so a command that reached the wrong one would show as
  // asterisks.
  b.editor->selectAll();
  a.editor->activateWindow();
  a.editor->setFocus();
  // The second fixture asked for focus last when it was built, so the first has to be made active
  // again.
  QApplication::setActiveWindow(a.editor.get());
  center.post(FormatCommand::inlineMark(editor::InlineMark::bold));
  EXPECT_EQ(a.editor->markdown(), u"**one**"_qs);
  EXPECT_EQ(b.editor->markdown(), u"two"_qs);
}

TEST(ProjectionEditor, TypedTextAfterAStandInIsPlainText) {
  ProjectionFixture f(u"| a |\n|---|\n| 1 |\n\nafter"_qs, Mode::visual);
  // The whole table is one object character in the document, which makes storage offset 1 the
  // place right behind it.
  ASSERT_EQ(f.storage(), u"\uFFFC\n\nafter"_qs);
  f.select(1, 1);
  f.type(u"z"_qs);
  // The letter goes to the end of the last table row in the source, not into the paragraph below.
  EXPECT_EQ(f.editor->markdown(), u"| a |\n|---|\n| 1 |z\n\nafter"_qs);
  QTextCursor cursor(f.editor->document());
  // The format read at position 2 is that of the typed letter. Qt gives typed text the format of
  // the character before it, here an object's, so it must be reset or the letter would count as an
  // object.
  cursor.setPosition(2);
  EXPECT_EQ(cursor.charFormat().objectType(), QTextFormat::NoObject);
}

TEST(ProjectionEditor, MirroredTypingMovesTheStylesWithTheText) {
  ProjectionFixture f(u"## Title"_qs, Mode::block);
  const auto size = [&](int at) { return formatAt(*f.editor->document(), at).font().pixelSize(); };
  // In "## Title" offset 7 is the last letter, a plain heading character to compare the others
  // with.
  const int heading = size(7);
  ASSERT_GT(heading, 17);  // larger than body text
  f.select(5, 5);
  f.type(u"x"_qs);
  // No turn or settle comes before this: the styles have to be right as soon as the key is
  // handled.
  EXPECT_EQ(size(5), heading);  // the typed letter
  EXPECT_EQ(size(8), heading);  // the moved last letter
}

// A large entry is styled a stretch at a time; whatever a paint shows is styled before it is drawn.
TEST(ProjectionEditor, ALargeEntryIsStyledWhereverItShows) {
  QString markdown;
  while (markdown.size() < 4 * ProjectionEditor::styleSlice) markdown += u"## Title\n\nsome words\n\n"_qs;
  ProjectionFixture f(markdown, Mode::block);
  const auto size = [&](qsizetype at) { return formatAt(*f.editor->document(), int(at)).font().pixelSize(); };
  // The searches below start past offset 20 to skip the first heading, which is the caret's own
  // and shows its marker.
  const QString shown = f.storage();
  f.editor->viewport()->repaint();
  EXPECT_GT(size(shown.indexOf(u"Title"_qs, 20)), 17);  // the top, where the caret is
  f.editor->moveCursor(QTextCursor::End);
  (void)f.editor->viewport()->grab();  // painted
  // Moving to the end scrolls there and the grab paints it, so the styles come from the paint,
  // with no fake timer advanced.
  EXPECT_GT(size(shown.lastIndexOf(u"Title"_qs)), 17);  // the end, before any later slice
  EXPECT_TRUE(f.styleTimer->isActive());                 // the middle is still to come
  // The fixture runs the style timer until it stops, which brings the middle of the text up to
  // date.
  f.settle();
  EXPECT_GT(size(shown.indexOf(u"Title"_qs, shown.size() / 2)), 17);
  EXPECT_TRUE(f.emitted.isEmpty());
}

// Both selections cover the same range; the end that moved decides, so 1 to 6 activates the second
// block and 6 to 1 the first.
TEST(ProjectionEditor, TheActiveBlockFollowsTheMovingEndAndSourceModeHasNoTable) {
  ProjectionFixture f(u"one\n\ntwo"_qs, Mode::block);
  f.select(1, 6);
  EXPECT_EQ(f.editor->table()->activeIndex(), 1);
  f.select(6, 1);
  EXPECT_EQ(f.editor->table()->activeIndex(), 0);
  f.setMode(Mode::source);
  // Without a table storage and source offsets are the same, so the letter typed at 1 gives
  // "ozne".
  EXPECT_EQ(f.editor->table(), nullptr);
  f.select(1, 1);
  f.type(u"z"_qs);
  EXPECT_EQ(f.editor->markdown(), u"ozne\n\ntwo"_qs);
}

TEST(ProjectionEditor, LinkCommandOpensTheLinkInVisualModeOnly) {
  const QString source = u"see [here](http://a.b) now"_qs;
  ProjectionFixture f(source, Mode::visual);
  std::optional<BlockProjectionTable::LinkEdit> opened;
  ProjectionEditorHooks hooks;
  hooks.openLink = [&](const BlockProjectionTable::LinkEdit& link) { opened = link; };
  f.editor->setHooks(hooks);
  f.select(6, 6);
  f.editor->performFormat(FormatCommand::of(FormatCommand::Kind::link));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->currentURL, u"http://a.b"_qs);
  f.editor->commitLinkURL(*opened, u"  http://a.b \n"_qs);
  // After trimming the address equals the current one, so nothing is written and no undo step is
  // spent.
  EXPECT_TRUE(f.emitted.isEmpty());
  f.editor->commitLinkURL(*opened, u" http://c.d "_qs);
  EXPECT_EQ(f.editor->markdown(), u"see [here](http://c.d) now"_qs);
  f.editor->undoSource();
  EXPECT_EQ(f.editor->markdown(), source);

  ProjectionFixture block(source, Mode::block);
  block.editor->setHooks(hooks);
  // Still holds the link from the visual part and would hide whether the hook is called in block
  // mode.
  opened.reset();
  block.select(6, 6);
  block.editor->performFormat(FormatCommand::of(FormatCommand::Kind::link));
  EXPECT_FALSE(opened);
  EXPECT_EQ(block.editor->markdown(), source);
}

TEST(ProjectionEditor, AGridChangeReachesTheMarkdownAndUndo) {
  const QString source = u"| a |\n|---|\n| 1 |\n\nafter"_qs;
  ProjectionFixture f(source, Mode::visual);
  f.select(f.storage().size(), f.storage().size());
  const QString shown = f.storage();
  f.editor->replaceTableBlock(0, u"| a |\n|---|\n| 2 |"_qs);
  EXPECT_EQ(f.editor->markdown(), u"| a |\n|---|\n| 2 |\n\nafter"_qs);
  EXPECT_EQ(f.storage(), shown);
  f.editor->replaceTableBlock(1, u"| b |"_qs);  // no such grid
  // Block 1 is the paragraph; a grid edit aimed at it must be dropped and must not overwrite
  // "after".
  EXPECT_EQ(f.editor->markdown(), u"| a |\n|---|\n| 2 |\n\nafter"_qs);
  f.editor->undoSource();
  EXPECT_EQ(f.editor->markdown(), source);
}

TEST(ProjectionEditor, ToolbarStateFollowsARestingSelection) {
  ProjectionFixture f(u"some words"_qs, Mode::visual);
  std::optional<ToolbarStateController::State> seen;
  ProjectionEditorHooks hooks;
  hooks.toolbarChanged = [&](const ToolbarStateController::State& s) { seen = s; };
  f.editor->setHooks(hooks);
  f.select(0, 4);
  // Selecting alone reports nothing; the state comes once the selection has rested.
  EXPECT_FALSE(seen);
  f.pass(100ms);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->visible);
  f.select(2, 2);
  // A collapsed selection hides the toolbar at once, with no time passed.
  EXPECT_FALSE(seen->visible);
}

// Two corrections due in one turn: only the later one lands, on what the earlier edit left.
TEST(ProjectionEditor, TwoReprojectingKeysInOneTurnLandAsOne) {
  ProjectionFixture f(u"intro\n\na *b"_qs, Mode::visual);
  f.select(11, 11);
  // The asterisk queues a correction that is already out of date when c arrives. Landing both
  // would apply the first to a text it was not made for.
  f.type(u"*c"_qs);
  EXPECT_EQ(f.editor->markdown(), u"intro\n\na *b*c"_qs);
  f.turn();
  EXPECT_EQ(f.storage(), u"intro\n\na bc"_qs);
  EXPECT_EQ(f.storage(), f.editor->table()->projectionText());
  // The caret must map to the end of the source, past the hidden closing asterisk and the c.
  EXPECT_EQ(f.editor->table()->sourceOffset(f.editor->textCursor().position()), f.editor->markdown().size());
}

TEST(ProjectionEditor, CopyingNothingLeavesTheClipboardAsItWas) {
  ProjectionFixture f(u"## Head\n\ntext"_qs, Mode::visual);
  QApplication::clipboard()->setText(u"before"_qs);
  f.select(2, 2);
  f.editor->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), u"before"_qs);
}

// The context menu's Undo and Redo walk the source history and put the selection back.
TEST(ProjectionEditor, TheContextMenuUndoesAndRedoesTheSource) {
  ProjectionFixture f(u"# Title\n\nbody"_qs, Mode::block);
  f.select(7, 7);
  f.type(u"s"_qs);
  f.settle();
  // sendEvent returns while the menu is still open, so it can be fetched as the active popup.
  // Actions are found by object name, which does not depend on the displayed wording.
  const auto choose = [&](const QString& name) {
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.editor->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(f.editor->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
      if (action->objectName() == name) chosen = action;
    ASSERT_TRUE(chosen && chosen->isEnabled()) << name.toStdString();
    chosen->trigger();
    // Closed so that the next call finds its own menu as the active popup.
    menu->close();
  };
  // An ASSERT inside the lambda leaves only the lambda; this wrapper makes the test stop as well.
  ASSERT_NO_FATAL_FAILURE(choose(u"edit-undo"_qs));
  EXPECT_EQ(f.editor->markdown(), u"# Title\n\nbody"_qs);
  // The caret returns to the place it had before the letter, 7, and the redo below puts it after
  // the letter, at 8.
  EXPECT_EQ(f.editor->table()->sourceOffset(f.editor->textCursor().position()), 7);
  ASSERT_NO_FATAL_FAILURE(choose(u"edit-redo"_qs));
  EXPECT_EQ(f.editor->markdown(), u"# Titles\n\nbody"_qs);
  EXPECT_EQ(f.editor->table()->sourceOffset(f.editor->textCursor().position()), 8);
}

// In block mode the caret's table shows its source: its grid is gone, and a late grid edit changes nothing.
TEST(ProjectionEditor, AGridEditOfTheActiveTableChangesNothing) {
  const QString source = u"| a |\n|---|\n| 1 |\n\nafter"_qs;
  ProjectionFixture f(source, Mode::block);
  f.select(0, 0);
  // Confirms that the table is the active block, without which the refusal below would prove
  // nothing.
  ASSERT_EQ(f.editor->table()->activeIndex(), 0);
  f.editor->replaceTableBlock(0, u"| a |\n|---|\n| 2 |"_qs);
  EXPECT_EQ(f.editor->markdown(), source);
  EXPECT_TRUE(f.emitted.isEmpty());

  // Leaving the table renders it as a grid again, so the same request that was refused above now
  // goes through.
  f.select(f.storage().size(), f.storage().size());
  f.settle();
  ASSERT_EQ(f.editor->table()->activeIndex(), 1);
  const QString shown = f.storage();
  f.editor->replaceTableBlock(0, u"| a |\n|---|\n| 2 |"_qs);
  EXPECT_EQ(f.editor->markdown(), u"| a |\n|---|\n| 2 |\n\nafter"_qs);
  EXPECT_EQ(f.storage(), shown);
}

// Return twice makes a blank line, at the end or in the middle, in every mode: Qt's own Return in an
// empty line with a line height inserts nothing.
TEST(ProjectionEditor, TwoReturnsMakeABlankLine) {
  // Carets are source offsets, and each expected text is the start with two line breaks and c
  // inserted there: "ab\ncd" at 2 gives "ab\n\nc\ncd".
  const struct {
    const char* name;
    QString start;
    qsizetype caret;
    QString expected;
  } cases[] = {
      {"at the end", u"ab"_qs, 2, u"ab\n\nc"_qs},
      {"before a last newline", u"ab\n"_qs, 2, u"ab\n\nc\n"_qs},
      {"between two lines", u"ab\ncd"_qs, 2, u"ab\n\nc\ncd"_qs},
      {"under a heading", u"# ab"_qs, 4, u"# ab\n\nc"_qs},
  };
  for (const auto& c : cases) {
    for (Mode mode : {Mode::source, Mode::block, Mode::visual}) {
      SCOPED_TRACE(std::string(c.name) + " / " + rawValue(mode).toString().toStdString());
      ProjectionFixture f(c.start, mode);
      f.select(0, 0);
      // Source mode has no table and uses the offset as it is; the other modes have to map it to
      // the shown text.
      f.select(f.editor->table() ? f.editor->table()->storageOffset(c.caret) : c.caret,
               f.editor->table() ? f.editor->table()->storageOffset(c.caret) : c.caret);
      f.key(Qt::Key_Return);
      f.settle();
      // Qt's own Shift+Return inserts a line separator character; here it must give the same \n as
      // a plain Return.
      f.key(Qt::Key_Return, Qt::ShiftModifier);
      f.settle();
      f.type(u"c"_qs);
      f.settle();
      EXPECT_EQ(f.editor->markdown(), c.expected);
      f.editor->undoSource();
      f.editor->undoSource();
      // The two Returns and the letter are undone by three steps, which brings back the exact
      // start.
      f.editor->undoSource();
      EXPECT_EQ(f.editor->markdown(), c.start);
    }
  }
}

// The application's palette is the scheme: a new one reaches the text, both ways.
TEST(ProjectionEditor, TheTextTakesTheSchemeOfANewApplicationPalette) {
  ProjectionFixture f(u"plain words"_qs);
  // The palette belongs to the whole application, so it is saved here and restored at the end to
  // keep later tests unaffected. The checks are EXPECTs, so a failure still reaches the restore.
  const QPalette system = QApplication::palette();
  for (Fairglow::Scheme scheme : {Fairglow::Scheme::dark, Fairglow::Scheme::light}) {
    QApplication::setPalette(Fairglow::palette(scheme));
    QCoreApplication::processEvents();  // widgets hear of it through posted events
    const QColor fg = Fairglow::color(Fairglow::ColorName::fg, scheme);
    EXPECT_EQ(f.editor->palette().color(QPalette::Text), fg);
    // The text carries its own foreground colour in its character format, so a new widget palette
    // alone would not recolour it.
    EXPECT_EQ(formatAt(*f.editor->document(), 0).foreground().color(), fg);
  }
  QApplication::setPalette(system);
}

}  // namespace
}  // namespace ostrel::shell
