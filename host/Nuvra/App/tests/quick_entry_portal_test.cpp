// The quick-entry hot key through the desktop portal, on a private D-Bus daemon with a fake portal
// in the test: what the app asks for, "Activated" toggling the panel, a cancelled binding, a key
// change closing the old session, and a bus without the portal.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/quick_entry_hot_key.h"
#include "platform/portal_hot_key.h"

using namespace nuvra;
namespace portal = ostrel::platform::portal;
using ostrel::platform::HotKeyState;
using ostrel::platform::PortalShortcut;

namespace {

// An upper bound, not a delay: the waits using it end as soon as their condition holds, so only a
// failing run takes this long.
constexpr int kBusWaitMs = 10'000;
// The app's own start is not what these tests time; a call that waited out the bus's 25 s reply
// timeout would still fail the bound, which leaves room for a sanitized start on a busy machine.
constexpr qint64 kStartMs = 15'000;

// A bus of the test's own: no service files, so nothing is started for a name nobody owns.
class PrivateBus {
 public:
  // Returns false when the daemon is not installed or does not come up, which SetUp() turns into a
  // skip.
  bool start() {
    if (!dir_.isValid() || QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return false;
    QFile config(dir_.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) return false;
    // The socket goes into the temporary directory, and the policy lets any client own names and
    // send, as the test plays both the portal and the app here.
    config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                     .arg(dir_.path())
                     .toUtf8());
    // Closing flushes the configuration to disk before the daemon reads it.
    config.close();
    daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config.fileName()});
    if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(kBusWaitMs)) return false;
    // The daemon picks its socket name itself and prints the full address as one line on standard
    // output, so it can only be known after the wait above.
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
  }
  ~PrivateBus() {
    // Waits for the daemon to end before the members are destroyed, so its directory is removed
    // after it has stopped.
    daemon_.terminate();
    daemon_.waitForFinished();
  }
  // Connections are registered by name for the whole process. Two names give two connections, so
  // app and portal talk through the daemon like separate programs.
  QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
};

// org.freedesktop.portal.Desktop with only its global shortcuts; answers every request's "Response"
// before the call's reply, as a fast portal may.
class FakePortal final : public QDBusVirtualObject {
 public:
  bool cancelBind = false;
  bool hang = false;  // takes every call and never answers
  // Leaves out property reads and closes, so each chord adds exactly two entries: CreateSession,
  // then BindShortcuts.
  QList<QDBusMessage> calls;
  QStringList closed;
  // Path of the newest session; a later CreateSession overwrites it.
  QString session;

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QDBusConnection bus = connection;
    // True tells QtDBus the message was taken care of. Returning false would send the caller an
    // error, which is an answer.
    if (hang) return true;
    if (message.member() == "Get") {
      bus.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
      return true;
    }
    if (message.member() == "Close") {
      closed << message.path();
      bus.send(message.createReply());
      return true;
    }
    calls << message;
    // The options map comes last in both calls, although BindShortcuts has three arguments before
    // it.
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().last());
    // Built from the caller's bus name and its token, so the app can work out the same path and
    // listen there before it calls. It has to, because the response below is sent before the reply
    // that names the path.
    const QString request = portal::requestPath(message.service(), options.value("handle_token").toString());
    if (message.member() == "CreateSession") {
      // Drops the colon of the unique name and replaces its dots, which an object path cannot
      // hold: ":1.5" becomes "1_5".
      session = portal::kPath + "/session/" + message.service().mid(1).replace('.', '_') + "/" +
                options.value("session_handle_token").toString();
      respond(bus, request, 0, {{"session_handle", session}});
    } else if (cancelBind) {
      // Any code but 0 means the request did not succeed; 1 is the user cancelling.
      respond(bus, request, 1, {});
    } else {
      const QList<PortalShortcut> bound{
          {portal::kShortcutId, {{"description", portal::kDescription}, {"trigger_description", "Press Ctrl+Alt+Space"}}}};
      respond(bus, request, 0, {{"shortcuts", QVariant::fromValue(bound)}});
    }
    bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    return true;
  }

  // The code must stay a uint and come before the map, as the signal's signature is part of what a
  // receiver matches.
  static void respond(QDBusConnection& bus, const QString& request, uint code, const QVariantMap& results) {
    QDBusMessage response = QDBusMessage::createSignal(request, portal::kRequest, "Response");
    response << code << results;
    bus.send(response);
  }

  // Names the current session, so one must have been created. Tests pass the connection that owns
  // the portal's name, which makes the portal the signal's sender.
  void activate(QDBusConnection& bus) const {
    QDBusMessage activated = QDBusMessage::createSignal(portal::kPath, portal::kShortcuts, "Activated");
    activated << QVariant::fromValue(QDBusObjectPath(session)) << portal::kShortcutId << qulonglong(1) << QVariantMap();
    bus.send(activated);
  }
};

