/*
 * Checks the window-independent state of the app: the view, the draft, the search query and the
 * counters that ask for focus. The tests drive a fresh model through its public calls and compare
 * what it then reports. The tables run each row on its own model, so no row sees the state another
 * left behind.
 */
#include "Nuvra/State/app_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using nuvra::AppModel;
using nuvra::NuvraView;

TEST(AppModel, StartsOnTodayWithNothingOpen) {
  AppModel app;
  EXPECT_EQ(app.view(), NuvraView::today());
  EXPECT_TRUE(app.draft().isEmpty());
  EXPECT_TRUE(app.query().isEmpty());
  EXPECT_FALSE(app.searching() || app.showingJump() || app.showingAdvancedSearch() ||
               app.showingConflictRecovery() || app.revisionHistoryEntry());
  EXPECT_EQ(app.composerFocusRequests(), 0);
  EXPECT_EQ(app.searchFocusRequests(), 0);
}

TEST(AppModel, ViewsAreEqualByCaseAndExactDate) {
  EXPECT_EQ(NuvraView::today(), NuvraView::today());
  EXPECT_EQ(NuvraView::activity(), NuvraView::activity());
  EXPECT_NE(NuvraView::today(), NuvraView::activity());
  // Dates are milliseconds: 86'400'000 is exactly one day after the epoch, and one millisecond
  // more already makes another view.
  EXPECT_EQ(NuvraView::day(86'400'000), NuvraView::day(86'400'000));
  EXPECT_NE(NuvraView::day(86'400'000), NuvraView::day(86'400'001));  // not the day's start
  EXPECT_NE(NuvraView::day(0), NuvraView::today());
}

// A space is added only when the draft ends in something other than white space: "at" and "14:07"
// give "at 14:07", while "line\n" gets none.
TEST(AppModel, InsertIntoDraftSeparatesWithOneSpace) {
  const struct {
    const char* draft;
    const char* inserted;
    const char* expected;
  } cases[] = {
      {"", "#", "#"},
      {"word", "#", "word #"},
      {"word ", "#", "word #"},
      {"line\n", "#", "line\n#"},
      {"at", "14:07", "at 14:07"},
  };
  for (const auto& c : cases) {
    AppModel app;
    // Starts away from today, so the check below proves that inserting switches the view.
    app.setView(NuvraView::activity());
    app.setDraft(c.draft);
    app.insertIntoDraft(c.inserted);
    EXPECT_EQ(app.draft(), c.expected) << c.draft;
    EXPECT_EQ(app.view(), NuvraView::today());
    EXPECT_EQ(app.composerFocusRequests(), 1);
  }
}

// The tag is compared with the whole query: "#work" is cleared by "work", but "#work later" is
// replaced by "#work" and the search stays on.
TEST(AppModel, ToggleTagSetsOrClearsTheWholeQuery) {
  const struct {
    const char* query;
    const char* tag;
    const char* expectedQuery;
    bool searching;
  } cases[] = {
      {"", "work", "#work", true},
      {"#work", "work", "", false},
      {"#work", "home", "#home", true},
      {"#work later", "work", "#work", true},
      {"#Work", "work", "#work", true},  // compared exactly
  };
  for (const auto& c : cases) {
    AppModel app;
    // Any view but today would do; toggling a tag must lead back to today.
    app.setView(NuvraView::day(5));
    app.setQuery(c.query);
    app.toggleTag(c.tag);
    EXPECT_EQ(app.query(), c.expectedQuery) << c.query << " / " << c.tag;
    EXPECT_EQ(app.searching(), c.searching) << c.query << " / " << c.tag;
    EXPECT_EQ(app.view(), NuvraView::today());
  }
}

TEST(AppModel, FocusRequestsGrowByOneAndEveryAssignmentNotifies) {
  AppModel app;
  // Must listen before the first call, since a spy counts only what is emitted after it is made.
  QSignalSpy views(&app, &AppModel::viewChanged);
  app.focusSearch();
  app.focusSearch();
  app.focusComposer();
  app.setView(NuvraView::today());
  EXPECT_EQ(app.searchFocusRequests(), 2);
  EXPECT_EQ(app.composerFocusRequests(), 1);
  EXPECT_EQ(app.view(), NuvraView::today());
  // Two search requests, one composer request and one assignment: the focus requests set the view
  // as well, and each assignment emits even when nothing changes.
  EXPECT_EQ(views.count(), 4);  // also when the view stays today
}
