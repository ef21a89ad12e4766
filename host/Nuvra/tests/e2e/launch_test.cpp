// Launches of the real program against a running app: a day link, a refused link, a bare launch,
// an unknown option; launches without a display; the program's window destroyed by another program.
// Every launch gets its own home and runtime folder, never the user's.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "Nuvra/App/launch_request.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/version_line.h"
#include "Nuvra/Views/journal_window.h"
#include "platform/defaults.h"
#include "platform/single_instance.h"
#include "platform/tests/qt_app.h"
#include "program_home.h"
#include "xdotool.h"

using namespace nuvra;
using ostrel::platform::SingleInstance;

namespace {

// Every test starts the built program as a child process and judges it by its exit code, its two
// output streams and what appears on screen. Launches supplies the temporary folders and a run()
// that collects the result; LaterLaunches adds an app inside the test process that serves the same
// runtime folder, so a child finds it and hands its request over. That request is answered on this
// process's event loop, so the waits go through qWaitFor, which keeps events moving, and not
// through a blocking wait on the child.
constexpr int kWaitMs = 30'000;

// An exit code of -1 stands for a launch that crashed or did not end in time, so it cannot match
// the 0, 1 or 2 the tests expect.
struct Launch {
  int exitCode = -1;
  QString standardError;
  QString standardOutput;
};

class Launches : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no program starts without its
    // own folders.
    ASSERT_TRUE(program_.ready());
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = program_.environment();
    // Only the child's environment gets this token, which lets the day-link test tell whether the
    // value travelled to the running app.
    environment.insert("XDG_ACTIVATION_TOKEN", "e2e-token");
    return environment;
  }

  // Returns without waiting. The caller must keep the pointer for as long as the program should
  // live, since destroying a QProcess kills a program that still runs.
  std::unique_ptr<QProcess> start(const QStringList& arguments) const {
    return e2e::ProgramHome::start(arguments, environment());
  }

  // Runs the program to its end, the events of this process going on meanwhile; a crash is no exit.
  static Launch run(const QStringList& arguments, const QProcessEnvironment& environment) {
    const std::unique_ptr<QProcess> process = e2e::ProgramHome::start(arguments, environment);
    // On a timeout the result is a default Launch with empty output, and leaving the function
    // destroys the QProcess, which ends the child.
    if (!QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, kWaitMs)) return {};
    return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
            QString::fromUtf8(process->readAllStandardError()), QString::fromUtf8(process->readAllStandardOutput())};
  }
  Launch run(const QStringList& arguments) const { return run(arguments, environment()); }

  e2e::ProgramHome program_;
};

// The app of this process is the running instance; the program is every later launch.
class LaterLaunches : public Launches {
 protected:
  void SetUp() override {
    // An ASSERT inside the base SetUp returns from that function alone; without this wrapper the
    // code below would go on with folders that are not ready.
    ASSERT_NO_FATAL_FAILURE(Launches::SetUp());
    settings_ = std::make_unique<QSettings>(program_.home.filePath("nuvra.ini"), QSettings::IniFormat);
    // The app is given plain pointers to settings_ and defaults_, so both must outlive it;
    // TearDown resets app_ while they still exist.
    app_ = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{settings_.get(), &defaults_, program_.home.filePath("data"),
                                                              {"nuvra"}});
    app_->finishLaunching();
    for (JournalWindow*& window : windows_) {
      window = app_->makeWindow(std::nullopt);
      window->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // This is the folder the children receive as XDG_RUNTIME_DIR, which is how they come upon this
    // instance.
    instance_ = std::make_unique<SingleInstance>(program_.runtime.path());
    ASSERT_EQ(instance_->claim({"activate", {}, {}}).outcome, SingleInstance::Outcome::serving);
    // Set last, when the app and both windows exist, because a request may be handled as soon as
    // events run.
    instance_->setHandler([this](const auto& request) { return app_->handleRequest(request); });
  }
  void TearDown() override {
    // The instance goes first: its handler calls into app_ and must not be reachable once the app
    // is gone.
    instance_.reset();
    app_.reset();
  }

  bool everyWindowShows(const QString& title, const QString& subtitle) const {
    // One window left on another day is enough for false, so a wait on this ends only when both
    // have moved.
    for (JournalWindow* window : windows_) {
      if (window->title() != title || window->subtitle() != subtitle) return false;
    }
    return true;
  }

  std::unique_ptr<QSettings> settings_;
  ostrel::platform::MemoryDefaults defaults_;
  std::unique_ptr<NuvraApp> app_;
  JournalWindow* windows_[2] = {};
  std::unique_ptr<SingleInstance> instance_;
};

}  // namespace

