// The appearance picked in the settings window while the app runs, end to end: every open window
// looks at once as one opened in that appearance does.
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "Nuvra/Views/activity_heatmap.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/frozen_day_view.h"
#include "Nuvra/Views/search_results.h"
#include "Nuvra/Views/today_stream.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "Nuvra/tests/e2e/window_pixels.h"

using namespace nuvra;
using ostrel::shell::ThemeOverride;

namespace {

QLabel* dayHeader(JournalWindow* window) {
  const QList<EntryDayView*> days = window->todayStream()->entryStream()->dayViews();
  return days.isEmpty() || !days.first()->isVisible() ? nullptr : days.first()->header();
}

TEST(AppearanceSwitch, EveryOpenWindowLooksAtOnceAsOneOpenedInThePickedAppearance) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("Walked to the river #outside #weather")));
  QTest::keyClicks(m.editor, QStringLiteral("Half a thought, not saved yet"));
  const qint64 entryDay = m.store->entries().first().createdAt;
  ASSERT_TRUE(QTest::qWaitFor([&] { return dayHeader(m.window) != nullptr; }, 30'000));
  QList<JournalWindow*> windows{m.window};

  // The first switch reaches views made in the light appearance, the second views made in the dark.
  for (ThemeOverride theme : {ThemeOverride::dark, ThemeOverride::light}) {
    SCOPED_TRACE("picked " + ostrel::shell::rawValue(theme).toStdString());
    ASSERT_NO_FATAL_FAILURE(e2e::pickAppearance(m, theme));
    JournalWindow* opened = m.app->makeWindow(std::nullopt);
    opened->resize(m.window->size());
    opened->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dayHeader(opened) != nullptr; }, 30'000));
    // The windows cascade: the pointer is taken off them all, so no row shows its hover buttons.
    QCursor::setPos(-1000, -1000);
    // The caret blinks: no editor holds the focus while the pictures are compared.
    for (JournalWindow* window : windows + QList{opened})
      if (QWidget* focus = window->focusWidget()) focus->clearFocus();
    AppModel& app = m.app->app();
    const struct {
      const char* name;
      std::function<void()> show;
      std::function<bool(JournalWindow*)> shown;
    } views[] = {
        {"Activity", [&] { app.setView(NuvraView::activity()); },
         [](JournalWindow* w) { return w->heatmap()->isVisible(); }},
        {"the entry's day", [&] { app.setView(NuvraView::day(entryDay)); },
         [](JournalWindow* w) {
           return w->dayView()->isVisible() && !w->dayView()->entryStream()->dayViews().isEmpty();
         }},
        {"the search for its tag", [&] { app.toggleTag(QStringLiteral("outside")); },
         [](JournalWindow* w) { return w->todayStream()->searchResults()->rows().size() == 1; }},
        {"Today", [&] { app.toggleTag(QStringLiteral("outside")); },
         [](JournalWindow* w) { return dayHeader(w) != nullptr; }},
    };
    for (const auto& view : views) {
      SCOPED_TRACE(view.name);
      view.show();
      for (JournalWindow* window : windows + QList{opened})
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.shown(window); }, 30'000));
      for (JournalWindow* window : windows) {
        SCOPED_TRACE("window " + std::to_string(windows.indexOf(window) + 1));
        // The window just opened may still be settling; a view left in the old colours never does.
        QStringList differing;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (differing = e2e::differingViews(window, opened)).isEmpty(); }, 5'000))
            << differing.join(QStringLiteral("; ")).toStdString();
      }
    }
    // Settled on Today: the composer's text and the day header read well on their backgrounds.
    for (JournalWindow* window : windows) {
      SCOPED_TRACE("window " + std::to_string(windows.indexOf(window) + 1));
      EXPECT_GE(e2e::inkContrast(window, window->composer()->field()->editor()), 4.5);
      EXPECT_GE(e2e::inkContrast(window, dayHeader(window)), 4.5);
    }
    windows.append(opened);
  }
  for (JournalWindow* window : windows) window->close();
  m.app.reset();
}

}  // namespace
