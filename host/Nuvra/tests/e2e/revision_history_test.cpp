// The revision history marks its selected row: the row's fill stands apart from the sheet in the
// light and the dark appearance, and a screen reader hears it selected.
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/Views/revision_history.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "Nuvra/tests/e2e/window_pixels.h"

using namespace nuvra;
using ostrel::shell::ThemeOverride;

namespace {

// A single saved entry gives a history of one row, which must be selected without any click. For
// each theme the test opens the sheet by setting the entry in the app's state, compares two pixels
// from a picture of it, and closes it by clearing that state.
TEST(RevisionHistory, TheSelectedRowStandsApartFromTheSheetInBothAppearances) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("Words worth keeping")));
  for (ThemeOverride theme : {ThemeOverride::light, ThemeOverride::dark}) {
    const QString name = ostrel::shell::rawValue(theme);
    SCOPED_TRACE(name.toStdString());
    ASSERT_NO_FATAL_FAILURE(e2e::pickAppearance(m, theme));
    m.app->settingsWindow()->close();
    m.app->app().setRevisionHistoryEntry(m.store->entries().first());
    RevisionHistorySheet* sheet = m.window->historySheet();
    ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
    QTest::qWait(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->rows().size() == 1; }, 30'000));
    RevisionRow* row = sheet->rows().first();
    ASSERT_TRUE(row->isSelected());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(spoken);
    EXPECT_TRUE(spoken->state().selected);

    const QImage shown = e2e::picture(sheet);
    // Sampled near the left edge, halfway down the row. For a row 40 pixels high this is y = 20,
    // and the sheet's own colour is then read at y = 46.
    const QRgb fill = shown.pixel(row->mapTo(sheet, QPoint(4, row->height() / 2)));
    const QRgb sheetColour = shown.pixel(row->mapTo(sheet, QPoint(4, row->height() + 6)));  // below the last row
    EXPECT_NE(fill, sheetColour) << "the fill is the sheet's own colour";
    EXPECT_GE(e2e::contrast(fill, sheetColour), 1.1) << "the fill is too close to the sheet's colour to be seen";
    e2e::keepPicture(shown, QStringLiteral("revision-history-") + name);
    m.app->app().setRevisionHistoryEntry(std::nullopt);
    // Without this wait the next round could pick up the sheet that is still closing, drawn for
    // the earlier theme.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.window->historySheet(); }, 30'000));
  }
  m.window->close();
  m.app.reset();
}

}  // namespace
