/*
 * Decides whether a launch serves or hands its request to an instance that already does, and
 * answers the requests that arrive. The handing side uses plain POSIX sockets, with one clock for
 * connecting, sending and reading, so it needs no event loop; the serving side runs on
 * QLocalServer's signals. `claim` holds the lock file while it tries `handOver`, and listens only
 * when that returns nothing. Connections then wait in the server until `setHandler` supplies a
 * handler, after which `acceptPending` reads one frame from each and answers it.
 */
#include "platform/single_instance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

namespace ostrel::platform {

namespace {

// Counted from when `acceptPending` takes a connection, so time spent waiting for a handler does
// not use it up.
constexpr int kReadLimitMs = 3000;

// The folder of the socket and its lock: ours alone, or none.
std::optional<QString> makePrivateFolder(const QString& path) {
  const QByteArray native = path.toLocal8Bit();
  // A folder left by an earlier launch is fine here; the checks below decide whether it can be
  // used.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return QStringLiteral("Cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  // `lstat` does not follow a symbolic link, so a link at this path is refused even when it leads
  // to a folder.
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return QStringLiteral("%1 is not a folder").arg(path);
  }
  if (info.st_uid != ::geteuid()) return QStringLiteral("%1 belongs to another user").arg(path);
  // A folder that already existed may be more open: 0755 differs from 0700 and is narrowed here.
  if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
    return QStringLiteral("Cannot make %1 private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  return std::nullopt;
}

// The JSON of a whole frame at the head of `buffer`, once it is all there.
std::optional<QByteArray> frameBody(const QByteArray& buffer) {
  // A frame holding `{}` is six bytes, a length of 2 and two of JSON: with five there, 5 - 4 = 1
  // is less than 2 and the caller reads on. Bytes past the frame are left out.
  if (buffer.size() < 4) return std::nullopt;
  const quint32 length = qFromBigEndian<quint32>(buffer.constData());
  if (buffer.size() - 4 < static_cast<qsizetype>(length)) return std::nullopt;
  return buffer.mid(4, length);
}

QByteArray replyJson(const InstanceReply& reply) {
  return QJsonDocument(QJsonObject{{"ok", reply.ok}, {"message", reply.message}}).toJson(QJsonDocument::Compact);
}

QByteArray requestJson(const InstanceRequest& request) {
  return QJsonDocument(QJsonObject{{"command", request.command},
                                   {"url", request.url},
                                   {"activationToken", request.activationToken}})
      .toJson(QJsonDocument::Compact);
}

// Anything but an object with a boolean "ok" and a string "message" counts as no answer; text that
// is not JSON parses to an empty object and ends there too.
InstanceReply readReply(const std::optional<QByteArray>& json) {
  const InstanceReply silent{false, QStringLiteral("The running Nuvra did not answer.")};
  if (!json) return silent;
  const QJsonObject object = QJsonDocument::fromJson(*json).object();
  if (!object.value("ok").isBool() || !object.value("message").isString()) return silent;
  return {object.value("ok").toBool(), object.value("message").toString()};
}

// The time left of `timeoutMs` since `clock` started.
int left(const QElapsedTimer& clock, int timeoutMs) {
  // Never negative, because `poll` takes a negative timeout as no limit: 2300 ms into a limit of
  // 2000 gives 0, not -300.
  return std::max<int>(0, timeoutMs - static_cast<int>(clock.elapsed()));
}

bool waitUntil(int fd, short events, const QElapsedTimer& clock, int timeoutMs) {
  pollfd entry{fd, events, 0};
  int ready = 0;
  do {
    // The time left is worked out anew on each turn, so repeated interruptions by signals cannot
    // stretch the wait.
    ready = ::poll(&entry, 1, left(clock, timeoutMs));
  } while (ready < 0 && errno == EINTR);
  // An error or hang-up also counts as ready; the caller's next send or receive then reports it.
  return ready > 0;
}

// Connected, or the errno of why not; EAGAIN when the instance did not take the connection in time.
int connectTo(int fd, const QByteArray& path, const QElapsedTimer& clock, int timeoutMs) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that exactly fills `sun_path` is refused too, which keeps room for the closing zero
  // that the cleared address supplies.
  if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return ENAMETOOLONG;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return 0;
  if (errno != EAGAIN && errno != EINPROGRESS) return errno;
  if (!waitUntil(fd, POLLOUT, clock, timeoutMs)) return EAGAIN;
  int error = 0;
  socklen_t length = sizeof(error);
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  return error;
}

// Writes the request and reads the whole answer, all within `timeoutMs` of `clock`.
InstanceReply exchange(int fd, const InstanceRequest& request, const QElapsedTimer& clock, int timeoutMs) {
  const QByteArray out = frame(requestJson(request));
  qsizetype sent = 0;
  while (sent < out.size() && waitUntil(fd, POLLOUT, clock, timeoutMs)) {
    // Without MSG_NOSIGNAL, an instance that closed its end would raise SIGPIPE here and end this
    // process.
    const ssize_t n = ::send(fd, out.constData() + sent, static_cast<size_t>(out.size() - sent), MSG_NOSIGNAL);
    // A failed send still goes on to the reading below, since the instance may have answered
    // before it had the whole request.
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    if (n > 0) sent += n;
  }
  QByteArray in;
  char chunk[4096];
  // The size is tested before each read, so `in` can pass 16388 bytes by at most one chunk of
  // 4096.
  while (!frameBody(in) && in.size() <= kMaxRequestBytes + 4 && waitUntil(fd, POLLIN, clock, timeoutMs)) {
    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (n > 0) in.append(chunk, n);
  }
  // A frame cut short by the time limit or a closed connection yields no body, which `readReply`
  // turns into a refusal.
  return readReply(frameBody(in));
}

}  // namespace

