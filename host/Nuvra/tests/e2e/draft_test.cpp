// The composer's draft from real key presses through the display server (xdotool): what "Insert
// Time" and "Add Tag" put in leaves the caret after it, and the words typed in the composer or the
// quick-entry panel outlive a quit, the desktop's signals to end or a kill of the real program and
// are saved once.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <memory>
#include <vector>

#include "Nuvra/App/kept_draft.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/tests/e2e/database_bodies.h"
#include "Nuvra/tests/e2e/program_home.h"
#include "Nuvra/tests/e2e/xdotool.h"
#include "platform/defaults.h"

using namespace nuvra;

namespace {

constexpr int kDraftWaitMs = 30'000;
// A signal to end ends the app within a couple of seconds; the bound is loose for a busy machine.
#ifdef NUVRA_SANITIZED
constexpr qint64 kSignalEndMs = 15'000;
#else
constexpr qint64 kSignalEndMs = 5'000;
#endif

bool canType() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") && !QStandardPaths::findExecutable("xdotool").isEmpty();
}

bool keys(const QStringList& names) { return e2e::xdotool(QStringList{"key", "--delay", "40"} + names); }
bool type(const QString& text) { return e2e::xdotool({"type", "--delay", "30", text}); }

}  // namespace

TEST(Drafts, InsertTimeAndAddTagLeaveTheCaretAfterWhatTheyPut) {
  if (!canType()) GTEST_SKIP() << "needs a display and xdotool";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QSettings settings(home.filePath("nuvra.ini"), QSettings::IniFormat);
  ostrel::platform::MemoryDefaults defaults;
  NuvraApp app(*qApp, NuvraEnvironment{&settings, &defaults, home.filePath("data"), {"nuvra"}});
  app.finishLaunching();
  JournalWindow* window = app.makeWindow(std::nullopt);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window, kDraftWaitMs));

  const struct {
    const char* name;
    const char* chord;
    const char* expected;
  } cases[] = {
      {"Insert Time", "ctrl+shift+t", R"(^abc \d\d:\d\dX$)"},
      {"Add Tag", "ctrl+t", R"(^abc #X$)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.app().setDraft({});
    ASSERT_TRUE(keys({"ctrl+n"}));
    ASSERT_TRUE(type("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.app().draft() == "abc"; }, kDraftWaitMs));
    ASSERT_TRUE(keys({c.chord}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.app().draft().size() > 3; }, kDraftWaitMs));
    ASSERT_TRUE(type("X"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.app().draft().contains('X'); }, kDraftWaitMs));
    EXPECT_TRUE(QRegularExpression(c.expected).match(app.app().draft()).hasMatch()) << app.app().draft().toStdString();
  }
  delete window;
}

namespace {

// The real program, started and ended as a user does, in a home of its own whose settings mount a
// folder, so that what is saved lands in today's day file there.
class DraftsOverRestarts : public testing::Test {
 protected:
  void SetUp() override {
    if (!canType()) GTEST_SKIP() << "needs a display and xdotool";
    ASSERT_TRUE(program_.ready());
    folder_ = program_.home.filePath("journal");
    ASSERT_TRUE(QDir().mkpath(folder_));
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue("nuvra.folderMount", folder_);
  }
  void TearDown() override {
    for (const auto& process : launched_) {
      process->kill();
      process->waitForFinished();
    }
  }

  QString settingsFile() const { return program_.home.filePath(".config/Brackwheel/nuvra.conf"); }
  QString keptDraft() const {
    return QSettings(settingsFile(), QSettings::IniFormat).value(kComposerDraftKey).toString();
  }
  QString dayFile() const {
    return folder_ + "/" +
           NuvraArchive::dayFilePath(QDateTime::currentMSecsSinceEpoch(), QTimeZone::systemTimeZone(), "Journal/");
  }
  static QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QStringList databaseBodies() const {
    return e2e::databaseBodies(program_.home.filePath(".local/share/Brackwheel/workspace.wheel"));
  }

