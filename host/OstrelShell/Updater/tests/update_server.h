// A plain HTTP server on 127.0.0.1 that the test starts and answers from a table of paths; it
// counts what reaches it. No other network is touched.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace ostrel::shell::tests {

class UpdateServer : public QObject {
 public:
  struct Answer {
    Answer(int status = 200, QByteArray body = {}, QByteArray headers = {}, bool withLength = true, bool silent = false)
        : status(status), body(std::move(body)), headers(std::move(headers)), withLength(withLength), silent(silent) {}

    int status;
    QByteArray body;
    QByteArray headers;  // extra header lines, each ending in "\r\n"
    bool withLength;     // without, the body ends when the connection closes
    bool silent;         // takes the request and never answers
  };

  UpdateServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(*socket); });
      }
    });
  }

  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  void answer(const QByteArray& path, Answer answer) { answers_.insert(path, std::move(answer)); }
  int requests(const QByteArray& path) const { return requests_.value(path); }
  int connections() const { return connections_; }

 private:
  void read(QTcpSocket& socket) {
    QByteArray& request = pending_[&socket];
    request += socket.readAll();
    if (!request.contains("\r\n\r\n")) return;
    const QByteArray path = request.split(' ').value(1);
    ++requests_[path];
    const Answer answer = answers_.value(path, Answer{404, "not here", {}, true, false});
    if (answer.silent) return;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nConnection: close\r\n" + answer.headers;
    if (answer.withLength) response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    socket.write(response + "\r\n" + answer.body);
    socket.disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QByteArray, Answer> answers_;
  QHash<QByteArray, int> requests_;
  QHash<QTcpSocket*, QByteArray> pending_;
  int connections_ = 0;
};

}  // namespace ostrel::shell::tests
