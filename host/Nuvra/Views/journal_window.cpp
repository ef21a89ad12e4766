/*
 * Keeps one window in step with the shared AppModel. What the user does in the sidebar, toolbar
 * and sheets is written to the model, and the model's change signals come back to slots that
 * switch the detail page, rewrite the heading and open or close sheets, so windows over the same
 * model follow one another. Days, store, zone and search worker are pushed in from outside and
 * handed on to the child views. The sheets sit in QPointers and delete themselves on close, so a
 * null pointer means the sheet is not there. The conflict and history sheets also need a store and
 * wait for setStore.
 */
#include "Nuvra/Views/journal_window.h"

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Nuvra/Store/freeze_window.h"
#include "Nuvra/Views/activity_heatmap.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/conflict_recovery.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/focus_ring_tracker.h"
#include "Nuvra/Views/frozen_day_view.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Model/journal_store.h"
#include "Nuvra/Views/journal_switcher.h"
#include "Nuvra/Views/jump_to_date_sheet.h"
#include "Nuvra/Views/manage_journals_sheet.h"
#include "Nuvra/Views/new_journal_sheet.h"
#include "Nuvra/Views/not_taken_in_note.h"
#include "Nuvra/Views/reading_note.h"
#include "Nuvra/Views/reading_order.h"
#include "Nuvra/Views/rail_icons.h"
#include "Nuvra/Views/revision_history.h"
#include "Nuvra/Views/store_problem_banner.h"
#include "Nuvra/Views/today_stream.h"
#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Chrome/suite_sidebar.h"
#include "OstrelShell/Forms/live_stamp.h"
#include "OstrelShell/Search/advanced_search_view.h"
#include "OstrelShell/Search/search_worker.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace nuvra {

namespace SuiteFormatters = ostrel::shell::SuiteFormatters;
using ostrel::shell::SuiteSidebar;