class PortalHotKeyApp : public testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.start()) GTEST_SKIP() << "needs dbus-daemon";
    // QtDBus can only put PortalShortcut lists into messages once the type is registered, and the
    // fake sends them too.
    ostrel::platform::registerPortalTypes();
    ASSERT_TRUE(home_.isValid());
  }
  void TearDown() override {
    // The app goes first because its hot key uses the "nuvra-app" connection. The names must then
    // be freed, or the next test would be handed the old connection to a daemon that has ended.
    app_.reset();
    QDBusConnection::disconnectFromBus("nuvra-app");
    QDBusConnection::disconnectFromBus("fake-portal");
  }

  // Not part of SetUp(), since one test needs a bus without a portal. An ASSERT leaves only this
  // function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void servePortal() {
    portalBus_ = std::make_unique<QDBusConnection>(bus_.connect("fake-portal"));
    ASSERT_TRUE(portalBus_->registerService(portal::kService));
    // SubPath also brings in calls to paths below the portal's own, which is how "Close" on a
    // session reaches the fake.
    ASSERT_TRUE(portalBus_->registerVirtualObject(portal::kPath, &portal_, QDBusConnection::SubPath));
  }
  void start() {
    NuvraEnvironment environment{&settings_, &defaults_, home_.filePath("data"), {"nuvra"}, QTimeZone::utc()};
    environment.makeHotKey = [this] {
      return std::make_unique<ostrel::platform::PortalHotKey>(bus_.connect("nuvra-app"));
    };
    app_ = std::make_unique<NuvraApp>(*qApp, std::move(environment));
  }
  // Runs the event loop until the state leaves pending. A timeout is not reported here: the caller
  // then gets pending and its comparison fails. After a chord change the state must already be
  // pending again, or the old key's active would end the wait at once.
  HotKeyState settledState() {
    static_cast<void>(QTest::qWaitFor(
        [&] { return app_->quickEntry().hotKeyStatus().state != HotKeyState::pending; }, kBusWaitMs));
    return app_->quickEntry().hotKeyStatus().state;
  }

  PrivateBus bus_;
  FakePortal portal_;
  std::unique_ptr<QDBusConnection> portalBus_;
  QTemporaryDir home_;
  QSettings settings_{home_.filePath("nuvra.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults_;
  std::unique_ptr<NuvraApp> app_;
};

TEST_F(PortalHotKeyApp, BindsToggleQuickEntryWithTheChordAndActivatedTogglesThePanel) {
  ASSERT_NO_FATAL_FAILURE(servePortal());
  start();
  ASSERT_EQ(settledState(), HotKeyState::active);
  EXPECT_EQ(app_->quickEntry().hotKeyStatusText(), "Set by your desktop as Press Ctrl+Alt+Space");

  ASSERT_EQ(portal_.calls.size(), 2);
  EXPECT_EQ(portal_.calls[0].member(), "CreateSession");
  const QDBusMessage& bind = portal_.calls[1];
  EXPECT_EQ(bind.member(), "BindShortcuts");
  ASSERT_EQ(bind.arguments().size(), 4);
  EXPECT_EQ(bind.arguments()[0].value<QDBusObjectPath>().path(), portal_.session);
  const auto shortcuts = qdbus_cast<QList<PortalShortcut>>(bind.arguments()[1]);
  ASSERT_EQ(shortcuts.size(), 1);
  EXPECT_EQ(shortcuts[0].id, "toggle-quick-entry");
  EXPECT_EQ(shortcuts[0].properties.value("description").toString(), "Show or hide Quick Entry");
  // The portal has its own notation: modifiers in capitals, the key name in small letters.
  EXPECT_EQ(shortcuts[0].properties.value("preferred_trigger").toString(), "CTRL+ALT+space");

  portal_.activate(*portalBus_);
  // The signal travels through the daemon, so its effect has to be waited for. The second one is
  // sent only after the first has shown the panel.
  EXPECT_TRUE(QTest::qWaitFor([&] { return app_->quickEntry().isVisible(); }, kBusWaitMs));
  portal_.activate(*portalBus_);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !app_->quickEntry().isVisible(); }, kBusWaitMs));
}

