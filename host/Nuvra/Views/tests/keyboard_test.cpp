// The journal window from the keyboard alone: Tab order, the arrows in the rail and the stream,
// Return and Space.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>

#include <functional>

#include <gtest/gtest.h>

#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/search_results.h"
#include "Nuvra/Views/today_stream.h"
#include "Nuvra/Views/tests/views_fixture.h"
#include "OstrelShell/Chrome/sidebar_row.h"
#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Chrome/suite_sidebar.h"

using namespace nuvra;

namespace {

// A shown, active window on two days: today with a tagged entry and a linked one, yesterday with one.
class KeyboardWindow : public ViewsFixture {
 protected:
  // The entries are listed newest first, ten and nine hours into kDec9 and nine hours into the day
  // before. Their bodies must differ in their first four letters, since focused() names a row by
  // just those: "Tea ", "Read" and "Yest".
  KeyboardWindow()
      : store_(makeStore({entry(kDec9 + 10 * kHour, u"Tea with #plan"_qs),
                          entry(kDec9 + 9 * kHour, u"Read [docs](https://example.com/docs)"_qs),
                          entry(kDec9 - kDay + 9 * kHour, u"Yesterday walk"_qs)})),
        window_(app_, clock()) {
    // The same UTC zone goes to the window and to the day listing, so both split the entries into
    // the same two days.
    window_.setStore(store_.get(), nullptr, QTimeZone::utc());
    window_.setDays(store_->days(QTimeZone::utc(), now()));
    window_.show();
    QApplication::setActiveWindow(&window_);
    // No widget has the focus until the window is active, and press() sends its keys to the focus
    // widget. A constructor can't use ASSERT_TRUE, which returns on failure, so a timeout here is
    // recorded and the test body still runs.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // What has the focus, by name.
  QString focused() const {
    // The known widgets are compared first and the ancestors searched last, so a widget gets its
    // most exact name.
    QWidget* w = QApplication::focusWidget();
    if (!w) return u"none"_qs;
    if (w == window_.suiteSidebar()->searchField()->lineEdit()) return u"search"_qs;
    if (w == window_.rail()->todayRow()) return u"today"_qs;
    if (w == window_.rail()->activityRow()) return u"activity"_qs;
    // The day list is one widget holding the focus for all its rows, so the day is told by its
    // current index.
    if (w == window_.rail()->dayList()) return u"day %1"_qs.arg(window_.rail()->dayList()->currentIndex());
    // In the composer a push button reads as "save" and whatever else has the focus as "composer".
    if (window_.composer()->isAncestorOf(w)) return qobject_cast<QPushButton*>(w) ? u"save"_qs : u"composer"_qs;
    // left(4) keeps the trailing space: "Tea with #plan" gives "row Tea ", and the expected names
    // carry that space too.
    if (auto* row = qobject_cast<EntryRow*>(w)) return u"row "_qs + row->entry().body.left(4);
    if (auto* hit = qobject_cast<SearchHitRow*>(w)) return u"hit "_qs + hit->hit().snippet.left(4);
    // The row itself was ruled out above, so the walk starts at the parent. Parts of a row other
    // than its body label share one name, "child " and the letters, so two neighbouring stops in a
    // row can read the same.
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
      if (auto* row = qobject_cast<EntryRow*>(up)) {
        return (w == row->bodyLabel() ? u"body "_qs : u"child "_qs) + row->entry().body.left(4);
      }
    }
    // An unexpected widget still gives a readable mismatch, by its class name.
    return QString::fromLatin1(w->metaObject()->className());
  }

  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Each key goes to whatever has the focus now, so a step starts where the one before it ended.
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
  }

  // Declared before the window, which is given a plain pointer to it: members are destroyed in
  // reverse order, so the window goes first.
  std::unique_ptr<NuvraStore> store_;
  JournalWindow window_;
};

struct KeyStep {
  int key;
  Qt::KeyboardModifiers modifiers;
  const char* focus;                     // the focused widget after the key; "" when it does not matter
  std::function<bool(const AppModel&)> view;  // the app state after it, when it matters
};

