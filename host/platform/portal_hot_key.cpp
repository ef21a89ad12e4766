/*
 * Obtains a global shortcut from the desktop portal over D-Bus. The constructor subscribes to the
 * portal's signals and asks for the interface version; setKey stores the wanted trigger, and once
 * the version is known createSession and then bindShortcut run in turn. Both go through request,
 * which pairs the method call with a PortalRequest waiting for the portal's Response signal. Each
 * setKey raises generation_, and the callbacks compare it to recognise answers meant for an
 * earlier chord. Key presses are passed on only for the current session while the status is
 * active.
 */
#include "platform/portal_hot_key.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QRandomGenerator>

#include "platform/hot_key_chord.h"

namespace ostrel::platform {

namespace {

constexpr uint kResponseOk = 0;
constexpr uint kResponseFailed = 2;

QList<PortalShortcut> shortcutsIn(const QVariant& value) {
  QList<PortalShortcut> shortcuts;
  // A nested D-Bus value arrives still packed in a QDBusArgument and must be unpacked by the
  // operator below; a value that is already a list is taken as it is.
  if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> shortcuts;
  else shortcuts = value.value<QList<PortalShortcut>>();
  return shortcuts;
}

// The desktop's words for what triggers our shortcut; none when the list does not hold it.
std::optional<QString> ourTrigger(const QList<PortalShortcut>& shortcuts) {
  for (const PortalShortcut& shortcut : shortcuts) {
    if (shortcut.id == portal::kShortcutId) {
      // A missing description gives an empty string, not nullopt, so the shortcut still counts as
      // bound.
      return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
  }
  return std::nullopt;
}

// Portals answer the session handle as a string, some as an object path.
QString sessionHandle(const QVariantMap& results) {
  const QVariant handle = results.value(QStringLiteral("session_handle"));
  if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) return handle.value<QDBusObjectPath>().path();
  return handle.toString();
}

}  // namespace

// The field order is the wire format: operator>> must read id and properties in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

// Qt D-Bus can only marshal registered types, so this has to run before bindShortcut wraps the
// list in a QVariant.
void registerPortalTypes() {
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
}

// Predicts the object path on which the portal will answer, from the caller's bus name and the
// token it sends. For ":1.42" the sender part is "1_42", so the path ends in "/request/1_42/" and
// the token.
QString portal::requestPath(const QString& uniqueName, const QString& token) {
  QString sender = uniqueName;
  if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

PortalRequest::PortalRequest(QDBusConnection bus, const QString& path, Done done, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), done_(std::move(done)) {
  follow(path);
}

void PortalRequest::follow(const QString& path) {
  // Usually the predicted path was right, and the subscription stays untouched so that no Response
  // is missed.
  if (path == path_) return;
  if (!path_.isEmpty()) {
    bus_.disconnect(portal::kService, path_, portal::kRequest, QStringLiteral("Response"), this,
                    SLOT(response(uint, QVariantMap)));
  }
  path_ = path;
  bus_.connect(portal::kService, path_, portal::kRequest, QStringLiteral("Response"), this,
               SLOT(response(uint, QVariantMap)));
}

// Ends the request, whether the portal's signal or a failed call brought it here. The callback is
// moved out and done_ cleared, so a second call before the deferred deletion finds nothing to run.
void PortalRequest::response(uint code, const QVariantMap& results) {
  bus_.disconnect(portal::kService, path_, portal::kRequest, QStringLiteral("Response"), this,
                  SLOT(response(uint, QVariantMap)));
  Done done = std::move(done_);
  done_ = nullptr;
  deleteLater();
  if (done) done(code, results);
}

PortalHotKey::PortalHotKey(QDBusConnection bus, QObject* parent) : GlobalHotKey(parent), bus_(std::move(bus)) {
  registerPortalTypes();
  bus_.connect(portal::kService, portal::kPath, portal::kShortcuts, QStringLiteral("Activated"), this,
               SLOT(onActivated(QDBusMessage)));
  bus_.connect(portal::kService, portal::kPath, portal::kShortcuts, QStringLiteral("ShortcutsChanged"), this,
               SLOT(onShortcutsChanged(QDBusMessage)));
  askVersion();
}

// Tells the portal to close the session, so the shortcut does not stay bound after this object is
// gone.
PortalHotKey::~PortalHotKey() { closeSession(); }

void PortalHotKey::askVersion() {
  QDBusMessage call = QDBusMessage::createMethodCall(portal::kService, portal::kPath,
                                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << portal::kShortcuts << QStringLiteral("version");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kVersionWaitMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
    answered->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *answered;
    // No answer within kVersionWaitMs comes back as an error, and so counts as not offered, like
    // version 0.
    offered_ = !reply.isError() && reply.value().variant().toUInt() > 0;
    // No chord is waiting, or it was refused, so the status stays as setKey left it.
    if (trigger_.isEmpty()) return;
    // Several setKey calls may have come before this answer; only the latest chord gets a session.
    if (*offered_) createSession(generation_);
    else setStatus({HotKeyState::unsupported, {}});
  });
}

HotKeyState PortalHotKey::setKey(const QKeySequence& key) {
  // Raised before anything else, so that answers still under way for the former chord no longer
  // match.
  ++generation_;
  closeSession();
  const std::optional<HotKeyChord> chord = firstChord(key);
  trigger_ = chord ? portalTrigger(*chord) : QString();
  // Pending stands unless a reason against it is known: no chord is off, a key without trigger
  // text is refused, and a portal known to lack shortcuts is unsupported. While offered_ has no
  // value, the chord stays pending.
  HotKeyState state = HotKeyState::pending;
  if (!chord) state = HotKeyState::off;
  else if (trigger_.isEmpty()) state = HotKeyState::refused;
  else if (offered_ && !*offered_) state = HotKeyState::unsupported;
  setStatus({state, {}});
  if (state == HotKeyState::pending && offered_) createSession(generation_);  // else once the version is known
  return state;
}

// The generation is captured by value, so the callback can tell whether setKey ran again before
// the answer.
void PortalHotKey::createSession(int generation) {
  const QVariantMap options{{QStringLiteral("session_handle_token"), nextToken()}};
  request(QDBusMessage::createMethodCall(portal::kService, portal::kPath, portal::kShortcuts,
                                         QStringLiteral("CreateSession")),
          options, [this, generation](uint code, const QVariantMap& results) {
            const QString session = code == kResponseOk ? sessionHandle(results) : QString();
            if (generation != generation_) {
              // A newer chord was set meanwhile: this session is of no use.
              if (!session.isEmpty()) {
                // session_ never held this handle, so closeSession could not close it later.
                bus_.send(QDBusMessage::createMethodCall(portal::kService, session, portal::kSession,
                                                         QStringLiteral("Close")));
              }
              return;
            }
            if (session.isEmpty()) return setStatus({HotKeyState::notBound, {}});
            // Stored before binding starts, so a setKey during the binding can close this session.
            session_ = session;
            bindShortcut(generation, session);
          });
}

void PortalHotKey::bindShortcut(int generation, const QString& session) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(portal::kService, portal::kPath, portal::kShortcuts, QStringLiteral("BindShortcuts"));
  const QList<PortalShortcut> shortcuts{
      {portal::kShortcutId,
       {{QStringLiteral("description"), portal::kDescription}, {QStringLiteral("preferred_trigger"), trigger_}}}};
  // The arguments must follow the order of BindShortcuts: session, shortcuts, parent window.
  // request appends the options as the last one.
  call << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts) << QString();
  request(call, {}, [this, generation](uint code, const QVariantMap& results) {
    // Nothing to close here: setKey already closed session_ when it raised generation_.
    if (generation != generation_) return;
    // A successful response whose list lacks our id also counts as not bound.
    const std::optional<QString> trigger =
        code == kResponseOk ? ourTrigger(shortcutsIn(results.value(QStringLiteral("shortcuts")))) : std::nullopt;
    if (!trigger) return setStatus({HotKeyState::notBound, {}});
    setStatus({HotKeyState::active, *trigger});
  });
}