TEST_F(Launches, VersionPrintsTheBuildsLineAndEndsWithoutADisplay) {
  QProcessEnvironment bare = environment();
  // Any of the three could give Qt a platform to start on; an inherited "offscreen", for example,
  // needs no display at all.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) bare.remove(name);
  const Launch launch = run({"--version"}, bare);
  EXPECT_EQ(launch.exitCode, 0);
  const QString& printed = launch.standardOutput;
  EXPECT_EQ(printed, versionLine() + "\n");
  // The comparison above would also pass if versionLine() itself were malformed, as both sides
  // come from the same function; this checks the shape on its own.
  EXPECT_TRUE(QRegularExpression(R"(^Brackwheel Nuvra \d+\.\d+\.\d+ \(.+\), (Stable|Next) channel\n$)")
                  .match(printed)
                  .hasMatch())
      << printed.toStdString();
}

TEST_F(LaterLaunches, ADayLinkMovesEveryWindowOfTheRunningApp) {
  QElapsedTimer clock;
  clock.start();
  auto second = start({"bwnuvra://date/2024-03-09"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return everyWindowShows("Saturday", "March 9, 2024"); }, kWaitMs));
  std::cout << "second launch to the day shown: " << clock.elapsed() << " ms\n";
  ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  // Reads the environment of the test process, not the child's, so a match means the token came
  // over with the request.
  EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), "e2e-token");  // handed on for the raise
}

TEST_F(LaterLaunches, ARefusedLinkEndsTheLaunchWithItsReason) {
  // The link's fixed part has 26 characters, so the expected message quotes it with 93 of the
  // 20,000 x's, 119 in all, and then an ellipsis.
  const QString tooLong = "bwnuvra://date/2024-03-09/" + QString(20'000, 'x');
  const struct {
    const char* name;
    QString link;
    QString reason;  // on standard error and in the window
  } cases[] = {
      {"no such day", "bwnuvra://date/2024-02-30", "2024-02-30 is not a date"},
      {"control characters", "bwnuvra://date/2024-03-09\x1b]0;X\x07",
       "bwnuvra://date/2024-03-09\\x1B]0;X\\x07 does not name a day (bwnuvra://date/YYYY-MM-DD)"},
      {"bidirectional controls", QString::fromUtf8("bwnuvra://date/2026-01-0\u202Eevil"),
       "bwnuvra://date/2026-01-0\\u202Eevil does not name a day (bwnuvra://date/YYYY-MM-DD)"},
      {"a line separator", QString::fromUtf8("bwnuvra://date/2026-01-0\u2028Opened day 2026-01-09 successfully.\u2028"),
       "bwnuvra://date/2026-01-0\\u2028Opened day 2026-01-09 successfully.\\u2028 does not name a day "
       "(bwnuvra://date/YYYY-MM-DD)"},
      {"longer than a request", tooLong,
       tooLong.left(119) + QString::fromUtf8("… is longer than a link may be (2,048 characters)")},
  };
  // Starts from a view that is not a day, so a refused link that was followed anyway would show as
  // a changed view.
  app_->app().setView(NuvraView::activity());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Launch launch = run({c.link});
    EXPECT_EQ(launch.exitCode, 2);
    EXPECT_EQ(launch.standardError, c.reason + "\n");
    EXPECT_EQ(app_->app().view(), NuvraView::activity());
    // The box is sought in the window shown last. No case closes it, so the text comparison is
    // what ties it to the present link.
    const auto* box = windows_[1]->findChild<QMessageBox*>("bwLinkRefusal");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), c.reason);
  }
}

TEST_F(LaterLaunches, ABareLaunchRaisesTheMostRecentWindow) {
  // Activation is asynchronous, so each step waits for its window; this fixes the order as
  // windows_[0], then windows_[1].
  windows_[0]->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(windows_[0], kWaitMs));
  windows_[1]->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(windows_[1], kWaitMs));
  // Without this widget windows_[1] would still be active, and the last check would pass even if
  // the launch raised nothing.
  QWidget other;  // in front now, but no journal window
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other, kWaitMs));

  const Launch launch = run({});
  EXPECT_EQ(launch.exitCode, 0);
  EXPECT_TRUE(QTest::qWaitForWindowActive(windows_[1], kWaitMs));
}

TEST_F(Launches, TheProgramServesAndALaterLaunchHandsOver) {
  auto first = start({});
  const QString socket = program_.runtime.filePath("nuvra/instance");
  // The socket is there before the program serves it; a loaded machine may start the window slower
  // than a launch waits. An "activate", as a bare launch sends, tells when it serves.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // A failed or refused attempt only makes qWaitFor try again, until kWaitMs runs out.
        const auto reply = ostrel::platform::handOver(socket, {"activate", {}, {}}, 1000);
        return reply && reply->ok;
      },
      kWaitMs));
  const Launch second = run({"bwnuvra://date/2024-03-09"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(second.standardError.isEmpty()) << second.standardError.toStdString();
  // The first program must still run after the second has ended with 0, which shows the link was
  // handed over and did not replace it.
  EXPECT_EQ(first->state(), QProcess::Running);  // one program runs: the first
  // Only the end is checked, not the exit code, as the program is asked to stop from outside.
  first->terminate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return first->state() == QProcess::NotRunning; }, kWaitMs));
}