// A free function can't reach the fixture's protected members, so the test passes in lambdas for
// the keys and the focus, and the model by reference. The checks are EXPECTs: after a wrong step
// the rest still run from where the focus landed, so the first failure is the one to read.
void runSteps(KeyboardWindow& window, const std::function<void(int, Qt::KeyboardModifiers)>& press,
              const std::function<QString()>& focused, const AppModel& app, const QList<KeyStep>& steps) {
  int n = 0;
  for (const KeyStep& step : steps) {
    // Several steps expect the same focus, so the trace numbers them, counting from 0.
    SCOPED_TRACE(testing::Message() << "step " << n++ << ", expecting " << step.focus);
    press(step.key, step.modifiers);
    if (*step.focus) {
      EXPECT_EQ(focused().toStdString(), step.focus);
    }
    // A step with {} here holds an empty function, which tests false and is skipped.
    if (step.view) {
      EXPECT_TRUE(step.view(app));
    }
  }
  (void)window;
}

bool showsToday(const AppModel& app) { return app.view() == NuvraView::today() && !app.searching(); }
bool showsActivity(const AppModel& app) { return app.view() == NuvraView::activity(); }
bool showsDec8(const AppModel& app) { return app.view() == NuvraView::day(kDec9 - kDay); }

}  // namespace

TEST_F(KeyboardWindow, TabGoesInReadingOrderAndTheArrowsWalkTheRail) {
  app_.setDraft(u"a draft"_qs);  // the save button takes the focus only while there is something to save
  window_.suiteSidebar()->focusSearch();
  ASSERT_EQ(focused(), u"search"_qs);
  // Down passes over three widgets, the today row, the activity row and the day list, and then
  // moves inside the list from day 0 to day 1. Arrows move only the focus: after Return on day 1,
  // Up reaches day 0 while December 8 is still shown. Tab takes the list as a single stop, so from
  // day 0 it goes on to the composer and not to day 1.
  const QList<KeyStep> steps = {
      {Qt::Key_Tab, {}, "today", {}},
      {Qt::Key_Down, {}, "activity", {}},
      {Qt::Key_Down, {}, "day 0", {}},
      {Qt::Key_Down, {}, "day 1", {}},
      {Qt::Key_Down, {}, "day 1", {}},  // the last day keeps the focus
      {Qt::Key_Return, {}, "day 1", showsDec8},
      {Qt::Key_Up, {}, "day 0", showsDec8},
      {Qt::Key_Up, {}, "activity", {}},
      {Qt::Key_Space, {}, "activity", showsActivity},
      {Qt::Key_Up, {}, "today", {}},
      {Qt::Key_Up, {}, "today", {}},
      {Qt::Key_Return, {}, "today", showsToday},
      {Qt::Key_Tab, {}, "activity", {}},
      {Qt::Key_Tab, {}, "day 0", {}},
      {Qt::Key_Tab, {}, "composer", {}},
      {Qt::Key_Tab, {}, "save", {}},
      {Qt::Key_Tab, {}, "row Tea ", {}},
      {Qt::Key_Tab, Qt::ShiftModifier, "save", {}},
      {Qt::Key_Tab, Qt::ShiftModifier, "composer", {}},
      {Qt::Key_Tab, Qt::ShiftModifier, "day 0", {}},
  };
  runSteps(*this, [this](int key, Qt::KeyboardModifiers m) { press(key, m); }, [this] { return focused(); }, app_,
           steps);
}

