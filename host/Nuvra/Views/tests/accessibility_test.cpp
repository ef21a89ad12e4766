// What a screen reader reads of the journal views, through Qt's accessibility interfaces.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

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

using namespace nuvra;

namespace {

using Accessibility = ViewsFixture;

// What an interface answers for one object, kept as plain values so that a table can hold it
// beside what is expected.
struct Spoken {
  QAccessible::Role role;
  QString name;
};

// Without an interface the answer is NoRole and "(none)", so a case fails by comparison instead of
// stopping at a null pointer.
Spoken spoken(QAccessibleInterface* face) {
  if (!face) return {QAccessible::NoRole, u"(none)"_qs};
  return {face->role(), face->text(QAccessible::Name)};
}

Spoken spoken(QObject* object) { return spoken(QAccessible::queryAccessibleInterface(object)); }

}  // namespace

// Reads roles and names from a window with two days: Tuesday 9 December and, three days before it,
// Saturday 6 December, which is announced as frozen. The heading "**Plan**" is expected as "Plan",
// with neither its asterisks nor the line below it.
TEST_F(Accessibility, RowsHitsAndChipsHaveNamesAndRoles) {
  auto store = makeStore({entry(kDec9 + 10 * kHour, u"**Plan**\nfor #work"_qs),
                          entry(kDec9 - 3 * kDay + 9 * kHour, u"Old walk"_qs)});
  JournalWindow window(app_, clock());
  window.setStore(store.get(), nullptr, QTimeZone::utc());
  window.setDays(store->days(QTimeZone::utc(), now()));
  window.show();

  EntryRow* row = window.todayStream()->entryStream()->dayViews().at(0)->rows().at(0);
  EntryRow* frozen = window.todayStream()->entryStream()->dayViews().at(1)->rows().at(0);
  DayRowList* days = window.rail()->dayList();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(days);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->childCount(), 2);

  // The search is run by a direct call, and its one hit must have a row at once: the event loop
  // gets no turn before rows() is read.
  app_.setQuery(u"walk"_qs);
  searchTextChanged(app_);
  const QList<SearchHitRow*> hits = window.todayStream()->searchResults()->rows();
  ASSERT_EQ(hits.size(), 1);

  const struct {
    const char* what;
    Spoken got;
    QAccessible::Role role;
    QString name;
  } cases[] = {
      {"today", spoken(window.rail()->todayRow()), QAccessible::Button, u"Today"_qs},
      {"activity", spoken(window.rail()->activityRow()), QAccessible::Button, u"Activity"_qs},
      {"day list", spoken(list), QAccessible::List, QString()},
      {"open day", spoken(list->child(0)), QAccessible::Button, u"Tue, Dec 9, 1 entry"_qs},
      {"frozen day", spoken(list->child(1)), QAccessible::Button, u"Sat, Dec 6, 1 entry, frozen"_qs},
      {"entry row", spoken(row), QAccessible::ListItem, u"10:00, Plan"_qs},
      {"frozen entry row", spoken(frozen), QAccessible::ListItem, u"09:00, Old walk, frozen"_qs},
      {"chip", spoken(row->chips().at(0)), QAccessible::Button, u"Filter by tag #work"_qs},
      {"clock", spoken(row->historyButton()), QAccessible::Button, u"Revision history"_qs},
      {"hit", spoken(hits[0]), QAccessible::Button, u"Sat 6 Dec · 09:00, Old walk"_qs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.role, c.role);
    // The day list is given a null name, which leaves its name unchecked and compares the role
    // alone.
    if (!c.name.isNull()) {
      EXPECT_EQ(c.got.name.toStdString(), c.name.toStdString());
    }
  }
  // Past the last child there is no interface; within the list, child, index and parent must
  // agree.
  EXPECT_EQ(list->child(2), nullptr);
  EXPECT_EQ(list->indexOfChild(list->child(1)), 1);
  EXPECT_EQ(list->child(1)->parent(), list);
}

// The interface of yesterday's row is fetched once and used to the end, so it must keep answering
// rightly while the choice, the focus and the number of days change.
TEST_F(Accessibility, ADayRowIsPressedAndFocusedThroughItsInterface) {
  auto store = makeStore({entry(kDec9 + 10 * kHour, u"today"_qs), entry(kDec9 - kDay, u"yesterday"_qs)});
  JournalWindow window(app_, clock());
  window.setStore(store.get(), nullptr, QTimeZone::utc());
  window.setDays(store->days(QTimeZone::utc(), now()));
  window.show();
  QApplication::setActiveWindow(&window);
  // A widget has the keyboard focus only while its window is active, and the focused states below
  // depend on that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.rail()->dayList());
  QAccessibleInterface* yesterday = list->child(1);
  ASSERT_TRUE(yesterday->actionInterface());
  yesterday->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(app_.view(), NuvraView::day(kDec9 - kDay));
  EXPECT_TRUE(yesterday->state().selected);

  window.rail()->dayList()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(list->focusChild(), yesterday);  // the keyboard starts on the chosen day
  EXPECT_TRUE(yesterday->state().focused);
  EXPECT_FALSE(list->child(0)->state().focused);
  // An interface gives its rectangle in screen coordinates and rowRect() in the list's own, so the
  // centre is mapped before the two are compared.
  EXPECT_TRUE(window.rail()->dayList()->rowRect(1).contains(
      window.rail()->dayList()->mapFromGlobal(yesterday->rect().center())));

  // Fewer days: a row's interface past the end says so rather than reading another day.
  window.setDays(store->days(QTimeZone::utc(), now()).mid(0, 1));
  EXPECT_FALSE(yesterday->isValid());
  EXPECT_EQ(list->childCount(), 1);
}

// findChild() looks the editor up by its object name. The window is given no store here, so the
// composer has to exist without one.
TEST_F(Accessibility, IdentifiersAreObjectNames) {
  JournalWindow window(app_, clock());
  EXPECT_TRUE(window.composer()->findChild<QWidget*>(u"composer-editor"_qs));
}
