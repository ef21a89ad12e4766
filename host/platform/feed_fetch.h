// One bounded download of an update feed or its signature: https only (http only to a loopback
// address), redirects only to https, a deadline for the whole transfer and a size limit.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace ostrel::platform {

// https with a host, or http to a literal loopback address (127.0.0.0/8, ::1).
bool isAllowedFeedAddress(const QUrl& url);

enum class FetchProblem {
  insecure,     // refused before connecting, or redirected to a place that is not https
  unreachable,  // no answer: refused, unknown host, TLS failure, past the deadline
  status,       // the server answered with an error status
  tooLarge,     // more than the limit
};

using FetchResult = std::variant<FetchProblem, QByteArray>;

class FeedFetch : public QObject {
  Q_OBJECT

 public:
  // Starts at once; finished() comes once, later, on the event loop, even for a refused address.
  // It may come from inside the fetch's own calls: delete the fetch with deleteLater().
  FeedFetch(QNetworkAccessManager& network, const QUrl& url, qint64 maxBytes, int timeoutMs, QObject* parent = nullptr);
  ~FeedFetch() override;

 signals:
  void finished(const ostrel::platform::FetchResult& result);

 private:
  void readSome();
  void end();
  void stop(FetchProblem problem);

  QPointer<QNetworkReply> reply_;
  QTimer deadline_;
  qint64 maxBytes_;
  QByteArray body_;
  std::optional<FetchProblem> problem_;
};

}  // namespace ostrel::platform