// Sends a portal call and has `done` run with the outcome. The other arguments must already be in
// `call`, since the options go last.
void PortalHotKey::request(QDBusMessage call, QVariantMap options, PortalRequest::Done done) {
  const QString token = nextToken();
  options.insert(QStringLiteral("handle_token"), token);
  call << options;
  // Listening before the call: a fast portal may answer before its reply comes in.
  QPointer<PortalRequest> pending =
      new PortalRequest(bus_, portal::requestPath(bus_.baseService(), token), std::move(done), this);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [pending](QDBusPendingCallWatcher* answered) {
    answered->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *answered;
    // The Response may have come first, and the request has then deleted itself.
    if (!pending) return;
    // After a failed call no Response will follow, so the failure is delivered by hand; otherwise
    // the chord would stay pending.
    if (reply.isError()) pending->response(kResponseFailed, {});
    else pending->follow(reply.value().path());  // an older portal may answer elsewhere
  });
}

QString PortalHotKey::nextToken() {
  // The counter keeps tokens of this object distinct even if the random number repeats.
  // createSession uses two, one for the session and one for the request.
  return QStringLiteral("nuvra_%1_%2").arg(QRandomGenerator::global()->generate()).arg(++tokens_);
}

// Sends Close without waiting for an answer. Clearing session_ makes a repeated call do nothing
// and makes fromOurSession reject signals still on their way.
void PortalHotKey::closeSession() {
  if (session_.isEmpty()) return;
  bus_.send(QDBusMessage::createMethodCall(portal::kService, session_, portal::kSession, QStringLiteral("Close")));
  session_.clear();
}

bool PortalHotKey::fromOurSession(const QDBusMessage& signal) const {
  const QList<QVariant> arguments = signal.arguments();
  // The size is tested before arguments[0] is read, and it also lets both callers read argument 1.
  return !session_.isEmpty() && status().state == HotKeyState::active && arguments.size() >= 2 &&
         arguments[0].value<QDBusObjectPath>().path() == session_;
}

void PortalHotKey::onActivated(const QDBusMessage& signal) {
  if (fromOurSession(signal) && signal.arguments()[1].toString() == portal::kShortcutId) emit activated();
}

void PortalHotKey::onShortcutsChanged(const QDBusMessage& signal) {
  if (!fromOurSession(signal)) return;
  // A list without our shortcut leaves the status unchanged.
  if (const std::optional<QString> trigger = ourTrigger(shortcutsIn(signal.arguments()[1]))) {
    setStatus({HotKeyState::active, *trigger});
  }
}

}  // namespace ostrel::platform

#include "moc_portal_hot_key.cpp"
