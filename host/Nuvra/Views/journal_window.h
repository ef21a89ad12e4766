// The journal window: the split-view shell with the journal search, the conflict banner and the day
// rail in its sidebar,
// the detail of the app-wide view beside it, and the view's title and subtitle above. It holds no
// selection of its own: the view, the search text and the jump sheet live in the shared AppModel.
#pragma once

#include <QList>
#include <QPointer>
#include <QTimeZone>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/State/app_model.h"
#include "OstrelShell/Chrome/suite_navigation_shell.h"
#include "platform/clock.h"
#include "platform/preferences.h"

class QAction;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace ostrel::shell {
class AdvancedSearchView;
class SearchWorker;
class SuiteSidebar;
}

namespace nuvra {

class ActivityHeatmap;
class Composer;
class ConflictBanner;
class ConflictRecoverySheet;
class DayRailContent;
class EntrySearch;
class FrozenDayView;
class JournalStore;
class JournalSwitcherMenu;
class JumpToDateSheet;
class ManageJournalsSheet;
class NewJournalSheet;
class NotTakenInNote;
class JournalFace;
class ReadingNote;
class RevisionHistorySheet;
class StoreProblemBanner;
class TodayStream;
class WindowSession;

// "Today", "Activity", or the weekday of the shown day.
QString navigationTitle(const NuvraView& view);

// Today: the weekday of now. Activity: "<coveragePercent>% coverage", the share of the last 365
// days that hold entries. A day: "frozen" when it holds entries and its newest one is frozen, else
// the long date. `days` are the journal's days, newest first.
QString navigationSubtitle(const NuvraView& view, const QList<EntryDay>& days, qint64 nowMs, qint64 coveragePercent);

// After every change of the search text: searching while the text, trimmed of spaces and tabs,
// is not empty; then today's view shows the results.
void searchTextChanged(AppModel& app);

class JournalWindow : public ostrel::shell::SuiteNavigationShell {
  Q_OBJECT

 public:
  // `app` must outlive the window.
  explicit JournalWindow(AppModel& app, ostrel::platform::NowMs now = ostrel::platform::wallClockMs,
                         QWidget* parent = nullptr);

  // The days of the window's journal, newest first, as the store groups them.
  void setDays(const QList<EntryDay>& days);
  // The journal the detail shows, the search its hits come from (may be null) and the zone its days
  // are local to; both must outlive the window or be replaced first.
  // A sheet open over the previous store is opened again over the new one.
  void setStore(JournalFace* store, const EntrySearch* search, const QTimeZone& zone);
  // The zone the days are local to from now on, for the same store: the system's changed.
  void setZone(const QTimeZone& zone);
  // Runs the searches and the sidebar's tag suggestions; without one, tags are never suggested and
  // the stream searches on the UI thread.
  void setSearchWorker(ostrel::shell::SearchWorker* worker);
  // The workspace's journals, to name the journal of another journal's conflict; may be null, and
  // must outlive the window or be replaced first.
  void setJournals(const JournalStore* journals) { journals_ = journals; }
  // The window's journal selection and the workspace's journals, for the journal menu and its two
  // sheets; either may be null. Both must outlive the window or be replaced first; a journal sheet
  // open over the previous ones closes.
  void setJournalSelection(WindowSession* session, JournalStore* journals);

  // The user's defaults the composer takes its editor mode from, now and on every change; must
  // outlive the window. Until then the composer edits in the visual mode.
  void setPreferences(ostrel::platform::Preferences& preferences);

  ostrel::shell::SuiteSidebar* suiteSidebar() const;
  DayRailContent* rail() const { return rail_; }
  ActivityHeatmap* heatmap() const { return heatmap_; }
  QAction* activityAction() const { return activityAction_; }
  TodayStream* todayStream() const { return todayStream_; }
  Composer* composer() const { return composer_; }
  // The toolbar's "More" menu, which the app adds its own commands to.
  QMenu* moreMenu() const;
  // Why something written was not stored where it belongs; hidden while nothing is wrong.
  StoreProblemBanner* problemBanner() const { return problemBanner_; }
  FrozenDayView* dayView() const { return dayView_; }
  NotTakenInNote* notTakenInNote() const { return notTakenIn_; }
  QWidget* currentDetail() const;
  // The jump sheet while it is shown.
  JumpToDateSheet* jumpSheet() const;
  // Above the day rail while the store has open conflicts.
  ConflictBanner* conflictBanner() const { return banner_; }
  JournalSwitcherMenu* journalSwitcher() const { return switcher_; }
  // Above the day rail while the journal is first read.
  ReadingNote* railReadingNote() const { return railReadingNote_; }
  // The sheets while they are shown.
  NewJournalSheet* newJournalSheet() const;
  ManageJournalsSheet* manageJournalsSheet() const;
  ConflictRecoverySheet* conflictSheet() const;
  RevisionHistorySheet* historySheet() const;
  ostrel::shell::AdvancedSearchView* searchSheet() const;

 signals:
  // "Settings…" in the toolbar's "More" menu.
  void settingsRequested();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Tab and Shift+Tab go in reading order: the sidebar's search field, the conflict banner when
  // shown, the rail, then the composer and the stream.
  bool focusNextPrevChild(bool next) override;

 private:
  void updateHeading();
  void showDetail();
  void updateToolbarIcons();
  void presentJump();
  void presentConflicts();
  void presentHistory();
  void presentSearch();
  void presentNewJournal();
  void presentManageJournals();
  void updateBanner();

  AppModel& app_;
  ostrel::platform::NowMs now_;
  DayRailContent* rail_;
  QAction* activityAction_;
  QToolButton* moreButton_;
  QStackedWidget* detail_;
  NotTakenInNote* notTakenIn_;
  TodayStream* todayStream_;
  Composer* composer_;
  FrozenDayView* dayView_;
  ActivityHeatmap* heatmap_;
  StoreProblemBanner* problemBanner_;
  QList<EntryDay> days_;
  QPointer<JumpToDateSheet> jumpSheet_;
  QPointer<JournalFace> store_;
  QPointer<ostrel::shell::SearchWorker> worker_;
  const JournalStore* journals_ = nullptr;
  QPointer<WindowSession> selection_;
  QPointer<JournalStore> journalList_;
  QPointer<NewJournalSheet> newJournalSheet_;
  QPointer<ManageJournalsSheet> manageJournalsSheet_;
  ConflictBanner* banner_;
  ReadingNote* railReadingNote_;
  JournalSwitcherMenu* switcher_;
  QMetaObject::Connection storeChanged_;
  QPointer<ConflictRecoverySheet> conflictSheet_;
  QPointer<RevisionHistorySheet> historySheet_;
  QPointer<ostrel::shell::AdvancedSearchView> searchSheet_;
};

}  // namespace nuvra
