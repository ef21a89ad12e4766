// The longest stretch the window's main thread goes without coming back to its event loop while a
// ten-year folder (3,650 day files of 10 entries, a fresh copy each run) is taken into an empty
// database: opened through File > Open Folder… in a shown window (in this process, the chooser
// answering with the folder), and at the first start of the program itself, without and with a
// screen reader's bridge (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, which needs a session bus that can
// start the accessibility bus). Target: under 50 ms in each.
//
// Counters, the longest over the runs: longest_gap_ms in wall time, longest_gap_cpu_ms in the main
// thread's own processor time (on a busy machine the wall time also counts the turns the thread
// waited for a core); read_ms, from the command (or the first paint) to the folder taken in.
// Run it through bench/window_gaps/run.sh, which gives it a virtual display and a session bus.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "Nuvra/App/main_thread_gaps.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Views/journal_window.h"

namespace {

using namespace nuvra;

constexpr int kDays = 3650;
constexpr int kPerDay = 10;
constexpr qsizetype kEntries = qsizetype{kDays} * kPerDay;
constexpr int kReadLimitMs = 15 * 60 * 1000;
constexpr int kSettleMs = 300;

// The ten-year folder, made at the first run; each run takes in a copy of it.
QString tenYears() {
  static QTemporaryDir dir;
  static const QString folder = [] {
    const QString path = dir.filePath("journal");
    const QStringList arguments{path, QString::number(kDays), QString::number(kPerDay)};
    if (QProcess::execute(MAKE_DAY_FILES, arguments) != 0) qFatal("make_day_files failed");
    return path;
  }();
  return folder;
}

bool copyOfTenYears(const QString& to) { return QProcess::execute("cp", {"-a", tenYears(), to}) == 0; }

struct Longest {
  MainThreadGaps::Gap gap;
  double readMs = 0;

  void add(const MainThreadGaps::Gap& run, double runReadMs) {
    gap.wallMs = std::max(gap.wallMs, run.wallMs);
    gap.cpuMs = std::max(gap.cpuMs, run.cpuMs);
    readMs = std::max(readMs, runReadMs);
  }

  void report(benchmark::State& state) const {
    state.counters["longest_gap_ms"] = gap.wallMs;
    state.counters["longest_gap_cpu_ms"] = gap.cpuMs;
    state.counters["read_ms"] = readMs;
  }
};

QAction* openFolderCommand(const JournalWindow& window) {
  for (QAction* menu : window.menuBar()->actions()) {
    if (!menu->menu()) continue;
    for (QAction* item : menu->menu()->actions()) {
      if (item->text() == QStringLiteral("Open Folder…")) return item;
    }
  }
  return nullptr;
}

// A window on an empty workspace with no folder; the command opens a copy of the ten-year folder.
void BM_OpenFolderTenYears(benchmark::State& state) {
  Longest longest;
  for (auto _ : state) {
    QTemporaryDir home;
    const QString folder = home.filePath("journal");
    if (!copyOfTenYears(folder)) return state.SkipWithError("the folder cannot be copied");
    QSettings settings(home.filePath("nuvra.ini"), QSettings::IniFormat);
    ostrel::platform::MemoryDefaults defaults;
    NuvraEnvironment environment{&settings, &defaults, home.filePath("data"), {"nuvra"}};
    environment.chooseFolder = [folder](const std::function<void(const QString&)>& chosen, QWidget*) {
      chosen(folder);
    };
    auto app = std::make_unique<NuvraApp>(*qApp, environment);
    app->finishLaunching();
    JournalWindow* window = app->makeWindow(std::nullopt);
    window->resize(1100, 720);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return state.SkipWithError("the window does not show");
    QTest::qWait(500);  // the first layouts and paints
    QAction* command = openFolderCommand(*window);
    if (!command) return state.SkipWithError("no Open Folder… command");
    const JournalFace& store = *app->defaultSession().primaryStore;

    MainThreadGaps gaps;
    QElapsedTimer clock;
    clock.start();
    command->trigger();
    while ((store.readingFolder() || store.entries().size() < kEntries) && clock.elapsed() < kReadLimitMs) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double readMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QTest::qWait(kSettleMs);
    gaps.stop();
    if (store.entries().size() != kEntries) return state.SkipWithError("the folder was not taken in");
    state.SetIterationTime(readMs / 1e3);
    longest.add(gaps.longest(), readMs);
  }
  longest.report(state);
}
BENCHMARK(BM_OpenFolderTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Starts the accessibility bus on the session bus, as a desktop does for a screen reader.
bool accessibilityBusStarted() {
  const QDBusMessage reply = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
  return reply.type() == QDBusMessage::ReplyMessage;
}

// The program's first start as a new user whose folder is a copy of the ten-year one.
void BM_FirstStartTenYears(benchmark::State& state, bool accessibility) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return state.SkipWithError("needs a display (run.sh)");
  if (accessibility && !accessibilityBusStarted()) {
    return state.SkipWithError("needs a session bus that starts the accessibility bus (run.sh)");
  }
  Longest longest;
  for (auto _ : state) {
    QTemporaryDir home;
    const QString folder = home.filePath("journal");
    if (!copyOfTenYears(folder) || !QDir().mkpath(home.filePath(".config/Brackwheel")) ||
        !QDir().mkpath(home.filePath("run"))) {
      return state.SkipWithError("the home cannot be laid out");
    }
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSettings(home.filePath(".config/Brackwheel/nuvra.conf"), QSettings::IniFormat)
        .setValue("nuvra.folderMount", folder);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("XDG_DATA_HOME");
    environment.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    if (accessibility) environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(NUVRA_BINARY, {"--screenshot", home.filePath("window.png")});
    if (!program.waitForFinished(kReadLimitMs) || program.exitCode() != 0) {
      return state.SkipWithError("the program did not take the folder in");
    }
    qint64 paintedMs = 0;
    qint64 doneMs = 0;
    MainThreadGaps::Gap gap;
    bool bridged = false;
    for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
      const QList<QByteArray> words = line.split(' ');
      if (words.size() == 2 && words[0] == "first-paint-ms") paintedMs = words[1].toLongLong();
      if (words.size() == 2 && words[0] == "read-done-ms") doneMs = words[1].toLongLong();
      if (words.size() == 3 && words[0] == "longest-gap-ms") gap = {words[1].toDouble(), words[2].toDouble()};
      if (words.size() == 2 && words[0] == "accessibility") bridged = words[1] == "1";
    }
    if (paintedMs == 0 || doneMs == 0) return state.SkipWithError("the program printed no first paint or end of read");
    if (bridged != accessibility) return state.SkipWithError("the screen reader's bridge is not as asked");
    const double readMs = static_cast<double>(doneMs - paintedMs);
    state.SetIterationTime(readMs / 1e3);
    longest.add(gap, readMs);
  }
  longest.report(state);
}
BENCHMARK_CAPTURE(BM_FirstStartTenYears, plain, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_FirstStartTenYears, accessibility, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
