// The composer's draft from real key presses through the display server (xdotool): what "Insert
// Time" and "Add Tag" put in leaves the caret after it, and the words typed in the composer or the
// quick-entry panel outlive a quit or a kill of the real program and are saved once.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/App/e2e/xdotool.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/journal_window.h"
#include "platform/defaults.h"
#include "program_path.h"

using namespace nuvra;

namespace {

constexpr int kDraftWaitMs = 30'000;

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
