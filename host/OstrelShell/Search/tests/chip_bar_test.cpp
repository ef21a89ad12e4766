/*
 * Tests the chip bar and the suggestion list as bare widgets, with no search behind them. Both are
 * filled from plain values, and clicks come back as signals: the bar reports the index of a chip
 * and leaves its chips as they are, the list hands over the suggestion of the row. Two tests draw
 * the widgets over a red parent and read single pixels, where red means that nothing was painted
 * on top.
 */
#include "OstrelShell/Search/chip_bar.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "OstrelShell/Search/tests/chip_search_fixture.h"

using namespace ostrel::shell;
using ostrel::shell::testing::chipTestFacets;
using ostrel::shell::testing::tagChip;
namespace core = ostrel::binding::search;
namespace suggestion = core::search_suggestion;

TEST(ChipBar, ClicksReportTheChipIndexAndChangeNothing) {
  ChipBar bar;
  bar.resize(600, 40);
  bar.setChips(chipTestFacets(), {tagChip("a"), tagChip("b"), tagChip("c")});
  bar.show();
  // A spy records from its creation on, so both have to exist before the clicks.
  QSignalSpy cycled(&bar, &ChipBar::cycle);
  QSignalSpy removed(&bar, &ChipBar::remove);
  ASSERT_EQ(bar.count(), 3);
  // The last chip is used because a wrong index that fell back to 0 would go unnoticed on the
  // first.
  QTest::mouseClick(bar.chipAt(2)->toggleButton(), Qt::LeftButton);
  QTest::mouseClick(bar.chipAt(2)->removeButton(), Qt::LeftButton);
  ASSERT_EQ(cycled.count(), 1);
  EXPECT_EQ(cycled.at(0).at(0).toInt(), 2);
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed.at(0).at(0).toInt(), 2);
  EXPECT_EQ(bar.count(), 3);
  EXPECT_EQ(bar.chipAt(2)->text(), QStringLiteral("#c"));
}

TEST(ChipBar, ChipTextsLabelsAndColours) {
  // An excluded tag starts with U+2212, the minus sign, not the keyboard hyphen, and takes the
  // warning colour. Facets without a sigil read key:value, and tags inside a value stay as typed.
  const struct {
    SearchChip chip;
    const char* text;
    Fairglow::ColorName color;
  } cases[] = {{tagChip("work"), "#work", Fairglow::ColorName::accent},
               {tagChip("work", true), "\u2212#work", Fairglow::ColorName::warn},
               {{"after", "2024-05-01", false}, "after:2024-05-01", Fairglow::ColorName::accent},
               {{"has", "<b>title</b>", false}, "has:<b>title</b>", Fairglow::ColorName::accent}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ChipBar bar;
    bar.setChips(chipTestFacets(), {c.chip});
    const ChipView* view = bar.chipAt(0);
    ASSERT_NE(view, nullptr);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(view->text(), text);
    EXPECT_EQ(view->textColor(), c.color);
    EXPECT_EQ(view->toggleButton()->accessibleName(), "Toggle " + text + " filter");
    EXPECT_EQ(view->toggleButton()->accessibleDescription(), "Cycles this filter between including and excluding");
    EXPECT_EQ(view->removeButton()->accessibleName(), "Remove " + text + " filter");
  }
}

TEST(SuggestionList, RowTextsAndCounts) {
  const auto facets = chipTestFacets();
  // No count and a count of 0 have to stay apart: the first shows nothing, the second "0".
  // 4000000000 is above 2147483647, the largest signed 32-bit number, and would turn negative if
  // narrowed to one. A facet row lists its label and then its hint, if it has one.
  const struct {
    const char* name;
    SearchSuggestion suggestion;
    const char* main;
    std::vector<QString> details;
    std::optional<QString> count;
  } cases[] = {
      {"value without count", suggestion::Value{facets[0], tagChip("work"), std::nullopt}, "#work", {}, {}},
      {"value with 0", suggestion::Value{facets[0], tagChip("work", true), 0u}, "\u2212#work", {}, "0"},
      {"value with big count", suggestion::Value{facets[1], {"has", "title", false}, 4000000000u},
       "has:title", {}, "4000000000"},
      {"facet with hint", suggestion::Facet{facets[2], false, "after:"}, "after:", {"After", "YYYY-MM-DD"}, {}},
      {"facet without hint", suggestion::Facet{facets[0], true, "#"}, "\u2212#", {"Tag"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuggestionRow row(c.suggestion);
    EXPECT_EQ(row.mainText(), QString::fromUtf8(c.main));
    EXPECT_EQ(row.detailTexts(), c.details);
    EXPECT_EQ(row.countText(), c.count);
  }
}

TEST(SuggestionList, ClickAnywhereInARowAcceptsItsSuggestion) {
  const auto facets = chipTestFacets();
  const std::vector<SearchSuggestion> suggestions{suggestion::Value{facets[0], tagChip("wo"), std::nullopt},
                                                  suggestion::Value{facets[0], tagChip("work"), 3u}};
  SuggestionList list;
  list.resize(400, 200);
  list.setSuggestions(suggestions);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QSignalSpy accepted(&list, &SuggestionList::accepted);
  SuggestionRow* row = list.rowAt(1);
  ASSERT_NE(row, nullptr);
  // The row fills the viewport, so the click 60 pixels from its right edge still lands on it, well
  // away from the short text.
  EXPECT_EQ(row->width(), list.viewport()->width());
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 60, row->height() / 2));
  ASSERT_EQ(accepted.count(), 1);
  // The two suggestions differ in value and count, and the whole suggestion is compared, so the
  // signal of the wrong row would fail.
  EXPECT_EQ(accepted.at(0).at(0).value<SearchSuggestion>(), suggestions[1]);
  EXPECT_EQ(list.contentHeight(), 2 * (row->sizeHint().height() + 1));  // a divider after every row
}