TEST_F(PortalHotKeyApp, AChangedChordClosesTheOldSessionAndBindsTheNewTrigger) {
  ASSERT_NO_FATAL_FAILURE(servePortal());
  start();
  ASSERT_EQ(settledState(), HotKeyState::active);
  // Copied now, because the change makes the fake overwrite its session.
  const QString first = portal_.session;
  app_->preferences().setValue(kQuickEntryHotKeyKey, "Meta+Shift+J");
  ASSERT_EQ(settledState(), HotKeyState::active);
  // Create and bind for the first chord, then both again: a new chord gets a new session, and its
  // bind is at index 3.
  ASSERT_EQ(portal_.calls.size(), 4);
  const auto shortcuts = qdbus_cast<QList<PortalShortcut>>(portal_.calls[3].arguments()[1]);
  ASSERT_EQ(shortcuts.size(), 1);
  // Meta is written LOGO, and the modifiers come in a fixed order rather than as stored.
  EXPECT_EQ(shortcuts[0].properties.value("preferred_trigger").toString(), "SHIFT+LOGO+j");
  // The close may arrive after the new binding is active, so it is waited for; the list must hold
  // the old session and nothing else.
  EXPECT_TRUE(QTest::qWaitFor([&] { return portal_.closed == QStringList{first}; }, kBusWaitMs)) << portal_.closed.join(' ').toStdString();
  EXPECT_NE(portal_.session, first);
}

TEST_F(PortalHotKeyApp, ACancelledBindingShowsTheCommandToBindInTheDesktop) {
  ASSERT_NO_FATAL_FAILURE(servePortal());
  // Set before start(), as the app begins binding on its own.
  portal_.cancelBind = true;
  start();
  EXPECT_EQ(settledState(), HotKeyState::notBound);
  EXPECT_TRUE(app_->quickEntry().hotKeyStatusText().endsWith("that runs: nuvra --toggle-quick-entry"));
  portal_.activate(*portalBus_);  // a session the desktop did not bind delivers nothing
  // Nothing should happen, so there is no condition to wait for, only a fixed time in which a
  // wrong toggle would show.
  QTest::qWait(100);
  EXPECT_FALSE(app_->quickEntry().isVisible());
}

TEST_F(PortalHotKeyApp, ABusWithoutThePortalIsUnsupportedWithinASecond) {
  QElapsedTimer clock;
  clock.start();
  start();
  EXPECT_LT(clock.elapsed(), kStartMs);
  // Start-up and detection are timed apart: the first has the generous bound, the second must be
  // done within a second.
  clock.restart();
  EXPECT_TRUE(QTest::qWaitFor([&] { return app_->quickEntry().hotKeyStatus().state == HotKeyState::unsupported; }, 1000));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_TRUE(app_->quickEntry().hotKeyStatusText().startsWith("This desktop does not let applications set a global shortcut."));
}

TEST_F(PortalHotKeyApp, APortalThatNeverAnswersLeavesTheAppRunning) {
  portal_.hang = true;
  ASSERT_NO_FATAL_FAILURE(servePortal());
  QElapsedTimer clock;
  clock.start();
  start();
  EXPECT_LT(clock.elapsed(), kStartMs);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  QTest::qWait(300);
  // About 30 ticks would fit into the 300 ms; asking for 5 leaves room for a slow machine, while a
  // blocking call would let none through.
  EXPECT_GE(ticks, 5);  // the event loop ran throughout
  EXPECT_EQ(app_->quickEntry().hotKeyStatus().state, HotKeyState::pending);
  app_->quickEntry().toggle();  // the panel is there all the same
  EXPECT_TRUE(app_->quickEntry().isVisible());
}

}  // namespace
