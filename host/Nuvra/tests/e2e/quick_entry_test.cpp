// Quick entry through the real program on a display: "nuvra --quick-entry" from a second process
// shows the panel over the running app, keys typed through the display server (xdotool) and
// Ctrl+Return reach today's day file, "--toggle-quick-entry" hides it; with no app running the
// command starts one with the panel shown. Prints the time from the command to the panel painted.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/tests/e2e/program_home.h"
#include "Nuvra/tests/e2e/xdotool.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "platform/defaults.h"
#include "platform/single_instance.h"

using namespace nuvra;
using ostrel::platform::SingleInstance;

namespace {

// Two setups are tried. In the first test the app runs inside the test process, and a PaintWatch
// installed on the whole application notices when the panel paints, so paintAfter() can time a
// command from the child's start to that paint. The second test has no app of its own, so it sees
// the program's windows only through xdotool. Keys typed by xdotool go to whichever window has the
// focus, so the panel must be active before any typing.
constexpr int kQuickWaitMs = 30'000;

// Notes when a quick-add panel paints, and how long after the running app took the request.
class PaintWatch : public QObject {
 public:
  // Stays true after the first paint, so later repaints do not change the measured time;
  // paintAfter() clears it for the next round.
  bool painted = false;
  QElapsedTimer sinceRequest;
  qint64 requestToPaintMs = -1;
  // Installed on qApp, it sees the events of every object in the main thread, and the cast picks
  // out the panel. Returning false lets each event go on to its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted && qobject_cast<ostrel::shell::QuickAddPanel*>(watched)) {
      painted = true;
      requestToPaintMs = sinceRequest.isValid() ? sinceRequest.elapsed() : -1;
    }
    return false;
  }
};

class QuickEntryCommands : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty()) {
      GTEST_SKIP() << "needs a display and xdotool";
    }
    ASSERT_TRUE(program_.ready());
  }

  // False covers a timeout, a crash and a nonzero code alike. The wait comes first, since the exit
  // values mean nothing while the program runs.
  static bool ended(QProcess& process) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kQuickWaitMs) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }

  // Runs `nuvra <command>` and gives the milliseconds until a panel of this process painted.
  qint64 paintAfter(const QString& command, PaintWatch& watch) const {
    // Left true from an earlier show, this would end the wait at once and give a time for no new
    // paint.
    watch.painted = false;
    QElapsedTimer clock;
    clock.start();
    auto launch = program_.start({command});
    if (!QTest::qWaitFor([&] { return watch.painted; }, kQuickWaitMs)) return -1;
    // Taken before waiting for the child's exit, so the time it needs to end is not counted.
    const qint64 ms = clock.elapsed();
    return ended(*launch) ? ms : -1;
  }

  e2e::ProgramHome program_;
};

// A missing file reads as empty, so a poll for some text simply goes on until the file is written.
QString fileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TEST_F(QuickEntryCommands, ALaterLaunchShowsThePanelOverTheRunningAppAndTypedTextReachesTheDayFile) {
  const QString folder = program_.home.filePath("journal");
  ASSERT_TRUE(QDir().mkpath(folder));
  QSettings settings(program_.home.filePath("nuvra.ini"), QSettings::IniFormat);
  ostrel::platform::MemoryDefaults defaults;
  defaults.setValue(QStringLiteral("nuvra.folderMount"), folder);
  NuvraApp app(*qApp, {&settings, &defaults, program_.home.filePath("data"), {"nuvra"}});
  app.finishLaunching();
  JournalWindow* window = app.makeWindow(std::nullopt);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  JournalFace* store = app.defaultSession().primaryStore.get();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !store->readingFolder(); }, kQuickWaitMs));
  SingleInstance instance(program_.runtime.path());
  ASSERT_EQ(instance.claim({"activate", {}, {}}).outcome, SingleInstance::Outcome::serving);
  PaintWatch watch;
  instance.setHandler([&app, &watch](const auto& request) {
    // Started before the app handles the request, so the app's own work up to the paint is
    // included.
    watch.sinceRequest.start();
    return app.handleRequest(request);
  });
  qApp->installEventFilter(&watch);

  const qint64 firstShow = paintAfter("--quick-entry", watch);
  ASSERT_GE(firstShow, 0);
  // Copied now, because the next paintAfter() overwrites it.
  const qint64 firstInApp = watch.requestToPaintMs;
  QWidget* panel = app.quickEntry().window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel, kQuickWaitMs));
  EXPECT_FALSE(e2e::windowsNamed("Quick Entry", true).isEmpty());
  const QRect screen = panel->screen()->availableGeometry();
  // Allows for integer rounding of the centres: one pixel off both across and down adds up to 2
  // and passes.
  EXPECT_LE((panel->frameGeometry().center() - screen.center()).manhattanLength(), 2);

  ASSERT_TRUE(e2e::xdotool({"type", "--delay", "30", "typed from anywhere"}));
  ASSERT_TRUE(e2e::xdotool({"key", "ctrl+Return"}));
  const QString dayFile =
      folder + "/" + NuvraArchive::dayFilePath(QDateTime::currentMSecsSinceEpoch(), QTimeZone::systemTimeZone(), "Journal/");
  EXPECT_TRUE(QTest::qWaitFor([&] { return fileText(dayFile).contains("typed from anywhere"); }, kQuickWaitMs))
      << dayFile.toStdString();
  // The panel must be hidden again, or the next command would not measure a fresh show.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !app.quickEntry().isVisible(); }, kQuickWaitMs));

  const qint64 laterShow = paintAfter("--quick-entry", watch);
  ASSERT_GE(laterShow, 0);
  const qint64 laterInApp = watch.requestToPaintMs;
  EXPECT_TRUE(app.quickEntry().isVisible());
  auto toggle = program_.start({"--toggle-quick-entry"});
  EXPECT_TRUE(ended(*toggle));
  // Checked without a wait: the panel must be gone by the time the command has ended.
  EXPECT_FALSE(app.quickEntry().isVisible());
  std::cout << "command to panel painted: first show " << firstShow << " ms (" << firstInApp
            << " ms from the request), later show " << laterShow << " ms (" << laterInApp << " ms from the request)\n";
  qApp->removeEventFilter(&watch);
  // Deleted by hand while app, a local of this test, still exists.
  delete window;
}

TEST_F(QuickEntryCommands, WithNoAppRunningTheCommandStartsOneWithThePanelShown) {
  auto first = program_.start({"--quick-entry"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !e2e::windowsNamed("Quick Entry", true).isEmpty(); }, kQuickWaitMs));
  // Still running means that this launch became the app and did not hand its command to another.
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !e2e::windowsNamed("Default — nuvra", true).isEmpty(); }, kQuickWaitMs));
  first->terminate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return first->state() == QProcess::NotRunning; }, kQuickWaitMs));
}
