// Switching a journal window in place from the default workspace to another one: a workspace of ten
// years (3,650 day files of 10 entries, mounted and taken in once before timing) against an empty
// one, interleaved in each iteration. The iteration time is the ten-year workspace's to the window
// painted on it (target: under 1 s). Counters, each workspace's: paint_ms, that time;
// opened_ms, until the window shows the workspace's own session, its database checked and brought up
// to date behind the window (target: the ten-year one within 3x the empty one, opened_ratio; a file
// checked once its last visit closed it is not read through again while it stays as it was); the
// longest stop of the main thread switching there until its entries are in (to_gap_ms) and switching
// back to the default workspace (back_gap_ms), in wall and in the thread's own time. Runs headless
// unless a platform is named.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <memory>

#include "Nuvra/App/main_thread_gaps.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Views/journal_window.h"

namespace {

using namespace nuvra;

struct Home {
  QTemporaryDir dir;
  std::unique_ptr<QSettings> settings;
  ostrel::platform::MemoryDefaults defaults;
  std::unique_ptr<NuvraApp> app;
  JournalWindow* window = nullptr;

  Home() {
    const QString folder = dir.filePath("journal");
    if (QProcess::execute(MAKE_DAY_FILES, {folder, "3650", "10"}) != 0) qFatal("make_day_files failed");
    defaults.setValue("nuvra.folderMount.ten-years", folder);
    settings = std::make_unique<QSettings>(dir.filePath("nuvra.ini"), QSettings::IniFormat);
    app = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{settings.get(), &defaults, dir.filePath("data"), {"nuvra"}});
    for (const char* name : {"Ten years", "Empty"}) {
      if (!app->workspaces().registry().add(name).ok()) qFatal("cannot add a workspace");
    }
    window = app->makeWindow(std::nullopt);
    window->resize(1100, 720);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) qFatal("the window does not show");
    // The first visit takes the day files in; later ones find them in the database.
    switchTo("ten-years");
    waitForEntries();
    switchTo("default");
  }

  WorkspaceWindowRoot& root() const { return *window->findChild<WorkspaceWindowRoot*>(); }

  // To the window painted on the new workspace.
  void switchTo(const QString& id) {
    root().scope().actions().switchInPlace(id);
    QCoreApplication::sendPostedEvents();
    window->repaint();
  }

  // Until the workspace's own session shows, painted.
  void waitForSession() {
    if (!QTest::qWaitFor([&] { return !root().scope().opening(); }, 60'000)) qFatal("the workspace does not open");
    window->repaint();
  }

  void waitForEntries() {
    waitForSession();
    const auto read = [&] {
      const JournalFace& store = root().windowSession().store();
      return !store.readingFolder() && store.entries().size() >= 36'500;
    };
    if (!QTest::qWaitFor(read, 600'000)) {
      qFatal("the ten-year workspace was not taken in");
    }
  }
};

// Made at the first benchmark, let go before the application.
std::unique_ptr<Home>& homeSlot() {
  static std::unique_ptr<Home> slot;
  return slot;
}

Home& home() {
  if (!homeSlot()) homeSlot() = std::make_unique<Home>();
  return *homeSlot();
}

// What switches to one workspace cost, summed over the iterations; the stops, the longest.
struct SwitchFigures {
  double paintMs = 0, openedMs = 0;
  MainThreadGaps::Gap to, back;

  static void keepLongest(MainThreadGaps::Gap& kept, const MainThreadGaps::Gap& run) {
    kept.wallMs = std::max(kept.wallMs, run.wallMs);
    kept.cpuMs = std::max(kept.cpuMs, run.cpuMs);
  }

  void report(benchmark::State& state, const std::string& name) const {
    const auto n = static_cast<double>(state.iterations());
    state.counters[name + "_paint_ms"] = paintMs / n;
    state.counters[name + "_opened_ms"] = openedMs / n;
    state.counters[name + "_to_gap_ms"] = to.wallMs;
    state.counters[name + "_to_gap_cpu_ms"] = to.cpuMs;
    state.counters[name + "_back_gap_ms"] = back.wallMs;
    state.counters[name + "_back_gap_cpu_ms"] = back.cpuMs;
  }
};

constexpr int kSettleMs = 300;

// One switch to `id`, until its entries are in, and back to the default workspace: the session let
// go might still be reading them.
void switchOnce(Home& h, const QString& id, SwitchFigures& figures) {
  {
    MainThreadGaps gaps;
    QElapsedTimer timer;
    timer.start();
    h.switchTo(id);
    figures.paintMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    h.waitForSession();
    figures.openedMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (id == "ten-years") h.waitForEntries();
    QTest::qWait(kSettleMs);
    SwitchFigures::keepLongest(figures.to, gaps.longest());
  }
  MainThreadGaps gaps;
  h.switchTo("default");
  QTest::qWait(kSettleMs);
  SwitchFigures::keepLongest(figures.back, gaps.longest());
}

void BM_SwitchToTenYears(benchmark::State& state) {
  Home& h = home();
  SwitchFigures ten, empty;
  for (auto _ : state) {
    switchOnce(h, "empty", empty);
    const double before = ten.paintMs;
    switchOnce(h, "ten-years", ten);
    state.SetIterationTime((ten.paintMs - before) / 1e3);
  }
  ten.report(state, "ten");
  empty.report(state, "empty");
  state.counters["opened_ratio"] = ten.openedMs / empty.openedMs;
}

BENCHMARK(BM_SwitchToTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  homeSlot().reset();
  return 0;
}
