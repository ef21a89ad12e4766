// The main road from the keyboard alone, with real key presses through the display server
// (xdotool key, no pointer): write an entry and save it, search, open a hit, open a past day from
// the rail, open the activity view. With NUVRA_KEYBOARD_SHOTS set to a folder, a picture of the
// window is saved there after each step, showing where the focus ring stands.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/search_results.h"
#include "Nuvra/Views/today_stream.h"
#include "Nuvra/tests/e2e/xdotool.h"
#include "OstrelShell/Chrome/sidebar_row.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_field.h"
#include "platform/defaults.h"

using namespace nuvra;

namespace {

// Presses each key (xdotool key names) on the focused window; true when xdotool did.
bool keys(const QStringList& names) {
  return e2e::xdotool(QStringList{"key", "--delay", "40"} + names);
}

// The key names that type `text`: letters and digits as they are, a space as "space".
QStringList keysOf(const QString& text) {
  QStringList names;
  for (const QChar c : text) names.append(c == u' ' ? QStringLiteral("space") : QString(c));
  return names;
}

class RoadShots {
 public:
  explicit RoadShots(QWidget& window) : window_(window), folder_(qEnvironmentVariable("NUVRA_KEYBOARD_SHOTS")) {
    if (!folder_.isEmpty()) QDir().mkpath(folder_);
  }

  void take(const QString& name) {
    if (folder_.isEmpty()) return;
    QApplication::processEvents();
    window_.grab().save(QDir(folder_).filePath(QStringLiteral("%1-%2.png").arg(++count_, 2, 10, QChar(u'0')).arg(name)));
  }

 private:
  QWidget& window_;
  QString folder_;
  int count_ = 0;
};

// Presses `key` until `reached` holds, at most `times` times.
bool pressUntil(const QString& key, const std::function<bool()>& reached, int times) {
  for (int i = 0; i < times && !QTest::qWaitFor(reached, 300); ++i) {
    if (!keys({key})) return false;
  }
  return QTest::qWaitFor(reached, 5'000);
}

template <typename T>
T* focused() {
  return qobject_cast<T*>(QApplication::focusWidget());
}

}  // namespace

TEST(KeyboardRoad, WriteSaveSearchOpenAHitAPastDayAndTheActivityWithKeysAlone) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty()) {
    GTEST_SKIP() << "needs a display and xdotool";
  }
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString folder = home.filePath("journal");
  ASSERT_TRUE(QDir().mkpath(folder));
  QSettings settings(home.filePath("nuvra.ini"), QSettings::IniFormat);
  ostrel::platform::MemoryDefaults defaults;
  defaults.setValue(QStringLiteral("nuvra.folderMount"), folder);
  NuvraApp app(*qApp, NuvraEnvironment{&settings, &defaults, home.filePath("data"), {"nuvra"}});
  app.finishLaunching();
  JournalFace* store = app.defaultSession().primaryStore.get();
  // A day three days back, to open from the rail.
  const qint64 past = QDateTime::currentMSecsSinceEpoch() - 3 * 86'400'000LL;
  ASSERT_TRUE(store->save(QStringLiteral("Walked by the river"), past));

  JournalWindow* window = app.makeWindow(std::nullopt);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30'000));
  RoadShots shots(*window);
  DayRailContent* rail = window->rail();
  ostrel::shell::MarkdownEditor* editor = window->composer()->field()->editor();

  // Ctrl+K, then Tab through the rail to the composer; the entry is typed and saved with Ctrl+Return.
  ASSERT_TRUE(keys({"ctrl+k"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return focused<QWidget>() && rail->isVisible(); }, 5'000));
  shots.take("search-field");
  ASSERT_TRUE(keys({"Tab"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return focused<QWidget>() == rail->todayRow(); }, 5'000));
  shots.take("today-row");
  ASSERT_TRUE(pressUntil("Tab", [&] { return editor->hasFocus(); }, 4));
  shots.take("composer");
  ASSERT_TRUE(keys(keysOf("Tea with Mara")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.app().draft() == "Tea with Mara"; }, 10'000));
  ASSERT_TRUE(keys({"ctrl+Return"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return store->entries().size() == 2; }, 30'000));
  EXPECT_EQ(store->entries().first().body, "Tea with Mara");
  // On to the newest entry (the save button takes no focus while there is nothing to save).
  ASSERT_TRUE(pressUntil("Tab", [&] { return focused<EntryRow>() != nullptr; }, 3));
  EXPECT_EQ(focused<EntryRow>()->entry().body, "Tea with Mara");
  shots.take("saved-entry-row");

  // Search: the hits are reached with Tab, and Return opens the hit's day.
  ASSERT_TRUE(keys({"ctrl+k"}));
  ASSERT_TRUE(keys(keysOf("river")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->todayStream()->searchResults()->rows().size() == 1; }, 10'000));
  ASSERT_TRUE(pressUntil("Tab", [&] { return focused<SearchHitRow>() != nullptr; }, 8));
  shots.take("search-hit");
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.app().view().kind == NuvraView::Kind::day && !app.app().searching(); },
                              10'000));
  EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(app.app().view().date).date(), QDateTime::fromMSecsSinceEpoch(past).date());
  shots.take("hit-day");

  // The rail: Ctrl+K, Tab to "Today", Down to the days, Down to the past day, Return.
  app.app().setView(NuvraView::today());
  ASSERT_TRUE(keys({"ctrl+k", "Tab", "Down", "Down"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return focused<DayRowList>() != nullptr; }, 5'000));
  ASSERT_EQ(rail->days().size(), 2);
  ASSERT_TRUE(keys({"Down"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return rail->dayList()->currentIndex() == 1; }, 5'000));
  shots.take("past-day-row");
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.app().view() == NuvraView::day(rail->days()[1].date); }, 10'000));
  shots.take("past-day");

  // Up to "Activity", Space opens it.
  ASSERT_TRUE(keys({"Up", "Up"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return focused<QWidget>() == rail->activityRow(); }, 5'000));
  ASSERT_TRUE(keys({"space"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.app().view() == NuvraView::activity(); }, 10'000));
  shots.take("activity");
  window->close();
}
