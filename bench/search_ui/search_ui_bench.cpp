// The journal window's searches over the workspace made by workspace.sh (NUVRA_SEARCH_UI_DATA):
// for each query, the time from the debounce firing to the results painted, on the search worker
// ("Worker") and with the search run on the UI thread at each change ("UiThread", as before the
// worker); the tag names of a lone "#"; and the longest gap between two turns of the UI event loop
// while a 20-key query is typed at 80 ms a key. The same for the workspace search sheet ("Sheet":
// every kind, 30 hits). Offscreen unless a platform is named.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Views/entry_hits.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/search_results.h"
#include "Nuvra/Views/today_stream.h"
#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Chrome/suite_sidebar.h"
#include "OstrelShell/Search/advanced_search_view.h"
#include "OstrelShell/Search/chip_bar.h"
#include "OstrelShell/Search/search_worker.h"
#include "bench/search_ui/search_ui_words.h"

namespace {

using namespace nuvra;
using ostrel::shell::SearchWorker;
using ostrel::shell::WorkspaceSearch;

QString dataFolder() { return qEnvironmentVariable("NUVRA_SEARCH_UI_DATA"); }

// The workspace search on the UI thread, as the store asks for it.
class UiThreadSearch final : public EntrySearch {
 public:
  explicit UiThreadSearch(std::unique_ptr<WorkspaceSearch> search) : search_(std::move(search)) {}
  bool isBacked() const override { return search_->isBacked(); }
  EntryHits documents(const QString& query, const QString& kind, quint32 limit) const override {
    const auto found = search_->documents(query, kind, limit);
    if (!found) return ostrel::err(found.error());
    return entryHits(*found);
  }
  const WorkspaceSearch& search() const { return *search_; }

 private:
  std::unique_ptr<WorkspaceSearch> search_;
};

// A journal window over the benchmark's workspace, searching on a worker or on the UI thread.
struct Window {
  AppModel app;
  std::shared_ptr<JournalFace> store = makeJournal(QList<JournalEntry>{}, nullptr, QTimeZone::systemTimeZone());
  std::unique_ptr<SearchWorker> worker;
  std::unique_ptr<UiThreadSearch> uiSearch;
  std::unique_ptr<JournalWindow> window;
  // Today's stream alone, for the time of one search: the sidebar would write back each query
  // trimmed, and the stream searches a query again only when it changes.
  AppModel streamApp;
  std::unique_ptr<TodayStream> stream;