  QProcess& launch(const QStringList& arguments = {}) {
    launched_.push_back(program_.start(arguments));
    return *launched_.back();
  }

  // Gives the keyboard to the shown window titled `title`; there is no window manager to ask.
  static bool focus(const QString& title) {
    QStringList ids;
    if (!QTest::qWaitFor([&] { return !(ids = e2e::windowsNamed(title, true)).isEmpty(); }, kDraftWaitMs)) return false;
    return e2e::xdotool({"windowfocus", "--sync", ids.first()});
  }
  static bool focusJournal() { return focus("Default — nuvra"); }

  static bool ends(QProcess& process) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kDraftWaitMs);
  }
  static bool endsWell(QProcess& process) {
    return ends(process) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }
  // After `ends`: how the process ended, as a quit ends it or cut short.
  static void expectQuit(const QProcess& process) {
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by signal " << process.exitCode();
    EXPECT_EQ(process.exitCode(), 0);
  }

  // Types `text` into the journal window's composer and saves; true once it is in today's day file.
  bool saveFromComposer(const QString& text) {
    return focusJournal() && keys({"ctrl+n"}) && type(text) && keys({"ctrl+Return"}) &&
           QTest::qWaitFor([&] { return fileText(dayFile()).contains(text); }, kDraftWaitMs);
  }

  e2e::ProgramHome program_;
  QString folder_;
  std::vector<std::unique_ptr<QProcess>> launched_;
};

}  // namespace

TEST_F(DraftsOverRestarts, TheComposersDraftOutlivesQuitAndIsGoneOnceSaved) {
  QProcess& first = launch();
  ASSERT_TRUE(focusJournal());
  ASSERT_TRUE(keys({"ctrl+n"}));
  ASSERT_TRUE(type("kept over a quit"));
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(endsWell(first));

  QProcess& second = launch();
  ASSERT_TRUE(focusJournal());
  ASSERT_TRUE(keys({"ctrl+n", "ctrl+Return"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fileText(dayFile()).contains("kept over a quit"); }, kDraftWaitMs))
      << "the restarted composer was empty";
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(endsWell(second));

  // Saved, it is no draft any more: the next start begins with an empty composer.
  QProcess& third = launch();
  ASSERT_TRUE(saveFromComposer("then this"));
  EXPECT_EQ(fileText(dayFile()).count("kept over a quit"), 1) << fileText(dayFile()).toStdString();
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(endsWell(third));
}

TEST_F(DraftsOverRestarts, TheComposersDraftOutlivesAKillOnceTheTypingSettles) {
  QProcess& first = launch();
  ASSERT_TRUE(focusJournal());
  ASSERT_TRUE(keys({"ctrl+n"}));
  ASSERT_TRUE(type("kept over a kill"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileText(settingsFile()).contains("kept over a kill"); }, kDraftWaitMs));
  first.kill();
  ASSERT_TRUE(first.waitForFinished());

  QProcess& second = launch();
  ASSERT_TRUE(focusJournal());
  ASSERT_TRUE(keys({"ctrl+n", "ctrl+Return"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fileText(dayFile()).contains("kept over a kill"); }, kDraftWaitMs))
      << "the restarted composer was empty";
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(endsWell(second));
}

TEST_F(DraftsOverRestarts, TheQuickEntryDraftLeftWithEscapeOutlivesQuitInThePanelAlone) {
  QProcess& first = launch({"--quick-entry"});
  ASSERT_TRUE(focus("Quick Entry"));
  ASSERT_TRUE(type("a thought for later"));
  ASSERT_TRUE(keys({"Escape"}));
  ASSERT_TRUE(QTest::qWaitFor([] { return e2e::windowsNamed("Quick Entry", true).isEmpty(); }, kDraftWaitMs));
  ASSERT_TRUE(focusJournal());
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(endsWell(first));

  QProcess& second = launch({"--quick-entry"});
  ASSERT_TRUE(focus("Quick Entry"));
  ASSERT_TRUE(keys({"ctrl+Return"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fileText(dayFile()).contains("a thought for later"); }, kDraftWaitMs))
      << "the restarted panel was empty";
  // The composer never had it.
  ASSERT_TRUE(saveFromComposer("own words"));
  EXPECT_EQ(fileText(dayFile()).count("a thought for later"), 1) << fileText(dayFile()).toStdString();
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(endsWell(second));
}