namespace {

QDateTime instant(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

// Narrower than QString::trimmed(): line breaks and other white space stay, so a text holding just
// one of those is not empty. For " \tab " begin stops at 2 and end at 4, which gives "ab". The
// second loop stops at begin, so a text of blanks alone ends with begin equal to end and gives an
// empty string.
QString trimSpacesAndTabs(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isSpaceOrTab(text[begin])) ++begin;
  while (end > begin && isSpaceOrTab(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

// The constructor finds the note again by this name and casts the QLabel it gets to ReadingNote,
// so no other label in the sidebar's content may carry it.
constexpr QLatin1StringView kReadingNoteName("railReadingNote");

// The sidebar's scrolling content: the conflict banner, hidden until conflicts wait, and the line
// of a first read, hidden but while one runs, above the rail.
QWidget* sidebarContent(AppModel& app, const ostrel::platform::NowMs& now) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* banner = new ConflictBanner;
  // The banner gets a box of its own so that its margins go with it: updateBanner shows and hides
  // the banner's parent, and a hidden box takes no room in the column.
  auto* bannerBox = new QWidget;
  auto* bannerLayout = new QVBoxLayout(bannerBox);
  bannerLayout->setContentsMargins(12, 0, 12, 4);
  bannerLayout->addWidget(banner);
  bannerBox->hide();
  layout->addWidget(bannerBox);
  auto* reading = new ReadingNote;
  reading->setObjectName(kReadingNoteName);
  reading->setContentsMargins(12, 4, 12, 4);
  layout->addWidget(reading);
  // The stretch of 1 gives the rail the height that the two lines above it leave.
  layout->addWidget(new DayRailContent(app, now), 1);
  return column;
}

}  // namespace

QString navigationTitle(const NuvraView& view) {
  switch (view.kind) {
    case NuvraView::Kind::today: return QObject::tr("Today");
    case NuvraView::Kind::activity: return QObject::tr("Activity");
    case NuvraView::Kind::day: return SuiteFormatters::weekday().format(instant(view.date));
  }
  return {};
}

// For a day, both stamps are turned into local dates before they are compared, so view.date may be
// any moment of that day: a search hit made at 15:42 finds the same EntryDay as the day's start
// does. A day without entries matches nothing and falls through to the long date.
QString navigationSubtitle(const NuvraView& view, const QList<EntryDay>& days, qint64 nowMs, qint64 coveragePercent) {
  switch (view.kind) {
    case NuvraView::Kind::today: return SuiteFormatters::weekday().format(instant(nowMs));
    case NuvraView::Kind::activity: return QString::number(coveragePercent) + QObject::tr("% coverage");
    case NuvraView::Kind::day: {
      const QDate date = instant(view.date).date();
      for (const EntryDay& day : days) {
        if (instant(day.date).date() == date && isFrozen(day, nowMs, FreezeWindow::kDefaultMs)) {
          return QObject::tr("frozen");
        }
      }
      return SuiteFormatters::longDate().format(instant(view.date));
    }
  }
  return {};
}

// The searching flag is set before the view, so whatever viewChanged sets off already sees it.
// Clearing the text turns the flag off but leaves the view where it is.
void searchTextChanged(AppModel& app) {
  const bool searching = !trimSpacesAndTabs(app.query()).isEmpty();
  app.setSearching(searching);
  if (searching) app.setView(NuvraView::today());
}

// The sidebar's content is built inside the base class call, so the members for the rail, the
// banner and the note are found again in it by type or name. The base call reads `now` before it
// is moved into now_; the initialisers after that must take now_. Members are initialised in the
// order the header declares them, not in the order of this list.
JournalWindow::JournalWindow(AppModel& app, ostrel::platform::NowMs now, QWidget* parent)
    : SuiteNavigationShell(QString(), QString(), new SuiteSidebar(tr("Search journal"), sidebarContent(app, now)),
                           new QWidget, ostrel::shell::SidebarColumnWidth{220, 240, 320}, parent),
      app_(app),
      now_(std::move(now)),
      rail_(suiteSidebar()->content()->findChild<DayRailContent*>()),
      activityAction_(new QAction(tr("Activity"), this)),
      moreButton_(new QToolButton),
      detail_(new QStackedWidget),
      notTakenIn_(new NotTakenInNote),
      todayStream_(new TodayStream(app, now_)),
      dayView_(new FrozenDayView(app, now_)),
      heatmap_(new ActivityHeatmap(app_, now_)),
      problemBanner_(new StoreProblemBanner(this)),
      banner_(suiteSidebar()->content()->findChild<ConflictBanner*>()),
      railReadingNote_(static_cast<ReadingNote*>(suiteSidebar()->content()->findChild<QLabel*>(kReadingNoteName))),
      switcher_(new JournalSwitcherMenu) {
  addLeadingWidget(switcher_);
  connect(switcher_, &JournalSwitcherMenu::newJournalRequested, this, &JournalWindow::presentNewJournal);
  connect(switcher_, &JournalSwitcherMenu::manageJournalsRequested, this, &JournalWindow::presentManageJournals);
  // composer_ is missing from the initialiser list and has no value before this line, so nothing
  // earlier may use it.
  composer_ = new Composer(app, nullptr, ostrel::shell::MarkdownEditorMode::visual, now_);
  todayStream_->setComposer(composer_);
  // detail() is the shell's pane and detail_ the stack of pages inside it. The note is placed
  // above the stack, so it keeps its place whichever page is current.
  auto* column = new QVBoxLayout(detail());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(notTakenIn_);
  column->addWidget(detail_, 1);
  detail_->addWidget(todayStream_);
  detail_->addWidget(dayView_);
  detail_->addWidget(heatmap_);
  setMinimumSize(720, 480);
  resize(1100, 720);

  SuiteSidebar* sidebar = suiteSidebar();
  // worker_ is looked up when a suggestion is asked for, not now, so the chips can be set up
  // before setSearchWorker is called. Without a worker the answer is not called at all. The search
  // function carries its own copies of prefix and scope and does not touch the window.
  sidebar->searchField()->enableChips(ostrel::shell::SidebarSearchChips::standard("log", [this](const std::string& prefix,
                                                                                 const std::string& scope,
                                                                                 ostrel::shell::SidebarSearchChips::Answer answer) {
    if (!worker_) return;
    worker_->request<ostrel::shell::SidebarSearchChips::TagNames>(
        ostrel::shell::SearchWorker::Lane::tags,
        [prefix = QString::fromStdString(prefix), scope = QString::fromStdString(scope)](const ostrel::shell::WorkspaceSearch& search) {
          return search.suggestTags(prefix, scope, 8);
        },
        this, std::move(answer));
  }));
  connect(sidebar->searchField(), &ostrel::shell::SidebarSearchField::committed, todayStream_, &TodayStream::searchNow);
  // Filled in before the connection below exists, so taking over the model's text cannot run
  // searchTextChanged and move the shared view to today.
  sidebar->setSearchText(app_.query());
  connect(sidebar, &SuiteSidebar::searchTextChanged, this, [this](const QString& text) {
    app_.setQuery(text);
    searchTextChanged(app_);
  });
  // Carries a text typed in another window into this field. Together with the connection above it
  // forms a circle, field to model to field, so it counts on an equal text being set without a new
  // signal somewhere along the way.
  connect(&app_, &AppModel::queryChanged, this, [this] { suiteSidebar()->setSearchText(app_.query()); });
  connect(&app_, &AppModel::searchFocusRequested, sidebar, &SuiteSidebar::focusSearch);

  connect(activityAction_, &QAction::triggered, this, [this] { app_.setView(NuvraView::activity()); });
  toolBar()->addAction(activityAction_);
  // QToolButton::setMenu does not take ownership, so the window is the menu's parent.
  auto* more = new QMenu(this);
  connect(more->addAction(tr("Today")), &QAction::triggered, this, [this] { app_.setView(NuvraView::today()); });
  connect(more->addAction(tr("Activity")), &QAction::triggered, this,
          [this] { app_.setView(NuvraView::activity()); });
  connect(more->addAction(tr("Search Everywhere")), &QAction::triggered, this,
          [this] { app_.setShowingAdvancedSearch(true); });
  more->addSeparator();
  connect(more->addAction(tr("Settings…")), &QAction::triggered, this, &JournalWindow::settingsRequested);
  moreButton_->setText(tr("More"));
  moreButton_->setAccessibleName(tr("More"));
  moreButton_->setMenu(more);
  moreButton_->setPopupMode(QToolButton::InstantPopup);
  toolBar()->addWidget(moreButton_);
  updateToolbarIcons();
  // The break puts the problem banner on a row of its own below the toolbar's buttons.
  addToolBarBreak();
  addToolBar(Qt::TopToolBarArea, problemBanner_);

  connect(&app_, &AppModel::viewChanged, this, &JournalWindow::updateHeading);
  connect(&app_, &AppModel::viewChanged, this, &JournalWindow::showDetail);
  connect(&app_, &AppModel::showingJumpChanged, this, &JournalWindow::presentJump);
  connect(&app_, &AppModel::showingConflictRecoveryChanged, this, &JournalWindow::presentConflicts);
  connect(&app_, &AppModel::revisionHistoryEntryChanged, this, &JournalWindow::presentHistory);
  connect(&app_, &AppModel::showingAdvancedSearchChanged, this, &JournalWindow::presentSearch);
  connect(banner_, &ConflictBanner::clicked, this, [this] { app_.setShowingConflictRecovery(true); });
  new FocusRingTracker(*this);
  // Signals tell of changes only, so the state the model already has is applied once by hand: a
  // window made while the jump flag is set opens its own sheet at once. Conflicts and history are
  // left out because they need a store; setStore presents them.
  updateHeading();
  showDetail();
  presentJump();
  presentSearch();
}

JumpToDateSheet* JournalWindow::jumpSheet() const { return jumpSheet_.data(); }

void JournalWindow::setPreferences(ostrel::platform::Preferences& preferences) {
  composer_->followPreferences(preferences);
}

QMenu* JournalWindow::moreMenu() const { return moreButton_->menu(); }

// The cast is unchecked and holds because the constructor hands the shell a SuiteSidebar.
SuiteSidebar* JournalWindow::suiteSidebar() const { return static_cast<SuiteSidebar*>(sidebar()); }

// The heading comes last: the "frozen" subtitle is read from days_ and the coverage figure from
// the heatmap, so both must have the new days first.
void JournalWindow::setDays(const QList<EntryDay>& days) {
  days_ = days;
  rail_->setDays(days_);
  heatmap_->setDays(days_);
  updateHeading();
}

void JournalWindow::setZone(const QTimeZone& zone) {
  todayStream_->setZone(zone);
  dayView_->setZone(zone);
  heatmap_->setZone(zone);
  composer_->stamp()->refresh();
}

void JournalWindow::setSearchWorker(ostrel::shell::SearchWorker* worker) {
  worker_ = worker;
  todayStream_->setSearchWorker(worker);
}

// The children are told on every call, even for the same store, because the search or the zone may
// be what changed. What follows the comparison with store_ runs for a different store alone.
void JournalWindow::setStore(JournalFace* store, const EntrySearch* search, const QTimeZone& zone) {
  todayStream_->setStore(store, search, zone);
  composer_->setStore(store);
  dayView_->setStore(store, zone);
  heatmap_->setZone(zone);
  problemBanner_->setStore(store);
  notTakenIn_->setStore(store);
  railReadingNote_->setStore(store);
  if (store == store_) return;
  store_ = store;
  // The kept handle drops just this one connection. Disconnecting an empty handle, as on the first
  // call, or one whose store is already destroyed does nothing.
  disconnect(storeChanged_);
  if (store_) storeChanged_ = connect(store_, &JournalFace::changed, this, &JournalWindow::updateBanner);
  updateBanner();
  // The sheets read the store they were made with: they start again over this one.
  delete conflictSheet_.data();
  // Deleting a dialog, unlike closing it, sends no finished(), so the model's flag and entry stay
  // set and the two calls below open the sheets again. With close() the handlers would clear them,
  // here and in the other windows.
  delete historySheet_.data();
  presentConflicts();
  presentHistory();
}

ConflictRecoverySheet* JournalWindow::conflictSheet() const { return conflictSheet_.data(); }

NewJournalSheet* JournalWindow::newJournalSheet() const { return newJournalSheet_.data(); }

ManageJournalsSheet* JournalWindow::manageJournalsSheet() const { return manageJournalsSheet_.data(); }

// Also replaces the list given to setJournals, so the later of the two calls counts. The deleted
// sheets do not come back, since nothing in the model records that they were open.
void JournalWindow::setJournalSelection(WindowSession* session, JournalStore* journals) {
  // The sheets act on the selection they were made with.
  delete newJournalSheet_.data();
  delete manageJournalsSheet_.data();
  selection_ = session;
  journalList_ = journals;
  journals_ = journals;
  switcher_->setSelection(session, journals);
}

// Whether this sheet is open is known to this window alone, not to the model, so the other windows
// do not open one. A second request while it is up is ignored, and window modality blocks this
// window but leaves the others usable.
void JournalWindow::presentNewJournal() {
  if (!selection_ || !journalList_ || newJournalSheet_) return;
  newJournalSheet_ = new NewJournalSheet(*journalList_, *selection_, this);
  newJournalSheet_->setAttribute(Qt::WA_DeleteOnClose);
  newJournalSheet_->setWindowModality(Qt::WindowModal);
  newJournalSheet_->show();
}

void JournalWindow::presentManageJournals() {
  if (!selection_ || !journalList_ || manageJournalsSheet_) return;
  manageJournalsSheet_ = new ManageJournalsSheet(*journalList_, *selection_, this);
  manageJournalsSheet_->setAttribute(Qt::WA_DeleteOnClose);
  manageJournalsSheet_->setWindowModality(Qt::WindowModal);
  manageJournalsSheet_->show();
}

RevisionHistorySheet* JournalWindow::historySheet() const { return historySheet_.data(); }

// Without a store the count is 0, which hides the box around the banner along with its margins.
void JournalWindow::updateBanner() {
  const qsizetype count = store_ ? store_->openConflicts().size() : 0;
  banner_->setCount(count);
  banner_->parentWidget()->setVisible(count > 0);
}

QWidget* JournalWindow::currentDetail() const { return detail_->currentWidget(); }

void JournalWindow::showDetail() {
  const NuvraView& view = app_.view();
  switch (view.kind) {
    case NuvraView::Kind::today: detail_->setCurrentWidget(todayStream_); break;
    case NuvraView::Kind::day:
      // The date is set before the page is raised, so the page does not come up with the previous
      // day. Going from one day to another also passes here, with the page already current.
      dayView_->setDate(view.date);
      detail_->setCurrentWidget(dayView_);
      break;
    case NuvraView::Kind::activity: detail_->setCurrentWidget(heatmap_); break;
  }
}

// ActivationChange arrives both when the window gains and when it loses activation, hence the
// isActiveWindow() test before held days are written. The icons are made with a fixed colour, so a
// new palette needs new ones. The base class still gets each event.
void JournalWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) updateToolbarIcons();
  // Back at the window, the user may have freed space or plugged the drive in again.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && store_) store_->writeHeldDays();
  SuiteNavigationShell::changeEvent(event);
}

