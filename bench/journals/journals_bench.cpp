// Journals in the running app and over a real workspace database and mounted folder: switching a
// journal window, through its journal menu, to a journal of ten years (36,500 entries) against the
// same switch to a small one (300 entries), interleaved: to its first painted rows, to the journal
// read whole, and the longest stop of the main thread on the way there and back. And renaming and
// deleting a journal of a year (3,650 entries over 365 days) until its day files stand where they
// belong, with the longest pause of the main thread meanwhile. Runs headless unless a platform is
// named.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "Nuvra/App/main_thread_gaps.h"
#include "bench/event_loop.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/activity_heatmap.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/journal_switcher.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Chrome/sidebar_row.h"
#include "Nuvra/Views/today_stream.h"

namespace {

using namespace nuvra;

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kNow = 1'765'290'000'000;  // 2025-12-09, mid-afternoon in Europe

// Day files of `days` days of `perDay` entries, the newest an hour before `nowMs`, in `folder` under
// the journal's prefix.
void writeDays(const QString& folder, const QString& prefix, int days, int perDay, qint64 nowMs) {
  const QTimeZone zone = QTimeZone::systemTimeZone();
  for (int d = 0; d < days; ++d) {
    QList<JournalEntry> entries;
    for (int i = 0; i < perDay; ++i) {
      entries.append({newEntryId(), nowMs - kDay * d - 3'600'000LL * i - 60'000,
                      QStringLiteral("**Notes %1**\nA line of the day with a #tag and `code`.").arg(i)});
    }
    const qint64 at = entries.first().createdAt;
    const QString path = QDir(folder).filePath(NuvraArchive::dayFilePath(at, zone, prefix));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write a day file");
    file.write(NuvraArchive::serializeDay(entries, at, zone).toUtf8());
  }
}

struct Workspace {
  QTemporaryDir data, folder;
  ostrel::platform::MemoryDefaults defaults;
  NuvraSession session;

  Workspace() {
    defaults.setValue("nuvra.folderMount", folder.path());
    session = makeSession("default", {&defaults, data.path(), {"nuvra"}, QTimeZone::systemTimeZone()});
  }