TEST_F(KeyboardWindow, TheArrowsWalkTheStreamAndReturnOpensALinkOrAHit) {
  EntryDayView* today = window_.todayStream()->entryStream()->dayViews().at(0);
  today->rows().at(0)->setFocus(Qt::TabFocusReason);
  // The arrows go from row to row and skip what is inside; Tab stops at the parts as well. "child
  // Tea " stands twice in each direction because the clock button and the chip share that name, so
  // it is the number of steps that shows both were visited.
  const QList<KeyStep> steps = {
      {Qt::Key_Down, {}, "row Read", {}},
      {Qt::Key_Down, {}, "row Yest", {}},  // across the day's header
      {Qt::Key_Down, {}, "row Yest", {}},
      {Qt::Key_Up, {}, "row Read", {}},
      {Qt::Key_Up, {}, "row Tea ", {}},
      {Qt::Key_Tab, {}, "body Tea ", {}},  // the body, on its link
      {Qt::Key_Tab, {}, "child Tea ", {}},  // the clock button at the row's top
      {Qt::Key_Tab, {}, "child Tea ", {}},  // the chip below
      {Qt::Key_Tab, {}, "row Read", {}},
      {Qt::Key_Tab, Qt::ShiftModifier, "child Tea ", {}},
      {Qt::Key_Tab, Qt::ShiftModifier, "child Tea ", {}},
      {Qt::Key_Tab, Qt::ShiftModifier, "body Tea ", {}},
      {Qt::Key_Tab, Qt::ShiftModifier, "row Tea ", {}},
      // Return on the row opens its link: the tag's search.
      {Qt::Key_Return, {}, "", [](const AppModel& app) { return app.searching() && app.query() == u"#plan"_qs; }},
  };
  runSteps(*this, [this](int key, Qt::KeyboardModifiers m) { press(key, m); }, [this] { return focused(); }, app_,
           steps);

  // The hits of a search: the arrows go from hit to hit, Return opens one.
  app_.setQuery(u"e"_qs);
  searchTextChanged(app_);
  QApplication::processEvents();  // the new rows show
  const QList<SearchHitRow*> hits = window_.todayStream()->searchResults()->rows();
  // Asserted, since hits[0] and hits[1] are used next.
  ASSERT_EQ(hits.size(), 3);
  hits[0]->setFocus(Qt::TabFocusReason);
  // Copied before any key is pressed, because Return ends the search that these rows belong to.
  const qint64 second = hits[1]->hit().createdAtMs;
  // Down, Down, Up from hit 0 ends on hit 1, so Return must show the day of that hit's creation
  // time.
  const QList<KeyStep> hitSteps = {
      {Qt::Key_Down, {}, "hit Read", {}},
      {Qt::Key_Down, {}, "hit Yest", {}},
      {Qt::Key_Up, {}, "hit Read", {}},
      {Qt::Key_Return, {}, "",
       [second](const AppModel& app) { return app.view() == NuvraView::day(second) && !app.searching(); }},
  };
  runSteps(*this, [this](int key, Qt::KeyboardModifiers m) { press(key, m); }, [this] { return focused(); }, app_,
           hitSteps);
}

TEST_F(KeyboardWindow, ARowListsItsBodysLinksInOrder) {
  const EntryRow* linked = window_.todayStream()->entryStream()->dayViews().at(0)->rows().at(1);
  // A Markdown link is listed by its target, not by its label "docs".
  EXPECT_EQ(linked->links(), QStringList{u"https://example.com/docs"_qs});
  const EntryRow* tagged = window_.todayStream()->entryStream()->dayViews().at(0)->rows().at(0);
  EXPECT_EQ(tagged->links(), QStringList{u"bwtag://plan"_qs});
}

// Years of days: the rail is far taller than the sidebar.
TEST_F(ViewsFixture, ShiftTabFromTheComposerShowsTheRailsCurrentDayInView) {
  QList<JournalEntry> entries;
  // One entry a day, newest first, from kDec9 back to 999 days earlier.
  for (int i = 0; i < 1000; ++i) entries.append(entry(kDec9 - i * kDay + 9 * kHour, u"day"_qs));
  const std::unique_ptr<NuvraStore> store = makeStore(entries);
  JournalWindow window(app_, clock());
  window.setStore(store.get(), nullptr, QTimeZone::utc());
  window.setDays(store->days(QTimeZone::utc(), now()));
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  app_.focusComposer();
  ASSERT_TRUE(window.composer()->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  DayRowList* list = window.rail()->dayList();
  ASSERT_EQ(QApplication::focusWidget(), list);
  EXPECT_EQ(list->currentIndex(), 0);  // the newest day, none being chosen
  QScrollArea* area = window.suiteSidebar()->scrollArea();
  // rowRect is in the list's own coordinates. Mapping the list's origin to the viewport gives the
  // offset between them, negative once scrolled: a row at y 40 in a list whose top is 30 above the
  // viewport lands at y 10.
  const QRect row = list->rowRect(list->currentIndex()).translated(list->mapTo(area->viewport(), QPoint()));
  // contains() asks for the whole row, so one cut off at an edge fails.
  EXPECT_TRUE(area->viewport()->rect().contains(row)) << "the current day is at " << row.y() << " of "
                                                      << area->viewport()->height();
  // The variable is a path prefix: "/tmp/a" writes /tmp/a-focus.png. Unset or empty, nothing is
  // saved.
  if (const QByteArray shot = qgetenv("NUVRA_TEST_SHOT"); !shot.isEmpty()) {
    window.grab().save(QString::fromUtf8(shot) + "-focus.png");
  }
}
