#include "platform/single_instance.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace ostrel::platform {

namespace {

constexpr int kReadLimitMs = 3000;

// The folder of the socket and its lock: ours alone, or none.
std::optional<QString> makePrivateFolder(const QString& path) {
  const QByteArray native = path.toLocal8Bit();
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return QStringLiteral("Cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return QStringLiteral("%1 is not a folder").arg(path);
  }
  if (info.st_uid != ::geteuid()) return QStringLiteral("%1 belongs to another user").arg(path);
  if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
    return QStringLiteral("Cannot make %1 private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  return std::nullopt;
}

// The JSON of a whole frame at the head of `buffer`, once it is all there.
std::optional<QByteArray> frameBody(const QByteArray& buffer) {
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

InstanceReply readReply(const std::optional<QByteArray>& json) {
  const InstanceReply silent{false, QStringLiteral("The running Nuvra did not answer.")};
  if (!json) return silent;
  const QJsonObject object = QJsonDocument::fromJson(*json).object();
  if (!object.value("ok").isBool() || !object.value("message").isString()) return silent;
  return {object.value("ok").toBool(), object.value("message").toString()};
}

// Sends the request and waits for the whole reply, all within `timeoutMs`.
InstanceReply exchange(QLocalSocket& socket, const InstanceRequest& request, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  const auto left = [&] { return std::max<int>(0, timeoutMs - static_cast<int>(clock.elapsed())); };
  socket.write(frame(requestJson(request)));
  while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(left())) {
  }
  QByteArray in;
  while (!frameBody(in) && in.size() <= kMaxRequestBytes + 4 && socket.waitForReadyRead(left())) {
    in += socket.readAll();
  }
  return readReply(frameBody(in));
}

}  // namespace

std::variant<InstanceRequest, QString> readRequest(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  const QJsonObject object = document.object();
  const auto text = [&](const char* key) { return object.value(key).isString() || object.value(key).isUndefined(); };
  if (error.error != QJsonParseError::NoError || !document.isObject() || !object.value("command").isString() ||
      !text("url") || !text("activationToken")) {
    return QStringLiteral("The request is not one Nuvra reads.");
  }
  const QString command = object.value("command").toString();
  if (command != QLatin1String("activate") && command != QLatin1String("open")) {
    return QStringLiteral("Nuvra knows no such command.");
  }
  return InstanceRequest{command, object.value("url").toString(), object.value("activationToken").toString()};
}

QByteArray frame(const QByteArray& json) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(json.size()), out.data());
  return out + json;
}

SingleInstance::SingleInstance(const QString& runtimeFolder, QObject* parent)
    : QObject(parent), folder_(runtimeFolder + QStringLiteral("/nuvra")) {
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptPending);
}

QString SingleInstance::socketPath() const { return folder_ + QStringLiteral("/instance"); }

SingleInstance::Claim SingleInstance::claim(const InstanceRequest& request, int timeoutMs) {
  if (const std::optional<QString> why = makePrivateFolder(folder_)) return {Outcome::unavailable, {false, *why}};
  QLockFile lock(folder_ + QStringLiteral("/instance.lock"));
  if (!lock.tryLock(timeoutMs)) {
    return {Outcome::handedOver, {false, QStringLiteral("Another Nuvra is starting; try again.")}};
  }
  QLocalSocket socket;
  socket.connectToServer(socketPath());
  if (socket.waitForConnected(timeoutMs)) {
    lock.unlock();
    return {Outcome::handedOver, exchange(socket, request, timeoutMs)};
  }
  // Nothing listens: no socket, or one a crashed instance left behind.
  if (socket.error() != QLocalSocket::ServerNotFoundError && socket.error() != QLocalSocket::ConnectionRefusedError) {
    return {Outcome::handedOver, {false, QStringLiteral("Cannot reach the running Nuvra: ") + socket.errorString()}};
  }
  QLocalServer::removeServer(socketPath());
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(socketPath())) return {Outcome::unavailable, {false, server_.errorString()}};
  return {Outcome::serving, {true, {}}};
}

void SingleInstance::setHandler(Handler handler) {
  handler_ = std::move(handler);
  acceptPending();
}

void SingleInstance::acceptPending() {
  if (!handler_) return;
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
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
      if (buffer->size() >= 4 && qFromBigEndian<quint32>(buffer->constData()) > kMaxRequestBytes) {
        answer({false, QStringLiteral("The request is larger than 16 KiB.")});
        return;
      }
      const std::optional<QByteArray> json = frameBody(*buffer);
      if (!json) return;
      const auto request = readRequest(*json);
      if (const QString* why = std::get_if<QString>(&request)) {
        answer({false, *why});
      } else {
        answer(handler_(std::get<InstanceRequest>(request)));
      }
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    if (socket->bytesAvailable() > 0) read();
  }
}

}  // namespace ostrel::platform