  explicit Window(bool onWorker) {
    const QString data = dataFolder();
    if (onWorker) {
      worker = std::make_unique<SearchWorker>([data] { return WorkspaceSearch::open("default", data); });
    } else {
      uiSearch = std::make_unique<UiThreadSearch>(WorkspaceSearch::open("default", data));
    }
    window = std::make_unique<JournalWindow>(app);
    window->setStore(store.get(), uiSearch.get(), QTimeZone::systemTimeZone());
    if (worker) window->setSearchWorker(worker.get());
    window->resize(1100, 720);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window never showed");
    window->activateWindow();
    stream = std::make_unique<TodayStream>(streamApp, ostrel::platform::wallClockMs);
    stream->setStore(store.get(), uiSearch.get(), QTimeZone::systemTimeZone());
    if (worker) stream->setSearchWorker(worker.get());
    stream->resize(1100, 720);
    stream->show();
    if (!QTest::qWaitForWindowExposed(stream.get())) qFatal("the stream never showed");
  }
  SearchResults* results() const { return window->todayStream()->searchResults(); }
  ostrel::shell::SidebarSearchField* field() const { return window->suiteSidebar()->searchField(); }
};

// Never destroyed: widgets must not outlive the QApplication, which ends before static objects do.
Window& windowFor(bool onWorker) {
  static Window* worker = new Window(true);
  static Window* uiThread = new Window(false);
  return onWorker ? *worker : *uiThread;
}

const SearchHit kMarker{QStringLiteral("marker"), std::nullopt, QString(), 0, 0, 0, QStringLiteral("log")};

// The time from the search's start to its hits painted. Every other run ends the query with a
// space, which the core does not see, so that the stream takes it for a new one.
double searchSeconds(Window& w, const QString& typed) {
  static bool spaced = false;
  spaced = !spaced;
  const QString query = spaced ? typed + ' ' : typed;
  w.stream->searchResults()->setHits({kMarker});
  QElapsedTimer clock;
  clock.start();
  w.streamApp.setQuery(query);
  w.streamApp.setSearching(true);  // on the UI thread, the search runs here
  if (w.worker) {
    clock.restart();
    w.stream->searchNow();  // what the debounce does when it fires
    while (w.stream->searchResults()->hits() == QList<SearchHit>{kMarker}) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  w.stream->repaint();
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

QString query(int which) { return QString::fromStdString(searchui::query(which)); }

void BM_Search(benchmark::State& state, bool onWorker) {
  if (dataFolder().isEmpty()) {
    state.SkipWithError("run bench/search_ui/workspace.sh and set NUVRA_SEARCH_UI_DATA");
    return;
  }
  Window& w = windowFor(onWorker);
  const QString q = query(static_cast<int>(state.range(0)));
  state.SetLabel(q.toStdString());
  for (auto _ : state) state.SetIterationTime(searchSeconds(w, q));
}

bool hasTagNames(const ostrel::shell::SidebarSearchField& field) {
  const auto& facets = field.chipState().facets;
  return !facets.empty() && facets.front().values && !facets.front().values->empty();
}

// From the lone "#" typed to the suggested tag names painted.
void BM_TagNames(benchmark::State& state, bool onWorker) {
  if (dataFolder().isEmpty()) {
    state.SkipWithError("run bench/search_ui/workspace.sh and set NUVRA_SEARCH_UI_DATA");
    return;
  }
  Window& w = windowFor(onWorker);
  for (auto _ : state) {
    QElapsedTimer clock;
    if (onWorker) {
      ostrel::shell::SidebarSearchField* field = w.field();
      field->focusField();
      clock.start();
      QTest::keyClick(field->lineEdit(), '#');
      while (!hasTagNames(*field)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      w.window->repaint();
      state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
      QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
      QCoreApplication::processEvents();
    } else {
      clock.start();  // the tag names as the field asked them before the worker: on this thread
      benchmark::DoNotOptimize(w.uiSearch->search().suggestTags(QString(), QStringLiteral("log"), 8));
      state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
  }
}

// The longest stretch without a turn of the event loop, in wall time and in the UI thread's own
// CPU time: on a busy machine the wall time also counts the turns the thread waited for a core.
struct Gap {
  double wallMs = 0;
  double cpuMs = 0;
};

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Types `typed` into `target` at 80 ms a key and waits until the keys are in and `busy` turns
// false, then 50 ms more for the paint. Raises `gap` to the longest stretch without a turn of the
// event loop; returns the nanoseconds it all took.
template <typename Busy>
qint64 typeAndTimeGaps(QWidget* target, const QString& typed, Gap& gap, Busy busy) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  double lastCpuMs = threadCpuMs();
  QTimer turn;  // fires once per turn of the event loop
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const double cpuMs = threadCpuMs();
    gap.wallMs = std::max(gap.wallMs, static_cast<double>(now - last) / 1e6);
    gap.cpuMs = std::max(gap.cpuMs, cpuMs - lastCpuMs);
    last = now;
    lastCpuMs = cpuMs;
  });
  int keys = 0;
  QTimer typing;
  typing.setInterval(80);
  QObject::connect(&typing, &QTimer::timeout, [&] {
    QTest::keyClick(target, typed[keys].toLatin1());
    if (++keys == typed.size()) typing.stop();
  });
  turn.start();
  typing.start();
  while (keys < typed.size() || busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QTest::qWait(50);  // the paint of the hits
  turn.stop();
  return clock.nsecsElapsed();
}

// The longest stretch the UI thread spends without coming back to its event loop while 20 keys
// are typed into the sidebar, one every 80 ms, until the last query's hits are shown.
void BM_TypingGap(benchmark::State& state, bool onWorker) {
  if (dataFolder().isEmpty()) {
    state.SkipWithError("run bench/search_ui/workspace.sh and set NUVRA_SEARCH_UI_DATA");
    return;
  }
  Window& w = windowFor(onWorker);
  const QString typed = QStringLiteral("review the code then");  // 20 keys
  Gap longest;
  for (auto _ : state) {
    w.app.setQuery(QString());
    searchTextChanged(w.app);
    ostrel::shell::SidebarSearchField* field = w.field();
    field->focusField();
    QCoreApplication::processEvents();
    w.results()->setHits({kMarker});
    const qint64 ns = typeAndTimeGaps(field->lineEdit(), typed, longest, [&] {
      return w.results()->hits() == QList<SearchHit>{kMarker};
    });
    state.SetIterationTime(static_cast<double>(ns) / 1e9);
  }
  state.counters["longest_gap_ms"] = longest.wallMs;
  state.counters["longest_gap_cpu_ms"] = longest.cpuMs;
}

// The workspace search sheet over the benchmark's workspace, on a worker of its own.
struct Sheet {
  std::unique_ptr<SearchWorker> worker;
  std::unique_ptr<ostrel::shell::AdvancedSearchView> view;
  QTimer* debounce = nullptr;

  Sheet() {
    const QString data = dataFolder();
    worker = std::make_unique<SearchWorker>([data] { return WorkspaceSearch::open("default", data); });
    view = std::make_unique<ostrel::shell::AdvancedSearchView>(worker.get(), ostrel::shell::AdvancedSearchView::Options{});
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) qFatal("the sheet never showed");
    debounce = view->findChild<QTimer*>();
  }
};

Sheet& sheet() {
  static Sheet* s = new Sheet;  // never destroyed, as the windows above
  return *s;
}

// Types `text` into the sheet (all at once) and times the debounced search to its painted hits.
double sheetSearchSeconds(Sheet& s, const QString& text) {
  s.view->field()->selectAll();
  QTest::keyClick(s.view->field(), Qt::Key_Backspace);  // back to the empty query
  while (s.view->isSearching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QElapsedTimer clock;
  const auto started = QObject::connect(s.debounce, &QTimer::timeout, [&] { clock.start(); });
  QTest::keyClicks(s.view->field(), text);
  while (s.view->isSearching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  s.view->repaint();
  QObject::disconnect(started);
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void BM_SheetSearch(benchmark::State& state) {
  if (dataFolder().isEmpty()) {
    state.SkipWithError("run bench/search_ui/workspace.sh and set NUVRA_SEARCH_UI_DATA");
    return;
  }
  const QString q = query(static_cast<int>(state.range(0)));
  state.SetLabel(q.toStdString());
  for (auto _ : state) state.SetIterationTime(sheetSearchSeconds(sheet(), q));
}

// The longest stretch without a turn of the event loop while 20 keys are typed into the sheet.
void BM_SheetTypingGap(benchmark::State& state) {
  if (dataFolder().isEmpty()) {
    state.SkipWithError("run bench/search_ui/workspace.sh and set NUVRA_SEARCH_UI_DATA");
    return;
  }
  Sheet& s = sheet();
  const QString typed = QStringLiteral("review the code then");
  Gap longest;
  for (auto _ : state) {
    s.view->field()->selectAll();
    QTest::keyClick(s.view->field(), Qt::Key_Backspace);
    while (s.view->isSearching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 ns = typeAndTimeGaps(s.view->field(), typed, longest, [&] { return s.view->isSearching(); });
    state.SetIterationTime(static_cast<double>(ns) / 1e9);
  }
  state.counters["longest_gap_ms"] = longest.wallMs;
  state.counters["longest_gap_cpu_ms"] = longest.cpuMs;
}

void queries(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < searchui::kQueries; ++i) b->Arg(i);
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);
}

BENCHMARK_CAPTURE(BM_Search, Worker, true)->Apply(queries);
BENCHMARK_CAPTURE(BM_Search, UiThread, false)->Apply(queries);
BENCHMARK_CAPTURE(BM_TagNames, Worker, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TagNames, UiThread, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetSearch)->Apply(queries);
BENCHMARK(BM_SheetTypingGap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TypingGap, Worker, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TypingGap, UiThread, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