bool JournalWindow::focusNextPrevChild(bool next) { return focusInReadingOrder(this, next); }

void JournalWindow::updateToolbarIcons() {
  const QColor color = ostrel::shell::Fairglow::color(ostrel::shell::Fairglow::ColorName::fgMuted);
  activityAction_->setIcon(RailIcons::grid(color));
  moreButton_->setIcon(RailIcons::ellipsis(color));
}

void JournalWindow::updateHeading() {
  setTitle(navigationTitle(app_.view()));
  // Activity's figure as its view shows it, made once for the days, the zone and today.
  const bool activity = app_.view().kind == NuvraView::Kind::activity;
  // The summary is asked for in the activity view alone; for the other kinds navigationSubtitle
  // does not read the figure, so 0 will do.
  setSubtitle(navigationSubtitle(app_.view(), days_, now_(), activity ? heatmap_->summary().coveragePercent : 0));
}

// Works in both directions: the flag opens or closes the sheet, and the sheet's end clears the
// flag. On Cancel, finished() sets the flag to false, which closes the sheets of other windows and
// calls this again here; by then the sheet is hidden, so closing it once more sends no second
// finished().
void JournalWindow::presentJump() {
  if (!app_.showingJump()) {
    if (jumpSheet_) jumpSheet_->close();
    return;
  }
  if (jumpSheet_) return;
  jumpSheet_ = new JumpToDateSheet(app_, instant(now_()).date(), this);
  jumpSheet_->setAttribute(Qt::WA_DeleteOnClose);
  jumpSheet_->setWindowModality(Qt::WindowModal);
  connect(jumpSheet_, &QDialog::finished, this, [this] {
    // When the sheet closes because the flag was cleared elsewhere, there is nothing left to set;
    // the test ends the circle here.
    if (app_.showingJump()) app_.setShowingJump(false);
  });
  jumpSheet_->show();
}

