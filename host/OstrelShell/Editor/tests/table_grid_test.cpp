/*
 * Drives the table grids that lie over the projection editor and checks that what is done in them
 * reaches the markdown. GridFixture puts a table between two paragraphs, attaches the chrome and
 * settles, after which grid() gives the first table's view. The tests open a cell with a click,
 * type in its field and finish with a key, a save or a structure button. The expected markdown
 * comes from making the same change to the parsed table and serializing it with the core, so an
 * edit rewrites the whole table in the core's layout and leaves the text around it alone.
 */
#include "OstrelShell/Editor/table_block_view.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include "OstrelShell/Editor/grid_table.h"
#include "OstrelShell/Editor/projection_chrome.h"
#include "OstrelShell/Editor/table_object.h"
#include "OstrelShell/Editor/tests/projection_editor_support.h"

namespace ostrel::shell {
namespace {

using Mode = ProjectionEditorMode;
using Cell = TableBlockView::Cell;

// Row 0 is the header, so {1, 0} is the "1" and {1, 1} is the last cell.
const QString gridTableSource = u"| a | b |\n|---|---|\n| 1 | 2 |"_qs;

// The markdown the core writes for `table`.
QString written(const editor::GfmTable& table) { return QString::fromStdString(editor::serializeGfmTable(table)); }

struct GridFixture : ProjectionFixture {
  explicit GridFixture(const QString& table = gridTableSource, Mode mode = Mode::visual)
      : ProjectionFixture(u"intro\n\n"_qs + table + u"\n\nend"_qs, mode), chrome(new ProjectionChrome(*editor)) {
    // The field and the editor can report focus only inside the active window, and several tests
    // depend on that.
    QApplication::setActiveWindow(editor.get());
    editor->setFocus();
    settle();
  }
  // Null while the table is kept as text or is still out of view. Asked for afresh each time,
  // because the view may come and go.
  TableBlockView* grid() const { return chrome->tableView(0); }
  void click(Cell cell) { QTest::mouseClick(grid(), Qt::LeftButton, {}, grid()->cellRect(cell).center()); }
  void typeInCell(const QString& text) {
    // Selecting first makes the typed text replace the cell's content instead of adding to it.
    grid()->field()->selectAll();
    QTest::keyClicks(grid()->field(), text);
  }
  QString withTable(const editor::GfmTable& table) const { return u"intro\n\n"_qs + written(table) + u"\n\nend"_qs; }
  ProjectionChrome* chrome;
};

// Dereferences the result directly, so the source must be a table that gridTable() accepts.
editor::GfmTable tableOf(const QString& source) { return *gridTable(source); }

// Takes the table by value, so the caller's copy stays usable for further expectations.
editor::GfmTable withCell(editor::GfmTable table, int row, int col, const std::string& text) {
  table.cells[size_t(row)][size_t(col)] = text;
  return table;
}

TEST(TableGrid, TablesThatWouldLoseCellsStayText) {
  struct Case {
    const char* source;
    bool grid;
  };
  // The second table has more delimiter cells than headers and the third a row wider than its
  // header, where a cell would be lost. A row that is too short loses nothing and still becomes a
  // grid.
  for (const Case& c : {Case{"| a | b |\n|---|---|\n| 1 | 2 |", true}, Case{"| a |\n|---|---|", false},
                        Case{"| a |\n|---|\n| b | c |", false}, Case{"| a | b |\n|---|---|\n| 1 |", true}}) {
    SCOPED_TRACE(c.source);
    const QString source = QString::fromUtf8(c.source);
    EXPECT_EQ(gridTable(source).has_value(), c.grid);
    GridFixture f(source);
    EXPECT_EQ(f.grid() != nullptr, c.grid);
    // A grid is held in the storage by one object replacement character, and a table kept as text
    // has none.
    EXPECT_EQ(f.storage().contains(QChar(0xFFFC)), c.grid);
    if (c.grid) continue;
    // Edited as text: an edit reaches the markdown and the table's text stays whole.
    const qsizetype end = f.storage().size();
    f.select(end, end);
    f.type(u"!"_qs);
    f.settle();
    EXPECT_EQ(f.editor->markdown(), u"intro\n\n"_qs + source + u"\n\nend!"_qs);
  }
}

TEST(TableGrid, ACellEditReachesTheMarkdownAsOneUndoStep) {
  GridFixture f;
  ASSERT_NE(f.grid(), nullptr);
  const auto table = tableOf(gridTableSource);
  EXPECT_EQ(f.grid()->size(), f.grid()->metrics().viewSize(columnWidth(*f.editor->document())));
  f.click({1, 0});
  ASSERT_EQ(f.grid()->editing(), (Cell{1, 0}));
  EXPECT_TRUE(f.grid()->field()->hasFocus());
  EXPECT_EQ(f.grid()->field()->text(), u"1"_qs);
  f.typeInCell(u"one"_qs);
  QTest::keyClick(f.grid()->field(), Qt::Key_Return);  // commits; no row below
  EXPECT_FALSE(f.grid()->editing());
  const QString edited = f.withTable(withCell(table, 1, 0, "one"));
  EXPECT_EQ(f.editor->markdown(), edited);
  EXPECT_EQ(f.emitted.last(), edited);
  // With no row below to move to, the edit ends and the editor gets the focus back.
  EXPECT_EQ(QApplication::focusWidget(), f.editor.get());

  f.editor->undoSource();
  // Undo returns the table exactly as it was first written, not in the core's layout.
  EXPECT_EQ(f.editor->markdown(), u"intro\n\n"_qs + gridTableSource + u"\n\nend"_qs);
  ASSERT_NE(f.grid(), nullptr);
  EXPECT_EQ(f.grid()->model(), table);  // the grid shows the undone table
  f.editor->redoSource();
  EXPECT_EQ(f.editor->markdown(), edited);
}

TEST(TableGrid, TheEchoOfItsOwnWriteKeepsTheOpenEdit) {
  GridFixture f;
  f.click({0, 0});
  f.typeInCell(u"A"_qs);
  QTest::keyClick(f.grid()->field(), Qt::Key_Tab);  // writes, then edits the next cell
  ASSERT_EQ(f.grid()->editing(), (Cell{0, 1}));
  // Held to prove that the same widget survives the new projection; a replacement would lose the
  // open field along with its focus.
  TableBlockView* grid = f.grid();
  f.settle();  // the editor projects the written markdown again
  EXPECT_EQ(f.grid(), grid);
  EXPECT_EQ(f.grid()->editing(), (Cell{0, 1}));
  EXPECT_TRUE(f.grid()->field()->hasFocus());
  QTest::keyClicks(f.grid()->field(), u"Z"_qs);
  QTest::keyClick(f.grid()->field(), Qt::Key_Escape);  // drops what was typed
  EXPECT_FALSE(f.grid()->editing());
  // The "A" was written by Tab before Escape, so only the "Z" is lost.
  EXPECT_EQ(f.editor->markdown(), f.withTable(withCell(tableOf(gridTableSource), 0, 0, "A")));
}

TEST(TableGrid, KeysMoveBetweenCellsAndCommitFirst) {
  GridFixture f;
  const auto table = tableOf(gridTableSource);
  f.click({1, 1});  // the last cell: Tab appends a row and edits its first cell
  QTest::keyClick(f.grid()->field(), Qt::Key_Tab);
  EXPECT_EQ(f.grid()->editing(), (Cell{2, 0}));
  // Rows 0 and 1 exist, so inserting at 2 appends.
  EXPECT_EQ(f.editor->markdown(), f.withTable(*editor::tableInsertRow(table, 2)));
  f.click({0, 0});  // Shift+Tab on the first header cell commits and ends the edit
  f.typeInCell(u"head"_qs);
  QTest::keyClick(f.grid()->field(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_FALSE(f.grid()->editing());
  EXPECT_EQ(f.editor->markdown(), f.withTable(withCell(*editor::tableInsertRow(table, 2), 0, 0, "head")));

  // Cleared so that the count below covers just the two commits that follow, of which one writes.
  f.emitted.clear();
  f.click({1, 0});  // the same text after normalising writes nothing
  f.grid()->field()->setText(u"  1 "_qs);
  QTest::keyClick(f.grid()->field(), Qt::Key_Return);
  EXPECT_EQ(f.grid()->editing(), (Cell{2, 0}));  // Return goes down a row
  // Tabs and line breaks become single spaces, since a line break inside a cell would end the
  // table row.
  f.grid()->field()->setText(u"two\t\tlines\nhere"_qs);
  QTest::keyClick(f.grid()->field(), Qt::Key_Return, Qt::ControlModifier);  // commits, stays out of the grid
  EXPECT_FALSE(f.grid()->editing());
  ASSERT_EQ(f.emitted.size(), 1);
  EXPECT_EQ(f.grid()->model().cells[2][0], "two lines here");
}

TEST(TableGrid, ASaveCommitsTheOpenCellAndStructureButtonsTakeNoFocus) {
  GridFixture f;
  f.click({1, 1});
  f.typeInCell(u"typed"_qs);
  // Writes the cell without any key being pressed, as a save needs.
  f.chrome->commitPendingEdits();
  EXPECT_EQ(f.editor->markdown(), f.withTable(withCell(tableOf(gridTableSource), 1, 1, "typed")));

  f.click({1, 0});
  QToolButton* addRow = f.grid()->structureButton(TableBlockView::addRow);
  EXPECT_TRUE(addRow->isVisible());  // shown while a cell is open
  // A button that took the focus would pull it away from the open field.
  EXPECT_EQ(addRow->focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(addRow, Qt::LeftButton);
  EXPECT_EQ(f.grid()->model().cells.size(), 3u);
  // The new row goes below the open cell, and the edit moves into it.
  EXPECT_EQ(f.grid()->editing(), (Cell{2, 0}));
  QTest::mouseClick(f.grid()->structureButton(TableBlockView::deleteColumn), Qt::LeftButton);
  // The alignments hold one entry per column, so one column is left, and the last one cannot be
  // deleted.
  EXPECT_EQ(f.grid()->model().align.size(), 1u);
  EXPECT_FALSE(f.grid()->structureButton(TableBlockView::deleteColumn)->isEnabled());
  EXPECT_EQ(f.editor->markdown(), f.withTable(f.grid()->model()));
}

TEST(TableGrid, WideGridsScrollInTheirFrameAndFarOnesWaitForTheView) {
  // The first header alone is 204 characters long, to make the grid wider than the text column.
  const QString wide = u"| "_qs + QString(u"wide header text "_qs).repeated(12) + u"| b |\n|---|---|\n| 1 | 2 |"_qs;
  GridFixture f(wide);
  ASSERT_NE(f.grid(), nullptr);
  const double column = columnWidth(*f.editor->document());
  EXPECT_LE(f.grid()->width(), column);
  EXPECT_GT(f.grid()->metrics().gridWidth, column);
  f.click({1, 1});  // the cell off to the right comes into the frame
  // cellRect() is relative to the view, so lying inside its rect shows that the grid has scrolled.
  EXPECT_TRUE(f.grid()->rect().contains(f.grid()->cellRect({1, 1})));

  QString far = u"intro\n\n"_qs;
  // Enough paragraphs to push the table well below the visible part.
  for (int i = 0; i < 200; ++i) far += u"paragraph\n\n"_qs;
  ProjectionFixture g(far + gridTableSource);
  auto* chrome = new ProjectionChrome(*g.editor);
  g.settle();
  EXPECT_EQ(chrome->tableView(0), nullptr);
  // Scrolling alone must create the view; there is no settle() before the next check.
  g.editor->verticalScrollBar()->setValue(g.editor->verticalScrollBar()->maximum());
  ASSERT_NE(chrome->tableView(0), nullptr);
  // Its line was already as tall as the grid: nothing jumps when it comes.
  const qsizetype at = g.storage().indexOf(QChar(0xFFFC));
  QTextCursor cursor(g.editor->document());
  // A cursor's charFormat() describes the character before it, so it has to stand just after the
  // object.
  cursor.setPosition(int(at) + 1);
  auto* handler = g.editor->document()->documentLayout()->handlerForObject(TableObject::objectType);
  EXPECT_EQ(handler->intrinsicSize(g.editor->document(), int(at), cursor.charFormat()),
            QSizeF(chrome->tableView(0)->size()));
}

}  // namespace
}  // namespace ostrel::shell
