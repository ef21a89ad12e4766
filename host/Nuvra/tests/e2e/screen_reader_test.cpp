// What a screen reader finds of the app on the accessibility bus: on a private session bus this
// test turns the screen reader on as a desktop does, starts the app, and walks and presses its
// windows there as a reader would, through the bus and not through Qt.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDateTime>
#include <QLabel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Nuvra/App/settings_view.h"
#include "Nuvra/Views/revision_history.h"
#include "Nuvra/tests/e2e/mounted_app.h"

using namespace nuvra;

namespace {

constexpr int kReaderWaitMs = 30'000;
constexpr int kSelectedState = 23;  // the reader's state bit for "selected"

struct BusObject {
  QString service;
  QString path;
};

struct Node {
  BusObject object;
  QString role;
  QString name;
};

QList<BusObject> objectList(const QDBusArgument& argument) {
  QList<BusObject> objects;
  argument.beginArray();
  while (!argument.atEnd()) {
    BusObject object;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> object.service >> path;
    argument.endStructure();
    object.path = path.path();
    objects.append(object);
  }
  argument.endArray();
  return objects;
}

class ScreenReader : public testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        QStandardPaths::findExecutable("at-spi-bus-launcher", {"/usr/libexec", "/usr/lib/at-spi2-core"}).isEmpty()) {
      GTEST_SKIP() << "needs a display, a private session bus and the accessibility bus";
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    ASSERT_NO_FATAL_FAILURE(giveTheReadersBusAFolderOfItsOwn(session));
    // A reader starting: the desktop's switch that tells every app started from now on to show itself.
    QDBusMessage enable =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    enable.setArguments({"org.a11y.Status", "ScreenReaderEnabled", QVariant::fromValue(QDBusVariant(true))});
    ASSERT_EQ(session.call(enable).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage address =
        session.call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage);
    bus_ = QDBusConnection::connectToBus(address.arguments().value(0).toString(), "nuvra-reader");
    ASSERT_TRUE(bus_.isConnected());
    ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m_, "written in the window"));
  }
  void TearDown() override {
    delete m_.window;
    QDBusConnection::disconnectFromBus("nuvra-reader");
  }
  static void TearDownTestSuite() { runtime_.reset(); }

  // The accessibility bus listens at "at-spi/bus" in the runtime folder, $HOME/.cache when none is
  // set: two runs side by side, of one tree or two, would share the one bus, where a reader finds
  // the other run's windows, or no bus once the other run ends. The bus this program's session
  // starts gets a folder of its own, kept until the last test, as the bus outlives each test.
  static void giveTheReadersBusAFolderOfItsOwn(QDBusConnection& session) {
    if (runtime_) return;
    runtime_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(runtime_->isValid());
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage update = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "UpdateActivationEnvironment");
    update.setArguments({QVariant::fromValue(QMap<QString, QString>{{"XDG_RUNTIME_DIR", runtime_->path()}})});
    ASSERT_EQ(session.call(update).type(), QDBusMessage::ReplyMessage);
  }

  // The answer, the event loop turning meanwhile: the app answers on this thread.
  std::optional<QVariant> call(const BusObject& to, const QString& interface, const QString& method,
                               const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(to.service, to.path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = bus_.asyncCall(message, kReaderWaitMs);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kReaderWaitMs) || pending.isError()) return std::nullopt;
    return pending.reply().arguments().value(0);
  }
  QList<BusObject> children(const BusObject& object) {
    const std::optional<QVariant> list = call(object, "org.a11y.atspi.Accessible", "GetChildren");
    return list ? objectList(list->value<QDBusArgument>()) : QList<BusObject>{};
  }
  Node node(const BusObject& object) {
    const std::optional<QVariant> role = call(object, "org.a11y.atspi.Accessible", "GetRoleName");
    const std::optional<QVariant> name =
        call(object, "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", "Name"});
    return {object, role ? role->toString() : QString(), name ? name->value<QDBusVariant>().variant().toString() : QString()};
  }
  // Every node under `root`, depth first.
  QList<Node> walk(const BusObject& root) {
    QList<Node> nodes{node(root)};
    for (const BusObject& child : children(root)) nodes += walk(child);
    return nodes;
  }
  // The app's top-level window of that name, once the bus lists it.
  std::optional<BusObject> window(const QString& name) {
    const BusObject registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    std::optional<BusObject> found;
    (void)QTest::qWaitFor([&] {  // none found within the wait is told by the empty answer
      for (const BusObject& app : children(registry)) {
        for (const BusObject& top : children(app)) {
          if (node(top).name == name) found = top;
        }
      }
      return found.has_value();
    }, kReaderWaitMs);
    return found;
  }
  // Runs the node's action of that name, as a reader's "activate" does.
  bool press(const BusObject& object, const QString& action) {
    const std::optional<QVariant> count =
        call(object, "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Action", "NActions"});
    for (int i = 0; count && i < count->value<QDBusVariant>().variant().toInt(); ++i) {
      if (call(object, "org.a11y.atspi.Action", "GetName", {i}) == QVariant(action)) {
        return call(object, "org.a11y.atspi.Action", "DoAction", {i}).value_or(false).toBool();
      }
    }
    return false;
  }
  bool selected(const BusObject& object) {
    const std::optional<QVariant> state = call(object, "org.a11y.atspi.Accessible", "GetState");
    QList<uint> bits;
    if (state) state->value<QDBusArgument>() >> bits;
    return bits.value(0) & (1U << kSelectedState);
  }

  QDBusConnection bus_{QString()};
  e2e::MountedApp m_;
  static inline std::unique_ptr<QTemporaryDir> runtime_;
};

