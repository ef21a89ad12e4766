// The global hot key of a Wayland session: the desktop portal's global shortcuts. The portal's
// version is asked at once; a chord then opens a session and binds the shortcut
// "toggle-quick-entry" with the chord as its preferred trigger. The desktop owns the binding (it
// may ask the user, and pick another trigger, which the status carries). Every call is
// asynchronous: a portal that is missing or never answers only leaves the status where it is.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "platform/global_hot_key.h"

namespace ostrel::platform {

// One shortcut as the portal passes it: its id and its properties ("description",
// "preferred_trigger" asked; "trigger_description" answered).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);
// Makes the shortcut list known to Qt's D-Bus marshalling; safe to call more than once.
void registerPortalTypes();

namespace portal {
inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
inline const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
inline const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
inline const QString kShortcutId = QStringLiteral("toggle-quick-entry");
inline const QString kDescription = QStringLiteral("Show or hide Quick Entry");
// The path the portal answers a request with `token` on, for the connection named `uniqueName`.
QString requestPath(const QString& uniqueName, const QString& token);
}  // namespace portal

// Carries one request's "Response" signal to a function; lives until it answered.
class PortalRequest final : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(uint code, const QVariantMap& results)>;
  PortalRequest(QDBusConnection bus, const QString& path, Done done, QObject* parent);
  // Listens at `path` instead (a portal older than predicted request paths answers elsewhere).
  void follow(const QString& path);

 public slots:
  void response(uint code, const QVariantMap& results);

 private:
  QDBusConnection bus_;
  QString path_;
  Done done_;
};

class PortalHotKey final : public GlobalHotKey {
  Q_OBJECT

 public:
  // How long the portal may take to say its version before the desktop counts as offering none.
  static constexpr int kVersionWaitMs = 5000;

  explicit PortalHotKey(QDBusConnection bus, QObject* parent = nullptr);
  ~PortalHotKey() override;

  HotKeyState setKey(const QKeySequence& key) override;

 private slots:
  // "Activated" (session, shortcut id, timestamp, options) and "ShortcutsChanged" (session, shortcuts).
  void onActivated(const QDBusMessage& signal);
  void onShortcutsChanged(const QDBusMessage& signal);

 private:
  // Whether a signal is of the session that holds our bound shortcut.
  bool fromOurSession(const QDBusMessage& signal) const;
  void askVersion();
  void createSession(int generation);
  void bindShortcut(int generation, const QString& session);
  void closeSession();
  // Sends `call` with `options` and a fresh request token; `done` runs with the "Response", or as
  // failed when the call itself fails.
  void request(QDBusMessage call, QVariantMap options, PortalRequest::Done done);
  QString nextToken();

  QDBusConnection bus_;
  std::optional<bool> offered_;  // none until the portal said its version
  QString trigger_;              // the chord in the portal's words; empty for none
  int generation_ = 0;           // grows with every chord set; answers to older ones are dropped
  int tokens_ = 0;
  QString session_;
};

}  // namespace ostrel::platform

Q_DECLARE_METATYPE(ostrel::platform::PortalShortcut)
