// The searches end to end, on entries written through the composer: a tag picked from the sidebar's
// suggestions lists that tag's entries; "Search Everywhere" opens the day of the entry found.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/tests/e2e/mounted_app.h"
#include "Nuvra/Views/frozen_day_view.h"
#include "Nuvra/Views/search_results.h"
#include "Nuvra/Views/today_stream.h"
#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Chrome/suite_sidebar.h"
#include "OstrelShell/Search/snippet_text.h"
#include "OstrelShell/Search/advanced_search_view.h"
#include "OstrelShell/Search/chip_bar.h"

using namespace nuvra;

namespace {

// Types `text` into the composer and commits it with Ctrl+Return, so the window must already be
// mounted by `startAndSave`. A failed ASSERT only leaves this function, so callers wrap the call
// in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void saveAnother(e2e::MountedApp& m, const QString& text) {
  const qsizetype before = m.store->entries().size();
  m.editor->setFocus();
  QTest::keyClicks(m.editor, text);
  QTest::keyClick(m.editor, Qt::Key_Return, Qt::ControlModifier);
  // Counting from `before` lets this follow any number of saves: with one entry in the store it
  // waits for exactly two.
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.store->entries().size() == before + 1; }, 30'000));
  // Shown at once, searchable once the journal has taken it.
  ASSERT_TRUE(nuvra::waitUntilTaken(*m.store));
}