TEST(ChipBar, TheBarAndTheListShowWhatLiesBehindThem) {
  QWidget behind;
  behind.setAutoFillBackground(true);
  QPalette palette = behind.palette();
  palette.setColor(QPalette::Window, Qt::red);
  behind.setPalette(palette);
  behind.resize(320, 200);
  ChipBar bar(&behind);
  bar.setChips(chipTestFacets(), {tagChip("work")});
  bar.setGeometry(0, 0, 320, bar.height());
  SuggestionList list(&behind);
  list.setSuggestions(SearchQueryModel::suggestions(chipTestFacets({"work", "world"}), "#wo", {}, 6));
  list.setGeometry(0, 60, 320, 140);
  // grab() renders the parent with its children into a pixmap, so nothing has to be on screen.
  const QImage shot = behind.grab().toImage();
  EXPECT_EQ(shot.pixelColor(310, 2), QColor(Qt::red));     // right of the chips
  // The list covers y 60 to 199, so this point lies inside it but below its two rows.
  EXPECT_EQ(shot.pixelColor(310, 195), QColor(Qt::red));   // under the last row
  // A taller list leaves its rows at their own height, one under the other.
  ASSERT_GE(list.count(), 2);
  EXPECT_EQ(list.rowAt(0)->height(), list.rowAt(0)->sizeHint().height());
  EXPECT_EQ(list.rowAt(1)->y(), list.rowAt(0)->height() + 1);
}

// The bar under them shows there is more; the row keeps its chips' whole height above it.
TEST(ChipBar, ChipsWiderThanTheBarScrollUnderAVisibleBar) {
  ChipBar bar;
  std::vector<SearchChip> chips;
  for (const char* name : {"one", "two", "three", "four", "five", "six", "seven"}) chips.push_back(tagChip(name));
  bar.setChips(chipTestFacets(), chips);
  // Seven chips do not fit into 120 pixels. The height is left as the bar has it, since that
  // height is what the last check is about.
  bar.resize(120, bar.height());
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  // A maximum above 0 means that part of the row lies outside the viewport.
  EXPECT_GT(bar.horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(bar.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(bar.verticalScrollBar()->isVisible());
  EXPECT_GE(bar.viewport()->height(), bar.chipAt(0)->height());
}

TEST(SuggestionList, EveryRowTheLastIncludedIsFollowedByADivider) {
  const auto facets = chipTestFacets({"work", "world", "wool"});
  // With one suggestion the first row is also the last; with three there are rows between. The
  // three tags begin with "wo", so the limit alone sets the number of rows.
  for (const int64_t count : {1, 3}) {
    SCOPED_TRACE(count);
    QWidget behind;
    behind.setAutoFillBackground(true);
    QPalette palette = behind.palette();
    palette.setColor(QPalette::Window, Qt::red);
    behind.setPalette(palette);
    behind.resize(320, 240);
    SuggestionList list(&behind);
    list.setSuggestions(SearchQueryModel::suggestions(facets, "#wo", {}, count));
    list.setGeometry(0, 0, 320, 240);
    ASSERT_EQ(list.count(), count);
    const QImage shot = behind.grab().toImage();
    for (int i = 0; i < list.count(); ++i) {
      const SuggestionRow* row = list.rowAt(i);
      // A row of height h covers 0 to h - 1, so y = h is the first pixel beneath it, here turned
      // into the parent's coordinates.
      const int below = row->mapTo(&behind, QPoint(0, row->height())).y();
      EXPECT_NE(shot.pixelColor(100, below), QColor(Qt::red)) << "row " << i;
      // Under the last row the divider has to be one pixel thick, with the background showing
      // again right after it. Under the others the next row begins there, so there is no red to
      // look for.
      if (i + 1 == list.count()) {
        EXPECT_EQ(shot.pixelColor(100, below + 1), QColor(Qt::red));
      }
    }
  }
}
