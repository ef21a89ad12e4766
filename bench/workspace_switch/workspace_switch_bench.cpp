// Switching a journal window in place from the default workspace to another one, up to the window
// painted on the new workspace: a workspace of ten years (3,650 day files of 10 entries, mounted and
// taken in once before timing) against an empty one. Target: under 1 s, and under 3x the empty one.
// The counter "opened_ms" is the time until the window shows the workspace's own session, its
// database checked and brought up to date behind the window. Runs headless unless a platform is named.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Store/nuvra_store.h"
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
      const NuvraStore& store = root().windowSession().store();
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

void switchBench(benchmark::State& state, const QString& id) {
  Home& h = home();
  double openedMs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    h.switchTo(id);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    h.waitForSession();
    openedMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Back, untimed, once the entries are in: the session let go may still be reading them.
    if (id == "ten-years") h.waitForEntries();
    h.switchTo("default");
  }
  state.counters["opened_ms"] = openedMs / static_cast<double>(state.iterations());
}

void BM_SwitchToTenYears(benchmark::State& state) { switchBench(state, "ten-years"); }
void BM_SwitchToEmpty(benchmark::State& state) { switchBench(state, "empty"); }

BENCHMARK(BM_SwitchToTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SwitchToEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