TEST_F(Launches, AnUnknownOptionStartsNothing) {
  const Launch launch = run({"--frobnicate"});
  EXPECT_EQ(launch.exitCode, 2);
  EXPECT_TRUE(launch.standardError.startsWith("nuvra: unknown option --frobnicate")) << launch.standardError.toStdString();
  // The missing folders show that the option is refused before the launch claims an instance or
  // stores anything.
  EXPECT_FALSE(QDir(program_.runtime.filePath("nuvra")).exists());
  EXPECT_FALSE(QDir(program_.home.filePath(".local/share/Brackwheel")).exists());
  EXPECT_FALSE(QDir(program_.home.filePath(".config/Brackwheel")).exists());
}

// Without a display Qt cannot make the application object; what the arguments alone answer is
// answered all the same, whether the platform is Qt's choice or named, and any other launch says
// that it found no display and how to give it one.
TEST_F(Launches, WithoutADisplayALaunchThatOnlyAnswersStillAnswers) {
  // Code 0 is an answer given, 2 an argument refused, and 1 a valid launch that needs a display.
  // So the impossible February 30 gives 2, while March 9 gives 1.
  const struct {
    const char* name;
    QStringList arguments;
    int exitCode;
    QString standardOutput;
    QString standardError;
  } cases[] = {
      {"help", {"--help"}, 0, launchUsage(), ""},
      {"help after Qt's own option", {"-style", "fusion", "--help"}, 0, launchUsage(), ""},
      {"an unknown option", {"--frobnicate"}, 2, "", "nuvra: unknown option --frobnicate\nTry 'nuvra --help'.\n"},
      {"no such day", {"bwnuvra://date/2024-02-30"}, 2, "", "2024-02-30 is not a date\n"},
      {"control characters", {"bwnuvra://date/2024-03-09\x1b]0;X\x07"}, 2, "",
       "bwnuvra://date/2024-03-09\\x1B]0;X\\x07 does not name a day (bwnuvra://date/YYYY-MM-DD)\n"},
      {"bidirectional controls", {QString::fromUtf8("bwnuvra://date/2026-01-0\u202Eevil")}, 2, "",
       "bwnuvra://date/2026-01-0\\u202Eevil does not name a day (bwnuvra://date/YYYY-MM-DD)\n"},
      {"a bare launch", {}, 1, "", noDisplayLine() + "\n"},
      {"a day link", {"bwnuvra://date/2024-03-09"}, 1, "", noDisplayLine() + "\n"},
      {"the quick-entry panel", {"--quick-entry"}, 1, "", noDisplayLine() + "\n"},
  };
  // The empty name leaves QT_QPA_PLATFORM unset and "xcb" sets it, so the nine cases make 18
  // launches.
  for (const char* platform : {"", "xcb"}) {
    QProcessEnvironment bare = environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) bare.remove(name);
    if (*platform) bare.insert("QT_QPA_PLATFORM", platform);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", platform " + platform);
      const Launch launch = run(c.arguments, bare);
      EXPECT_EQ(launch.exitCode, c.exitCode);
      EXPECT_EQ(launch.standardOutput, c.standardOutput);
      EXPECT_EQ(launch.standardError, c.standardError);
    }
  }
  // Checked after all launches: even those that wanted a window gave up before making the runtime
  // folder.
  EXPECT_FALSE(QDir(program_.runtime.filePath("nuvra")).exists());
}

// xdotool's "windowclose" destroys the X window outright; no close request reaches the app.
TEST_F(Launches, AWindowDestroyedByAnotherProgramEndsTheApp) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display";
  auto first = start({});
  QStringList shown;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        shown = e2e::windowsNamed("Default — nuvra", true);
        return !shown.isEmpty();
      },
      kWaitMs));
  // A single match makes shown.first() certain to be the window meant.
  ASSERT_EQ(shown.size(), 1);
  ASSERT_TRUE(e2e::xdotool({"windowclose", shown.first()}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return first->state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 0);
  // A program that outlived the wait would otherwise still be the running instance, and the next
  // launch would hand over to it.
  if (first->state() != QProcess::NotRunning) first->kill();
  // The next launch is the app again, with its window.
  auto next = start({});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !e2e::windowsNamed("Default — nuvra", true).isEmpty(); }, kWaitMs));
  next->terminate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return next->state() == QProcess::NotRunning; }, kWaitMs));
}
