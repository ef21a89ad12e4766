/*
 * Downloads one address into memory under a size limit and a deadline, and reports either the
 * bytes or one reason for failure. Reply signals and the timer lead to stop(), which keeps the
 * first problem and aborts a running reply. The abort finishes the reply, and end() then turns the
 * recorded state into the single result.
 */
#include "platform/feed_fetch.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ostrel::platform {

namespace {

constexpr int kMaxRedirects = 5;

}  // namespace

bool isAllowedFeedAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  if (url.scheme() == u"https") return true;
  // A name such as "localhost" is looked up and may lead anywhere: only a literal address.
  return url.scheme() == u"http" && QHostAddress(url.host()).isLoopback();
}

FeedFetch::FeedFetch(QNetworkAccessManager& network, const QUrl& url, qint64 maxBytes, int timeoutMs, QObject* parent)
    : QObject(parent), maxBytes_(maxBytes) {
  if (!isAllowedFeedAddress(url)) {
    problem_ = FetchProblem::insecure;
    // Queued, so that the caller can connect to finished() before it is emitted.
    QMetaObject::invokeMethod(this, &FeedFetch::end, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(url);
  // Under this policy Qt holds each redirect until redirectAllowed() is emitted, so a target is
  // checked before it is contacted.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  reply_ = network.get(request);
  connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
    if (target.scheme() == u"https" && isAllowedFeedAddress(target)) emit reply_->redirectAllowed();
    else stop(FetchProblem::insecure);
  });
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes_) stop(FetchProblem::tooLarge);
  });
  connect(reply_, &QNetworkReply::readyRead, this, &FeedFetch::readSome);
  connect(reply_, &QNetworkReply::finished, this, &FeedFetch::end);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { stop(FetchProblem::unreachable); });
  deadline_.start(timeoutMs);
}

FeedFetch::~FeedFetch() {
  if (reply_) {
    // Disconnected first, because abort() emits finished() and would call end() during
    // destruction.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

void FeedFetch::readSome() {
  if (problem_ || !reply_) return;
  // Asks for at most one byte past the limit: with a limit of 4096 and 4000 bytes held it reads up
  // to 97, and a 4097th byte proves the excess.
  body_ += reply_->read(maxBytes_ + 1 - body_.size());
  if (body_.size() > maxBytes_) stop(FetchProblem::tooLarge);
}

void FeedFetch::stop(FetchProblem problem) {
  if (problem_) return;
  problem_ = problem;
  // Aborting finishes the reply, which ends the fetch; a reply already finished ends it itself.
  if (reply_ && reply_->isRunning()) reply_->abort();
}

void FeedFetch::end() {
  deadline_.stop();
  if (reply_) {
    // Takes bytes still buffered; they may set problem_, so this comes before the result is
    // chosen.
    readSome();
    reply_->disconnect(this);
    reply_->deleteLater();
  }
  FetchResult result = FetchProblem::unreachable;
  if (problem_) {
    result = *problem_;
  } else if (reply_ && reply_->error() == QNetworkReply::NoError) {
    result = body_;
  } else if (reply_ && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    result = FetchProblem::status;
  }
  reply_ = nullptr;
  emit finished(result);
}

}  // namespace ostrel::platform

#include "moc_feed_fetch.cpp"