// What a desktop sends its programs at logout or shutdown (SIGTERM), what a closed terminal sends
// (SIGHUP) and Ctrl+C in it (SIGINT): each ends the app as its Quit does, words typed a moment
// before (not yet settled into the settings file) kept for the next start, also when the signal
// comes again while the app ends.
TEST_F(DraftsOverRestarts, TheComposersDraftOutlivesTheSignalsThatEndTheApp) {
  const struct {
    const char* name;
    int signal;
    const char* words;
    bool repeated;  // sent again and again until the app has ended
  } cases[] = {
      {"SIGTERM", SIGTERM, "typed just before the logout came", false},
      {"SIGHUP", SIGHUP, "typed just before the terminal went", false},
      {"SIGINT", SIGINT, "typed just before Ctrl+C in a terminal", false},
      {"SIGTERM while the app ends", SIGTERM, "typed before a logout that insisted", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess& first = launch();
    ASSERT_TRUE(focusJournal());
    ASSERT_TRUE(keys({"ctrl+n"}));
    ASSERT_TRUE(type(c.words));
    const pid_t pid = pid_t(first.processId());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    QElapsedTimer ending;
    ending.start();
    // Until QProcess has seen the end, the pid is the app's or its zombie's.
    while (c.repeated && !first.waitForFinished(5) && ending.elapsed() < kDraftWaitMs) ::kill(pid, c.signal);
    ASSERT_TRUE(ends(first));
    EXPECT_LT(ending.elapsed(), kSignalEndMs);
    expectQuit(first);
    EXPECT_EQ(keptDraft().toStdString(), c.words) << "the draft was not kept";

    QProcess& second = launch();
    ASSERT_TRUE(focusJournal());
    ASSERT_TRUE(keys({"ctrl+n", "ctrl+Return"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileText(dayFile()).contains(c.words); }, kDraftWaitMs))
        << "the restarted composer was empty";
    ASSERT_TRUE(keys({"ctrl+q"}));
    ASSERT_TRUE(endsWell(second));
  }
}

// A save the app took a moment before SIGTERM came is in the database when the app has ended,
// and in its day file, once, after the next start.
TEST_F(DraftsOverRestarts, ASaveTakenJustBeforeTheLogoutIsRecordedAsTheAppEnds) {
  const QString words = "saved just before the logout came";
  QProcess& first = launch();
  ASSERT_TRUE(focusJournal());
  ASSERT_TRUE(keys({"ctrl+n"}));
  ASSERT_TRUE(type(words));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileText(settingsFile()).contains(words); }, kDraftWaitMs));
  ASSERT_TRUE(keys({"ctrl+Return"}));
  // Taken: the draft is gone, the save kept on its way before that.
  ASSERT_TRUE(QTest::qWaitFor([&] { return keptDraft().isEmpty(); }, kDraftWaitMs));
  ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
  ASSERT_TRUE(ends(first));
  expectQuit(first);
  EXPECT_EQ(databaseBodies().count(words), 1);

  QProcess& second = launch();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileText(dayFile()).contains(words); }, kDraftWaitMs));
  ASSERT_TRUE(focusJournal());
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(endsWell(second));
  EXPECT_EQ(fileText(dayFile()).count(words), 1) << fileText(dayFile()).toStdString();
  EXPECT_EQ(databaseBodies().count(words), 1);
}