std::optional<InstanceReply> handOver(const QString& socketPath, const InstanceRequest& request, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return InstanceReply{false, QStringLiteral("Cannot make a socket: ") + QString::fromLocal8Bit(std::strerror(errno))};
  const int error = connectTo(fd, QFile::encodeName(socketPath), clock, timeoutMs);
  std::optional<InstanceReply> reply;
  if (error == 0) {
    reply = exchange(fd, request, clock, timeoutMs);
  } else if (error == EAGAIN) {
    // An instance that is there but busy must give a refusal: an empty result would let `claim`
    // remove its socket and listen in its place.
    reply = InstanceReply{false, QStringLiteral("The running Nuvra did not answer.")};
  } else if (error != ENOENT && error != ECONNREFUSED) {
    // ENOENT and ECONNREFUSED: no socket, or one a crashed instance left behind.
    reply = InstanceReply{false, QStringLiteral("Cannot reach the running Nuvra: ") +
                                     QString::fromLocal8Bit(std::strerror(error))};
  }
  ::close(fd);
  return reply;
}

QByteArray frame(const QByteArray& json) {
  QByteArray out(4, '\0');
  // 300 bytes of JSON get the prefix 00 00 01 2C.
  qToBigEndian<quint32>(static_cast<quint32>(json.size()), out.data());
  return out + json;
}

SingleInstance::SingleInstance(const QString& runtimeFolder, QObject* parent)
    : QObject(parent), folder_(runtimeFolder + QStringLiteral("/nuvra")) {
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptPending);
}

// Must name the same path as `SingleInstance::socketPath`, or a launch that only calls `handOver`
// would miss the serving instance.
QString instanceSocketPath(const QString& runtimeFolder) { return runtimeFolder + QStringLiteral("/nuvra/instance"); }

QString SingleInstance::socketPath() const { return folder_ + QStringLiteral("/instance"); }

SingleInstance::Claim SingleInstance::claim(const InstanceRequest& request, int timeoutMs) {
  if (const std::optional<QString> why = makePrivateFolder(folder_)) return {Outcome::unavailable, {false, *why}};
  // Held until `claim` returns, by which time this launch either listens or has its answer, so the
  // next one finds a settled state.
  QLockFile lock(folder_ + QStringLiteral("/instance.lock"));
  // The lock and the handover each get the full `timeoutMs`, so at the default of 2000 a claim can
  // take about 4 s.
  if (!lock.tryLock(timeoutMs)) {
    return {Outcome::handedOver, {false, QStringLiteral("Another Nuvra is starting; try again.")}};
  }
  if (std::optional<InstanceReply> reply = handOver(socketPath(), request, timeoutMs)) {
    return {Outcome::handedOver, *reply};
  }
  // Nothing listens: no socket yet, or one a crashed instance left behind.
  QLocalServer::removeServer(socketPath());
  // Has to come before `listen`, which applies the option as it creates the socket.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(socketPath())) return {Outcome::unavailable, {false, server_.errorString()}};
  return {Outcome::serving, {true, {}}};
}

void SingleInstance::setHandler(Handler handler) {
  handler_ = std::move(handler);
  // Connections that came earlier have already had their `newConnection` signal, so they are
  // picked up here.
  acceptPending();
}

void SingleInstance::acceptPending() {
  if (!handler_) return;
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // The buffer and the flag belong to one connection; the lambdas below share them, and they go
    // when the socket and its connections are destroyed.
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    // Whatever happens, the connection ends within the limit: a silent client holds nothing.
    QTimer::singleShot(kReadLimitMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The client closes once it has read the answer; until then what else it sends is read and
    // dropped, so that closing early cannot reset the connection before the answer is read.
    const auto answer = [socket, answered](const InstanceReply& reply) {
      *answered = true;
      socket->write(frame(replyJson(reply)));
      socket->readAll();
    };
    const auto read = [this, socket, buffer, answered, answer] {
      if (*answered) {
        socket->readAll();
        return;
      }
      // Never more than one frame is kept.
      buffer->append(socket->read(kMaxRequestBytes + 4 - buffer->size()));
      // Judged from the length alone, because a longer frame could never become whole under the
      // cap above: 16384 fits exactly in 16388 bytes, while 16385 is refused as soon as its four
      // length bytes are in.
      if (buffer->size() >= 4 && qFromBigEndian<quint32>(buffer->constData()) > kMaxRequestBytes) {
        answer({false, QStringLiteral("The request is larger than 16 KiB.")});
        return;
      }
      const std::optional<QByteArray> json = frameBody(*buffer);
      // Part of a frame stays in `buffer` until the next `readyRead` adds to it.
      if (!json) return;
      const auto request = readRequest(*json);
      if (const QString* why = std::get_if<QString>(&request)) {
        answer({false, *why});
      } else {
        // The handler runs right here and its return value is the answer, so a slow one holds up
        // the main thread and may outlast the client's wait.
        answer(handler_(std::get<InstanceRequest>(request)));
      }
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    // Bytes that arrived before `readyRead` was connected may bring no further signal, so they are
    // read now.
    if (socket->bytesAvailable() > 0) read();
  }
}

}  // namespace ostrel::platform

#include "moc_single_instance.cpp"