// The node of that role and name; with no role, the first of that name that is not a label.
std::optional<Node> find(const QList<Node>& nodes, const QString& role, const QString& name) {
  for (const Node& node : nodes) {
    if ((role.isEmpty() ? node.role != "label" : node.role == role) && node.name == name) return node;
  }
  return std::nullopt;
}

}  // namespace

TEST_F(ScreenReader, TheSettingsTabsAreListedAndPressingOneShowsItsPage) {
  m_.app->showSettings(true);
  SettingsView* settings = m_.app->settingsWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
  const std::optional<BusObject> top = window("Settings");
  ASSERT_TRUE(top);
  const QList<Node> nodes = walk(*top);
  QStringList tabs;
  for (const Node& node : nodes) {
    if (node.role == "page tab") tabs.append(node.name);
  }
  EXPECT_EQ(tabs, (QStringList{"General", "Editor", "Quick Entry", "Appearance"}));
  EXPECT_TRUE(find(nodes, "page tab list", "General"));
  const std::optional<Node> editor = find(nodes, "page tab", "Editor");
  ASSERT_TRUE(editor);
  EXPECT_TRUE(press(editor->object, "Press"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return settings->tabs()->currentIndex() == 1; }, kReaderWaitMs));
  delete settings;
}

TEST_F(ScreenReader, PressingARevisionRowSelectsItAsAClickDoes) {
  // A disk version recorded after the app's: the history lists "On disk", then "You".
  const JournalEntry entry = m_.store->entries().first();
  NuvraStore::ConflictFacade* conflicts = m_.store->conflictsFacade();
  ASSERT_TRUE(conflicts);
  conflicts->record(entry.id.toStdString(), std::nullopt, "sha256:reader", "changed on disk", entry.createdAt,
                    QDateTime::currentMSecsSinceEpoch() + 1000);
  m_.app->app().setRevisionHistoryEntry(entry);
  RevisionHistorySheet* sheet = m_.window->historySheet();
  ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->rows().size() == 2; }, kReaderWaitMs));
  const std::optional<BusObject> top = window("Revision history");
  ASSERT_TRUE(top);
  const std::optional<Node> you = find(walk(*top), QString(), "You");
  ASSERT_TRUE(you);
  EXPECT_EQ(you->role, "push button");
  EXPECT_FALSE(selected(you->object));
  EXPECT_TRUE(press(you->object, "Press"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->selected() == 1; }, kReaderWaitMs));
  EXPECT_EQ(sheet->preview()->text(), "written in the window");
  EXPECT_TRUE(selected(you->object));
  m_.app->app().setRevisionHistoryEntry(std::nullopt);
}