// Three entries go in, tagged #work, #home and not at all, so a filter that lets through another
// tag or untagged text shows more than one row.
TEST(Search, AHashtagPickedInTheSidebarListsOnlyItsEntries) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("planning the week #work")));
  ASSERT_NO_FATAL_FAILURE(saveAnother(m, QStringLiteral("a walk in the park #home")));
  ASSERT_NO_FATAL_FAILURE(saveAnother(m, QStringLiteral("the week ahead, no tag")));

  ostrel::shell::SidebarSearchField* field = m.window->suiteSidebar()->searchField();
  field->focusField();
  QTest::keyClicks(field->lineEdit(), QStringLiteral("#"));
  ostrel::shell::SuggestionList* list = field->suggestionList();
  ostrel::shell::SuggestionRow* work = nullptr;
  // The suggestions fill in while the event loop turns, so each poll goes through the rows again.
  // The wait ends on the pass that sets `work`, which leaves the pointer taken from the list as it
  // stands then.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (int i = 0; i < list->count(); ++i) {
          if (list->rowAt(i)->mainText() == QStringLiteral("#work")) work = list->rowAt(i);
        }
        return work != nullptr;
      },
      30'000));
  // The click lands 4 pixels from the right edge at mid-height, so the row has to take a click
  // well away from the start of its text.
  QTest::mouseClick(work, Qt::LeftButton, {}, QPoint(work->width() - 4, work->height() / 2));
  ASSERT_EQ(field->chipBar()->count(), 1);
  EXPECT_EQ(field->chipBar()->chipAt(0)->text(), QStringLiteral("#work"));

  SearchResults* results = m.window->todayStream()->searchResults();
  ASSERT_TRUE(QTest::qWaitFor([&] { return results->rows().size() == 1 && results->isVisible(); }, 30'000));
  EXPECT_TRUE(results->rows()[0]->snippet()->text().contains(QStringLiteral("planning the week")));
  m.window->close();
  m.app.reset();
}

TEST(Search, SearchEverywhereOpensTheDayOfTheEntryFound) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("Walked out to the lighthouse")));
  // Taken before the search: the day this time falls on is the view the test expects to land on.
  const qint64 written = m.store->entries().first().createdAt;
  QTest::keyClick(m.window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.window->searchSheet() != nullptr; }, 30'000));
  ostrel::shell::AdvancedSearchView* sheet = m.window->searchSheet();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  QTest::keyClicks(sheet->field(), QStringLiteral("lighthouse"));
  // Return follows the typing with no wait for hits, so it may arrive while the search still runs.
  // The wait below covers both the search and the change of view.
  QTest::keyClick(sheet->field(), Qt::Key_Return);

  ASSERT_TRUE(QTest::qWaitFor([&] { return m.app->app().view() == NuvraView::day(written); }, 30'000));
  EXPECT_EQ(m.window->currentDetail(), static_cast<QWidget*>(m.window->dayView()));
  EXPECT_FALSE(m.app->app().showingAdvancedSearch());
  m.window->close();
  m.app.reset();
}

// Each hit of Search Everywhere is in the keyboard's reach: Tab and Shift+Tab go from the field
// through the hits in order to "Done" and back, the hit with the focus shows it, Return or Space
// opens that hit, and a screen reader reads its text.
TEST(Search, EveryHitOfSearchEverywhereTakesTheFocusInOrderAndOpensFromTheKeyboard) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("lighthouse at dawn")));
  ASSERT_NO_FATAL_FAILURE(saveAnother(m, QStringLiteral("lighthouse at noon")));
  ASSERT_NO_FATAL_FAILURE(saveAnother(m, QStringLiteral("lighthouse at dusk")));
  // Sends the key to whichever widget has the focus at that moment, so repeated calls walk the
  // focus chain from where the last one ended.
  const auto tab = [](bool back = false) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
  };
  // `tabs` counts the Tab presses from the field to the hit to open: 2 reaches `rows[1]`, opened
  // with Space, and 3 reaches `rows[2]`, opened with Return.
  struct Case {
    Qt::Key open;
    int tabs;
  } cases[] = {{Qt::Key_Space, 2}, {Qt::Key_Return, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    // The round before ended on a day view, and the entries are all written during this test.
    // Without going back to Today, the wait for the chosen day could be met before any hit was
    // opened.
    m.app->app().setView(NuvraView::today());
    m.app->app().setShowingAdvancedSearch(true);
    ostrel::shell::AdvancedSearchView* sheet = m.window->searchSheet();
    ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
    QTest::keyClicks(sheet->field(), QStringLiteral("lighthouse"));
    // The row pointers are kept for the rest of the round, so they are taken only once the search
    // has ended with all three hits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isSearching() && sheet->rows().size() == 3; }, 30'000));
    const QList<ostrel::shell::ResultRow*> rows = sheet->rows();
    // Qt passes over hidden widgets when Tab moves the focus, so the walk below needs each row
    // visible first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(rows.begin(), rows.end(), [](QWidget* row) { return row->isVisible(); }); }, 30'000));
    for (ostrel::shell::ResultRow* row : rows) {
      QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(row);
      ASSERT_TRUE(spoken);
      EXPECT_TRUE(spoken->state().focusable);
      // The snippet may be spoken as the name or as the description, so both are joined. The match
      // marks are cut from the expected text: "<mark>lighthouse</mark> at noon" is looked for as
      // "lighthouse at noon".
      const QString said = spoken->text(QAccessible::Name) + u' ' + spoken->text(QAccessible::Description);
      const QString text = QString::fromStdString(row->hit().snippet).remove(QStringLiteral("<mark>")).remove(QStringLiteral("</mark>"));
      EXPECT_TRUE(said.contains(text)) << said.toStdString() << " without " << text.toStdString();
    }
    // Grabbed before the first Tab, while the focus is not yet on a hit; the same row is compared
    // with it once Shift+Tab has brought the focus back.
    const QImage unfocused = rows[0]->grab().toImage();
    for (int i = 0; i < 3; ++i) {
      tab();
      if (i == 0 && c.open == Qt::Key_Space) e2e::keepPicture(sheet->grab().toImage(), QStringLiteral("search-everywhere-tab"));
      ASSERT_EQ(QApplication::focusWidget(), rows[i]) << "Tab " << i + 1 << " reached "
                                                      << QApplication::focusWidget()->metaObject()->className();
    }
    tab();
    EXPECT_EQ(QApplication::focusWidget(), sheet->doneButton());
    // Starts from the Done button and goes back over rows 2, 1 and 0. It must end on `rows[0]`, as
    // the picture comparison and the next Tab presses both start there.
    for (int i = 2; i >= 0; --i) {
      tab(true);
      ASSERT_EQ(QApplication::focusWidget(), rows[i]) << "Shift+Tab to " << i;
    }
    EXPECT_NE(rows[0]->grab().toImage(), unfocused) << "the hit with the focus shows it";
    // One press fewer than `tabs`, since the focus is already on the first hit: Space needs one
    // more Tab to `rows[1]`, Return two to `rows[2]`.
    for (int i = 0; i < c.tabs - 1; ++i) tab();
    // Read before the key is pressed, because opening a hit closes the sheet that shows these
    // rows.
    const qint64 chosen = rows[c.tabs - 1]->hit().createdAtMs;
    QTest::keyClick(QApplication::focusWidget(), c.open);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.app->app().view() == NuvraView::day(chosen); }, 30'000));
    // The next round takes its sheet from `searchSheet()` straight after asking for it, so the old
    // one has to be gone by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.window->searchSheet() == nullptr; }, 30'000));
  }
  m.window->close();
  m.app.reset();
}

}  // namespace
