// The tray icon through a real status-notifier host: on a private session bus this test serves the
// watcher a desktop's panel would, reporting a host. The app registers its icon there; the item's
// Activate (what a panel sends on a click) shows the popover with today's entries; a commit typed
// through the display server (xdotool) reaches today's day file; a click on a row moves the journal
// window to that day. Prints the time from Activate to the popover painted.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>

#include <iostream>

#include "Nuvra/App/tray_controller.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "Nuvra/tests/e2e/xdotool.h"
#include "OstrelShell/Chrome/menu_bar_popover.h"

using namespace nuvra;

namespace {

constexpr int kTrayWaitMs = 30'000;
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// A desktop panel's watcher, reduced to what an item asks of it. Lives on a thread of its own, so
// that the app's blocking calls to it are answered while the main thread waits.
class FakeWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

 public:
  bool isStatusNotifierHostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QStringList registeredStatusNotifierItems() const {
    QMutexLocker lock(&mutex_);
    return items_;
  }

 public slots:
  void RegisterStatusNotifierItem(const QString& service) {
    QMutexLocker lock(&mutex_);
    items_.append(service);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  mutable QMutex mutex_;
  QStringList items_;
};

// Notes the first paint of a popover after `armed` is set, and how long after.
class PopoverPaintWatch : public QObject {
 public:
  QElapsedTimer sinceActivate;
  qint64 ms = -1;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && ms < 0 && sinceActivate.isValid() &&
        qobject_cast<ostrel::shell::MenuBarPopover*>(watched)) {
      ms = sinceActivate.elapsed();
    }
    return false;
  }
};

// What reached the app after Activate that could show, hide or write into the popover (windows
// shown, hidden or closed; keys and clicks; the app deactivated, which closes popups):
// said when a step fails, since such a failure is rare and comes only under load.
class InputLog : public QObject {
 public:
  QElapsedTimer since;
  std::string text;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool shown = type == QEvent::Show || type == QEvent::Hide || type == QEvent::Close;
    const bool input = type == QEvent::MouseButtonPress || type == QEvent::KeyPress;
    const bool app = watched == qApp && (type == QEvent::ApplicationDeactivate || type == QEvent::ApplicationActivate);
    if (!app && (!watched->isWidgetType() || !(input || (shown && static_cast<QWidget*>(watched)->isWindow())))) {
      return false;
    }
    text += std::to_string(since.elapsed()) + " ms: event " + std::to_string(int(type)) + " to " +
            watched->metaObject()->className() + "\n";
    return false;
  }
};

class TrayIcon : public testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        QStandardPaths::findExecutable("xdotool").isEmpty()) {
      GTEST_SKIP() << "needs a display, a private session bus and xdotool";
    }
    watcher_.moveToThread(&thread_);
    thread_.start();
    ASSERT_TRUE(bus_.isConnected());
    ASSERT_TRUE(bus_.registerObject("/StatusNotifierWatcher", &watcher_,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus_.registerService(kWatcherService));
  }
  void TearDown() override {
    if (!thread_.isRunning()) return;
    bus_.unregisterService(kWatcherService);
    bus_.unregisterObject("/StatusNotifierWatcher");
    QDBusConnection::disconnectFromBus("nuvra-fake-watcher");
    thread_.quit();
    thread_.wait();
  }

  // Sends a method call to the app's item without waiting: the app answers on this thread.
  void callItem(const QString& service, const char* method) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                                       QLatin1String(method));
    call << 0 << 0;
    bus_.asyncCall(call);
  }

  QThread thread_;
  FakeWatcher watcher_;
  QDBusConnection bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "nuvra-fake-watcher");
};

}  // namespace

TEST_F(TrayIcon, ActivateShowsTodayAndTheCommitAndARowReachTheJournal) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, "written in the window"));
  ASSERT_NE(m.app->tray(), nullptr) << "the app found no tray";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher_.registeredStatusNotifierItems().isEmpty(); }, kTrayWaitMs));
  const QString item = watcher_.registeredStatusNotifierItems().first();  // the item's bus name

  PopoverPaintWatch paints;
  qApp->installEventFilter(&paints);
  m.app->app().setView(NuvraView::activity());
  paints.sinceActivate.start();
  InputLog input;
  input.since.start();
  qApp->installEventFilter(&input);
  callItem(item, "Activate");
  TrayController& tray = *m.app->tray();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tray.popoverVisible() && paints.ms >= 0; }, kTrayWaitMs));
  std::cout << "Activate to popover painted: " << paints.ms << " ms\n";
  qApp->removeEventFilter(&paints);
  ostrel::shell::MenuBarPopover& popover = *tray.view().popover();
  ASSERT_EQ(popover.rows().size(), 1);
  EXPECT_EQ(popover.rows().first()->item().primary, "written in the window");
  EXPECT_EQ(popover.sectionCount()->text(), "1");

  // Typing blocks this thread until xdotool ends. Until the display server's focus reached the
  // popover, Qt may meanwhile take the app for inactive and close its popups.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return popover.captureField()->editor()->hasFocus() && QGuiApplication::focusWindow() == tray.view().windowHandle();
  }, kTrayWaitMs));
  ASSERT_TRUE(e2e::xdotool({"type", "--delay", "30", "typed into the tray"}));
  ASSERT_TRUE(e2e::xdotool({"key", "ctrl+Return"}));
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const QString dayFile = m.folder + "/" + NuvraArchive::dayFilePath(now, QTimeZone::systemTimeZone(), "Journal/");
  EXPECT_TRUE(QTest::qWaitFor([&] { return e2e::dayFileText(dayFile).contains("typed into the tray"); }, kTrayWaitMs))
      << dayFile.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return popover.rows().size() == 2; }, kTrayWaitMs)) << [&] {
    std::string seen = "popover visible: " + std::to_string(tray.popoverVisible()) + "; its rows:";
    for (const ostrel::shell::GlanceRow* row : popover.rows()) seen += " \"" + row->item().primary.toStdString() + "\"";
    seen += "; the store's entries:";
    for (const JournalEntry& entry : m.store->entries()) seen += " \"" + entry.body.toStdString() + "\"";
    return seen + "; the composer's draft: \"" + m.app->app().draft().toStdString() + "\"\n" + input.text;
  }();
  qApp->removeEventFilter(&input);
  EXPECT_EQ(popover.captureField()->text(), "");

  ostrel::shell::GlanceRow* row = popover.rows().last();
  const QPoint at = row->mapToGlobal(row->rect().center());
  ASSERT_TRUE(e2e::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
  const qint64 today = QDate::currentDate().startOfDay(QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
  EXPECT_TRUE(QTest::qWaitFor([&] { return m.app->app().view() == NuvraView::day(today); }, kTrayWaitMs));
  EXPECT_FALSE(tray.popoverVisible());
  delete m.window;
}

#include "tray_test.moc"
