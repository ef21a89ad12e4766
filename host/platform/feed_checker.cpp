#include "platform/feed_checker.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace ostrel::platform {

namespace {

QString releaseKey(const FeedRelease& release) {
  return release.version.toString() + QStringLiteral(" (") + QString::number(release.build) + QLatin1Char(')');
}

// The address of the signature beside the feed: its path with ".sig" added.
QUrl signatureAddress(QUrl feed) {
  feed.setPath(feed.path() + QStringLiteral(".sig"));
  return feed;
}

// Beside the windows, which stay usable, on the active one when `onActiveWindow`: a later outcome
// takes the place of one still shown.
void showUpdateBox(const QString& name, const QString& text, const QUrl& page, bool onActiveWindow) {
  QMessageBox* box = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == name) box = qobject_cast<QMessageBox*>(widget);
  }
  delete box;  // first: it may be the active window
  QWidget* parent = onActiveWindow ? QApplication::activeWindow() : nullptr;
  box = new QMessageBox(QMessageBox::Information, QStringLiteral("Software Update"), text, QMessageBox::Ok, parent);
  box->setObjectName(name);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAttribute(Qt::WA_QuitOnClose, false);  // left open, it does not keep the app running
  if (page.scheme() == u"https") {
    QPushButton* open = box->addButton(QObject::tr("Open Release Page"), QMessageBox::ActionRole);
    QObject::connect(open, &QPushButton::clicked, box, [page] { QDesktopServices::openUrl(page); });
  }
  box->show();
  box->raise();
  box->activateWindow();
}

}  // namespace

FeedChecker::FeedChecker(FeedCheckerSetup setup, Preferences& preferences, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), preferences_(preferences) {}

FeedChecker::~FeedChecker() {
  if (timer_) setup_.timers->cancel(*timer_);
  // Before the network they use goes.
  delete feedFetch_.data();
  delete signatureFetch_.data();
}

void FeedChecker::start(UpdaterDelegate& delegate) {
  delegate_ = &delegate;
  startedMs_ = setup_.now();
  scheduleAutomatic();
}

bool FeedChecker::automaticallyChecksForUpdates() const { return preferences_.value(key("automatic")).toBool(); }

void FeedChecker::setAutomaticallyChecksForUpdates(bool enabled) {
  if (enabled) preferences_.setValue(key("automatic"), true);
  else preferences_.remove(key("automatic"));
  scheduleAutomatic();
}

void FeedChecker::checkForUpdates() {
  asked_ = true;
  runCheck();
}

void FeedChecker::scheduleAutomatic() {
  if (timer_) setup_.timers->cancel(*timer_);
  timer_.reset();
  if (!delegate_ || !automaticallyChecksForUpdates()) return;
  const qint64 now = setup_.now();
  qint64 due = startedMs_ + kFirstCheckDelayMs;
  bool known = false;
  const qint64 last = preferences_.value(key("lastCheck")).toLongLong(&known);
  // A last check in the future comes from a clock set wrong: it must not hold checks back.
  if (known && last <= now) due = std::max(due, last + kCheckIntervalMs);
  timer_ = setup_.timers->postAfter(std::max<qint64>(0, due - now), [this] {
    timer_.reset();
    runCheck();
  });
}

void FeedChecker::runCheck() {
  if (feedFetch_ || signatureFetch_ || !delegate_) return;  // the running check answers
  preferences_.setValue(key("lastCheck"), setup_.now());
  scheduleAutomatic();
  const QString address = delegate_->feedURLString();
  if (address.isEmpty()) {
    tell({UpdateProblem::noAddress, {}});
    return;
  }
  const QUrl feed(address, QUrl::StrictMode);
  feed_.reset();
  signature_.reset();
  feedFetch_ = new FeedFetch(network_, feed, kMaxFeedBytes, setup_.timeoutMs, this);
  signatureFetch_ = new FeedFetch(network_, signatureAddress(feed), kMaxSignatureBytes, setup_.timeoutMs, this);
  connect(feedFetch_, &FeedFetch::finished, this, [this](const FetchResult& result) {
    feed_ = result;
    fetched();
  });
  connect(signatureFetch_, &FeedFetch::finished, this, [this](const FetchResult& result) {
    signature_ = result;
    fetched();
  });
}

void FeedChecker::fetched() {
  if (!feed_ || !signature_) return;
  // Each fetch may still be inside its own call: let it return first.
  feedFetch_->deleteLater();
  signatureFetch_->deleteLater();
  feedFetch_ = nullptr;
  signatureFetch_ = nullptr;
  tell(judgeFeed(*feed_, *signature_, setup_.publicKey, setup_.identity));
}

void FeedChecker::tell(const UpdateCheck& check) {
  const QString text = checkText(check, setup_.identity);
  const QUrl page = check.newer ? check.newer->page : QUrl();
  // A release the user heard of, whichever way, is not announced again.
  const bool untold = check.newer && preferences_.value(key("announced")).toString() != releaseKey(*check.newer);
  if (untold) preferences_.setValue(key("announced"), releaseKey(*check.newer));
  if (asked_) showUpdateBox(QStringLiteral("bwUpdateCheck"), text, page, true);
  else if (untold && !(setup_.announce && setup_.announce(text, page))) {
    showUpdateBox(QStringLiteral("bwUpdateAvailable"), text, page, false);
  }
  asked_ = false;
  emit checkFinished(check);
}

}  // namespace ostrel::platform

#include "moc_feed_checker.cpp"
