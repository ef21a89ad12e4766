// One running app per user. The first launch listens on the local socket "nuvra/instance" under the
// runtime folder (a folder of mode 0700); every later launch hands its request to it and exits.
// A lock file, "nuvra/instance.lock", makes "connect, else listen" one step, so two launches at
// once never both serve, and a crashed instance's socket is taken over.
//
// Wire: one request per connection, a 4-byte big-endian length and that many bytes of UTF-8 JSON,
// {"command", "url", "activationToken"}; the reply is framed alike, {"ok", "message"}. A request
// over 16 KiB, not such JSON, or with an unknown command is refused before the handler sees it.
// A connection that sends nothing whole within 3 s is dropped. Main thread only.
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "platform/instance_request.h"

namespace ostrel::platform {

struct InstanceReply {
  bool ok = false;
  QString message;  // why a request was refused
};

inline constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// The socket of the instance under a runtime folder.
QString instanceSocketPath(const QString& runtimeFolder);

// Hands `request` to the instance listening on `socketPath` and waits up to `timeoutMs` for its
// answer (an instance that does not answer in time refuses). Nothing when no instance listens
// there. Needs no Qt application object, so a later launch can hand over before it makes one.
std::optional<InstanceReply> handOver(const QString& socketPath, const InstanceRequest& request, int timeoutMs);

// A length-prefixed frame around `json`.
QByteArray frame(const QByteArray& json);

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<InstanceReply(const InstanceRequest&)>;

  enum class Outcome {
    serving,     // no instance ran: this one listens now
    handedOver,  // the running instance took the request; `reply` is its answer
    unavailable  // no socket could be made here; `reply.message` says why
  };
  struct Claim {
    Outcome outcome;
    InstanceReply reply;
  };

  // `runtimeFolder` holds the "nuvra" folder, usually QStandardPaths::RuntimeLocation.
  explicit SingleInstance(const QString& runtimeFolder, QObject* parent = nullptr);

  // Hands `request` to the running instance and waits up to `timeoutMs` for its answer (an instance
  // that does not answer in time refuses); with none running, listens instead.
  Claim claim(const InstanceRequest& request, int timeoutMs = 2000);

  // Answers the requests that arrive while serving; those that came before wait for it.
  void setHandler(Handler handler);

  QString socketPath() const;

 private:
  void acceptPending();

  QString folder_;
  QLocalServer server_;
  Handler handler_;
};

}  // namespace ostrel::platform