// One sheet per window; closing it by any means clears the shared flag, which closes the others'.
void JournalWindow::presentSearch() {
  if (!app_.showingAdvancedSearch()) {
    if (searchSheet_) searchSheet_->close();
    return;
  }
  if (searchSheet_) return;
  ostrel::shell::AdvancedSearchView::Options options;
  options.localKinds = {QStringLiteral("log")};
  // The hit's own time is passed on, not the start of its day; the heading reduces it to a date.
  options.onSelectLocal = [this](const ostrel::shell::SearchHit& hit) { app_.setView(NuvraView::day(hit.createdAtMs)); };
  // open() returns at once and the box deletes itself when closed, so the caller is not held up
  // while the message is read.
  options.openers.tell = [this](const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Information, tr("Search Everywhere"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
  searchSheet_ = new ostrel::shell::AdvancedSearchView(worker_, std::move(options), this);
  searchSheet_->setAttribute(Qt::WA_DeleteOnClose);
  connect(searchSheet_, &QDialog::finished, this, [this] {
    if (app_.showingAdvancedSearch()) app_.setShowingAdvancedSearch(false);
  });
  searchSheet_->show();
}

ostrel::shell::AdvancedSearchView* JournalWindow::searchSheet() const { return searchSheet_.data(); }

// reject() sends finished(), whose handler clears the shared flag, so the search sheets of the
// other windows close as well.
void JournalWindow::closeEvent(QCloseEvent* event) {
  if (searchSheet_) searchSheet_->reject();  // a sheet gone with its window is closed too
  SuiteNavigationShell::closeEvent(event);
}

// A flag set while there is no store opens nothing and stays set; setStore calls this again, and
// the sheet opens then.
void JournalWindow::presentConflicts() {
  if (!app_.showingConflictRecovery() || !store_) {
    if (conflictSheet_) conflictSheet_->close();
    return;
  }
  if (conflictSheet_) return;
  conflictSheet_ = new ConflictRecoverySheet(*store_, journals_, this);
  conflictSheet_->setAttribute(Qt::WA_DeleteOnClose);
  connect(conflictSheet_, &QDialog::finished, this, [this] {
    if (app_.showingConflictRecovery()) app_.setShowingConflictRecovery(false);
  });
  conflictSheet_->show();
}

// Unlike the other sheets, this one is driven by an entry and not by a flag. A second entry chosen
// while the sheet is open is loaded into it instead of opening another; an empty one closes it.
void JournalWindow::presentHistory() {
  const std::optional<JournalEntry>& entry = app_.revisionHistoryEntry();
  if (!entry || !store_) {
    if (historySheet_) historySheet_->close();
    return;
  }
  if (historySheet_) {
    historySheet_->setEntry(*entry);
    return;
  }
  historySheet_ = new RevisionHistorySheet(*store_, app_, *entry, this);
  historySheet_->setAttribute(Qt::WA_DeleteOnClose);
  connect(historySheet_, &QDialog::finished, this, [this] {
    if (app_.revisionHistoryEntry()) app_.setRevisionHistoryEntry(std::nullopt);
  });
  historySheet_->show();
}

}  // namespace nuvra

#include "moc_journal_window.cpp"
