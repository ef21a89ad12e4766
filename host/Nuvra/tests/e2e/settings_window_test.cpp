// The settings window opens over the journal window it was asked from: centred on it, whole on the
// screen, and transient for it, so that the desktop keeps it with that window.
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/tests/e2e/mounted_app.h"

using namespace nuvra;

namespace {

// The window WM_TRANSIENT_FOR names on `window`, as xprop reads it; 0 for none.
WId transientFor(WId window) {
  // Asks the display server through a separate process, so the answer is the property as set on
  // the window, not what Qt believes. The id is parsed from "0x" on, in base 16: "# 0x2a" gives
  // 42. Output without "0x" gives 0.
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window), "WM_TRANSIENT_FOR"});
  if (!xprop.waitForFinished(30'000)) return 0;
  const QString said = QString::fromLatin1(xprop.readAllStandardOutput());
  const qsizetype at = said.indexOf(QStringLiteral("0x"));
  return at < 0 ? 0 : said.mid(at).trimmed().toULongLong(nullptr, 16);
}

// Matches the exact label, which ends in the single character "…"; three dots would not match.
// Null when the menu has no such action.
QAction* settingsAction(JournalWindow* window) {
  for (QAction* action : window->moreMenu()->actions())
    if (action->text() == QStringLiteral("Settings…")) return action;
  return nullptr;
}

TEST(SettingsWindow, OpensCentredOnItsWindowWholeOnTheScreenAndTransientForIt) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("first words")));
  const QRect screen = m.window->screen()->availableGeometry();
  // In the second case a window 1100 wide at x -600 has its centre near -50, off the screen, so
  // plain centring would put the settings partly outside.
  struct Case {
    const char* name;
    QPoint at;
  } cases[] = {{"inside the screen", {150, 100}}, {"half off its bottom-left", {-600, screen.height() - 300}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.window->move(c.at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.window->pos() == c.at; }, 30'000));
    QAction* action = settingsAction(m.window);
    ASSERT_TRUE(action);
    action->trigger();
    SettingsView* settings = m.app->settingsWindow();
    ASSERT_TRUE(settings && QTest::qWaitForWindowExposed(settings));
    QTest::qWait(200);
    const QRect frame = settings->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // Works out the expected place: centred on the journal window, then pushed back inside the
    // screen. With a centre at -50, a frame 600 wide would start at -350 and is clamped to the
    // left edge. The `+ 1` is there because QRect's `right()` is `left() + width() - 1`, and
    // `bottom()` likewise.
    QRect centred(QPoint(), frame.size());
    centred.moveCenter(m.window->frameGeometry().center());
    centred.moveLeft(std::clamp(centred.left(), screen.left(), screen.right() + 1 - centred.width()));
    centred.moveTop(std::clamp(centred.top(), screen.top(), screen.bottom() + 1 - centred.height()));
    // The distance is the sum of both axes, so one pixel off in each still passes.
    EXPECT_LE((frame.topLeft() - centred.topLeft()).manhattanLength(), 2)
        << "at " << frame.x() << "," << frame.y() << ", not " << centred.x() << "," << centred.y();
    // On failure this prints 1 if Qt holds the right transient parent although the server's
    // property does not name it, otherwise 0.
    EXPECT_EQ(transientFor(settings->winId()), m.window->winId())
        << (settings->windowHandle()->transientParent() == m.window->windowHandle());
    e2e::keepPicture(m.window->screen()->grabWindow(0).toImage(), QStringLiteral("settings-") + QString::number(&c - cases));
    // The window must be gone before the next round, so that the action opens a new one placed
    // against the moved journal window.
    settings->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.app->settingsWindow(); }, 30'000));
  }
  m.window->close();
  m.app.reset();
}

}  // namespace