  // A journal whose folder holds `days` day files of `perDay` entries, taken into the database.
  Journal journalOf(const QString& name, int days, int perDay) {
    const Journal journal = *session.journals->create(name);
    writeDays(folder.path(), Journals::archivePrefix(journal.id, journal.name), days, perDay, kNow);
    const auto store = session.stores->open(journal.id, journal.name);
    while (store->readingFolder()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The watch reports the files written here as outside changes a little later; they settle first.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return journal;
  }
};

// Runs the event loop until `done`; the longest single turn of it in milliseconds.
template <class Done>
qint64 runUntil(Done&& done) {
  qint64 longest = 0;
  QElapsedTimer turn;
  while (!done()) {
    turn.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, turn.elapsed());
  }
  return longest;
}

std::unique_ptr<WindowSession> selectionOn(const NuvraSession& session) {
  auto selection = std::make_unique<WindowSession>(
      session.stores, [journals = session.journals](const QString& id) { return journals->archiveName(id); });
  followJournals(*selection, session);
  return selection;
}

// The app with one window on the default workspace, whose folder holds a journal of ten years
// (3,650 days of 10 entries) and a small one (30 days of 10 entries), both taken in once before
// timing; the window starts on the empty root journal.
struct AppHome {
  QTemporaryDir dir;
  QSettings settings{dir.filePath("nuvra.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults;
  std::unique_ptr<NuvraApp> app;
  JournalWindow* window = nullptr;
  Journal small, big;

  AppHome() {
    const QString folder = dir.filePath("journal");
    QDir().mkpath(folder);
    defaults.setValue("nuvra.folderMount", folder);
    app = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{&settings, &defaults, dir.filePath("data"), {"nuvra"}});
    app->finishLaunching();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    small = *app->defaultSession().journals->create("Small");
    big = *app->defaultSession().journals->create("Ten years");
    writeDays(folder, Journals::archivePrefix(small.id, small.name), 30, 10, now);
    writeDays(folder, Journals::archivePrefix(big.id, big.name), 3650, 10, now);
    window = app->makeWindow(std::nullopt);
    window->resize(1100, 720);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) qFatal("the window does not show");
    for (const Journal& journal : {small, big}) {
      switchTo(journal.id);
      if (!QTest::qWaitFor([&] { return takenIn(journal); }, 600'000)) qFatal("a journal was not taken in");
      switchTo(kRootJournalId);
    }
    QTest::qWait(3000);  // the watch reports the files written here a little later
  }

  WindowSession& selection() const { return window->findChild<WorkspaceWindowRoot*>()->windowSession(); }

  qsizetype entriesOf(const Journal& journal) const { return journal.id == small.id ? 300 : 36'500; }

  // Counted over the days the views use: the flat list of every entry, which no view of a switch
  // asks for, would cost the main thread milliseconds inside the measured stops at each look.
  bool takenIn(const Journal& journal) const {
    const JournalFace& store = selection().store();
    if (store.readingFolder()) return false;
    qsizetype count = 0;
    for (const EntryDay& day : store.days(store.zone(), store.nowMs())) count += day.entries.size();
    return count == entriesOf(journal);
  }

  // As the user does: the journal's item in the window's journal menu.
  void switchTo(const QString& id) const {
    for (QAction* item : window->journalSwitcher()->journalMenu()->actions()) {
      if (item->data().toString() == id) {
        item->trigger();
        return;
      }
    }
    qFatal("no such journal in the menu");
  }

  bool streamShowsRows() const { return !window->todayStream()->entryStream()->dayViews().isEmpty(); }
};

// The longest stop in wall time with its share waiting for a core and asleep, and the most
// processor time any stop took.
void keepLongest(MainThreadGaps::Gap& kept, const MainThreadGaps::Gap& run) {
  const double cpuMs = std::max(kept.cpuMs, run.cpuMs);
  if (run.wallMs > kept.wallMs) kept = run;
  kept.cpuMs = cpuMs;
}

// Counters for a longest stop: `<name>_ms`, its thread time, its wait for a core and its sleep.
void countGap(benchmark::State& state, const std::string& name, const MainThreadGaps::Gap& gap) {
  state.counters[name + "_ms"] = gap.wallMs;
  state.counters[name + "_cpu_ms"] = gap.cpuMs;
  state.counters[name + "_queued_ms"] = gap.queuedMs;
  state.counters[name + "_blocked_ms"] = gap.blockedMs;
}

// What one switch cost: to the stream painted with the journal's newest rows, to the journal read
// whole and its rows built, and the longest stop of the main thread meanwhile, on the way there
// and on the way back to the root journal.
struct SwitchFigures {
  double paintMs = 0, readMs = 0;
  MainThreadGaps::Gap to, back;

  void add(const SwitchFigures& run) {
    paintMs += run.paintMs;
    readMs += run.readMs;
    keepLongest(to, run.to);
    keepLongest(back, run.back);
  }
};

constexpr int kSettleMs = 300;

// Waits until `view` or a widget in it was painted, as the app paints: the window's changes are
// painted in a turn of their own after the one that made them, not inside it.
void loopUntilPainted(QWidget* view) {
  struct Painted final : QObject {
    QWidget* view = nullptr;
    bool seen = false;
    bool eventFilter(QObject* object, QEvent* event) override {
      if (event->type() == QEvent::Paint && object->isWidgetType()) {
        seen = seen || view == object || view->isAncestorOf(static_cast<QWidget*>(object));
      }
      return false;
    }
  } painted;
  painted.view = view;
  qApp->installEventFilter(&painted);
  view->update();
  if (!bench::loopUntil([&] { return painted.seen; }, 10'000)) qFatal("the view was not painted");
  qApp->removeEventFilter(&painted);
}

SwitchFigures switchOnce(AppHome& home, const Journal& journal) {
  SwitchFigures figures;
  const EntryStream& stream = *home.window->todayStream()->entryStream();
  {
    MainThreadGaps gaps;
    QElapsedTimer timer;
    timer.start();
    home.switchTo(journal.id);
    if (!bench::loopUntil([&] { return home.streamShowsRows(); }, 60'000)) qFatal("no rows shown");
    loopUntilPainted(home.window->todayStream());
    figures.paintMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!bench::loopUntil([&] { return home.takenIn(journal) && !stream.building(); }, 600'000)) {
      qFatal("the journal was not read");
    }
    figures.readMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    bench::loopFor(kSettleMs);
    figures.to = gaps.longest();
  }
  MainThreadGaps gaps;
  home.switchTo(kRootJournalId);
  if (!bench::loopUntil([&] { return !home.streamShowsRows() && !home.selection().store().readingFolder(); }, 60'000)) {
    qFatal("the root journal does not show");
  }
  bench::loopFor(kSettleMs);
  figures.back = gaps.longest();
  return figures;
}

// The switch to the ten-year journal against the same switch to the small one, interleaved in
// each iteration; the iteration time is the ten-year journal's to its first painted rows.
// Counters: paint_ms and read_ms (to the journal read whole), each journal's; the longest stop of
// the main thread switching to it and back, wall and thread time; paint_ratio, ten years to small.
void BM_SwitchToTenYearJournal(benchmark::State& state) {
  AppHome home;
  SwitchFigures ten, small;
  for (auto _ : state) {
    small.add(switchOnce(home, home.small));
    const SwitchFigures run = switchOnce(home, home.big);
    ten.add(run);
    state.SetIterationTime(run.paintMs / 1e3);
  }
  const auto n = static_cast<double>(state.iterations());
  for (auto [name, f] : {std::pair{"ten", &ten}, std::pair{"small", &small}}) {
    const std::string p = name;
    state.counters[p + "_paint_ms"] = f->paintMs / n;
    state.counters[p + "_read_ms"] = f->readMs / n;
    countGap(state, p + "_to_gap", f->to);
    countGap(state, p + "_back_gap", f->back);
  }
  state.counters["paint_ratio"] = ten.paintMs / small.paintMs;
}
BENCHMARK(BM_SwitchToTenYearJournal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// One view switch as the user makes it, a click on the rail's row: to the window painted with the
// view, and the longest stop of the main thread until it settles.
struct ViewFigures {
  double answerMs = 0;
  MainThreadGaps::Gap gap;

  void add(const ViewFigures& run) {
    answerMs += run.answerMs;
    keepLongest(gap, run.gap);
  }
};

ViewFigures clickView(AppHome& home, QWidget* row, QWidget* view) {
  ViewFigures figures;
  MainThreadGaps gaps;
  QElapsedTimer timer;
  timer.start();
  QTest::mouseClick(row, Qt::LeftButton);
  if (home.window->currentDetail() != view) qFatal("the view did not change");
  loopUntilPainted(view);
  figures.answerMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  bench::loopFor(kSettleMs);
  figures.gap = gaps.longest();
  return figures;
}

// Today to Activity and back, on the journal of ten years against the small one, interleaved (a
// journal switch between, its stops not counted); the iteration time is the ten-year journal's
// answer to both clicks. Counters: each journal's answer to each click (mean) and the main
// thread's longest stop over all clicks to that view, wall and thread time.
void BM_ViewSwitchTodayActivity(benchmark::State& state) {
  AppHome home;
  DayRailContent* rail = home.window->rail();
  std::map<std::string, ViewFigures> figures;
  for (auto _ : state) {
    double tenMs = 0;
    for (const Journal* journal : {&home.small, &home.big}) {
      home.switchTo(journal->id);
      if (!QTest::qWaitFor([&] { return home.takenIn(*journal) && home.streamShowsRows(); }, 60'000)) {
        qFatal("the journal does not show");
      }
      QTest::qWait(kSettleMs);
      const std::string name = journal == &home.big ? "ten" : "small";
      const ViewFigures activity = clickView(home, rail->activityRow(), home.window->heatmap());
      const ViewFigures today = clickView(home, rail->todayRow(), home.window->todayStream());
      figures[name + "_activity"].add(activity);
      figures[name + "_today"].add(today);
      if (journal == &home.big) tenMs = activity.answerMs + today.answerMs;
    }
    home.switchTo(kRootJournalId);
    state.SetIterationTime(tenMs / 1e3);
  }
  const auto n = static_cast<double>(state.iterations());
  for (const auto& [name, f] : figures) {
    state.counters[name + "_ms"] = f.answerMs / n;
    countGap(state, name + "_gap", f.gap);
  }
}
BENCHMARK(BM_ViewSwitchTodayActivity)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// Another program rewrites one day file in the middle of a journal a window shows, as an editor
// saves (a temporary file renamed over it): the milliseconds from the file written until the
// window's journal holds the new body, through the folder's watch, the database and the store.
double outsideEditShown(const QString& folder, WindowSession& selection, qint64 dayMs, int round) {
  JournalFace& store = selection.store();
  const QTimeZone zone = QTimeZone::systemTimeZone();
  const auto entryAt = [&] {
    const QList<JournalEntry> day = store.entriesOn(dayMs, zone);
    const auto it = std::find_if(day.begin(), day.end(), [&](const JournalEntry& e) { return e.createdAt == dayMs; });
    if (it == day.end()) qFatal("the edited entry is not shown");
    return *it;
  };
  const QString path = QDir(folder).filePath(NuvraArchive::dayFilePath(dayMs, zone, store.archivePrefix()));
  QFile current(path);
  if (!current.open(QIODevice::ReadOnly)) qFatal("cannot read the day file");
  const QString body = QStringLiteral("Edited elsewhere, round %1 #outside").arg(round);
  const QString text = QString::fromUtf8(current.readAll()).replace(entryAt().body, body);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the day file");
  file.write(text.toUtf8());
  QElapsedTimer timer;
  timer.start();
  if (!file.commit()) qFatal("cannot write the day file");
  runUntil([&] { return entryAt().body == body; });
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The same outside edit in the journal of ten years and in the small one, each shown in a window of
// its own, in turn; the iteration time is the ten-year journal's. Counters: each one's median and
// their ratio, ten years to small.
void BM_OutsideEditShownInApp(benchmark::State& state) {
  AppHome home;
  JournalWindow* other = home.app->makeWindow(std::nullopt);
  other->resize(1100, 720);
  other->show();
  WindowSession& small = other->findChild<WorkspaceWindowRoot*>()->windowSession();
  small.switchTo(home.small.id);
  home.switchTo(home.big.id);
  if (!QTest::qWaitFor([&] { return home.takenIn(home.big) && small.store().entries().size() == 300; }, 600'000)) {
    qFatal("the journals do not show");
  }
  QTest::qWait(3000);  // the rewrites of the first reads and their watch reports settle
  const QString folder = home.dir.filePath("journal");
  // The first entry of the middle day, as AppHome wrote it.
  const auto middle = [&](const JournalFace& store) {
    const qint64 days = store.entries().size() / 10;
    const auto newest = std::max_element(store.entries().begin(), store.entries().end(),
                                         [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt < b.createdAt; });
    return newest->createdAt - kDay * (days / 2);
  };
  std::vector<double> tenMs, smallMs;
  int round = 0;
  for (auto _ : state) {
    ++round;
    smallMs.push_back(outsideEditShown(folder, small, middle(small.store()), round));
    tenMs.push_back(outsideEditShown(folder, home.selection(), middle(home.selection().store()), round));
    state.SetIterationTime(tenMs.back() / 1e3);
    QTest::qWait(kSettleMs);
  }
  std::sort(tenMs.begin(), tenMs.end());
  std::sort(smallMs.begin(), smallMs.end());
  state.counters["ten_median_ms"] = tenMs[tenMs.size() / 2];
  state.counters["small_median_ms"] = smallMs[smallMs.size() / 2];
  state.counters["ratio"] = tenMs[tenMs.size() / 2] / smallMs[smallMs.size() / 2];
  delete other;
}
BENCHMARK(BM_OutsideEditShownInApp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_RenameYearJournal(benchmark::State& state) {
  Workspace workspace;
  const Journal year = workspace.journalOf("Year", 365, 10);
  auto selection = selectionOn(workspace.session);
  selection->switchTo(year.id);
  int round = 0;
  qint64 longest = 0;
  for (auto _ : state) {
    const QString name = QStringLiteral("Year %1").arg(++round);
    bool moved = false;
    const auto c = QObject::connect(workspace.session.folderWork.get(), &JournalFolderWork::folderMoved,
                                    [&] { moved = true; });
    if (!workspace.session.journals->rename(year.id, name)) state.SkipWithError("the journal was not renamed");
    longest = std::max(longest, runUntil([&] { return moved && !selection->store().readingFolder(); }));
    QObject::disconnect(c);
    if (selection->store().entries().size() != 3650) state.SkipWithError("entries lost in the move");
  }
  state.counters["longest_pause_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_RenameYearJournal)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

void BM_DeleteYearJournal(benchmark::State& state) {
  Workspace workspace;
  auto selection = selectionOn(workspace.session);
  int round = 0;
  qint64 longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Journal year = workspace.journalOf(QStringLiteral("Gone %1").arg(++round), 365, 10);
    selection->switchTo(year.id);
    runUntil([&] { return !selection->store().readingFolder(); });
    const QString folder = workspace.folder.filePath(Journals::archivePrefix(year.id, year.name));
    bool cleared = false;
    const auto c = QObject::connect(workspace.session.folderWork.get(), &JournalFolderWork::folderCleared,
                                    [&] { cleared = true; });
    state.ResumeTiming();
    if (!workspace.session.journals->deleteJournal(year.id)) state.SkipWithError("the journal was not deleted");
    longest = std::max(longest, runUntil([&] { return cleared; }));
    QObject::disconnect(c);
    if (QFileInfo::exists(folder)) state.SkipWithError("the old folder stayed");
  }
  state.counters["longest_pause_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_DeleteYearJournal)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

}  // namespace
