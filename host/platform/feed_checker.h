// The shipped update framework: checks the signed feed the delegate names and tells the user what
// it found. It never downloads, installs or replaces anything: the program belongs to the package
// manager it came with. Automatic checks are off until the user turns them on; then the first comes
// a minute after start and the next a day after the last, and they speak only of a newer release,
// once per release. Main thread only.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/feed_fetch.h"
#include "platform/preferences.h"
#include "platform/serial_queue.h"
#include "platform/update_check.h"
#include "platform/update_framework.h"

namespace ostrel::platform {

struct FeedCheckerSetup {
  UpdateIdentity identity;
  QByteArray publicKey;                 // 32 raw bytes of the build's Ed25519 key
  QString settingsPrefix;               // "nuvra.update.": then "automatic", "lastCheck", "announced"
  std::shared_ptr<SerialQueue> timers;  // on the main thread: when automatic checks fall due
  NowMs now = wallClockMs;
  int timeoutMs = 15000;                // for each of the two downloads
  // Tells of a newer release an automatic check found through the app's own means (its tray's
  // message); false, or none, leaves it to a box beside the windows.
  std::function<bool(const QString& text, const QUrl& page)> announce = nullptr;
};

class FeedChecker final : public QObject, public UpdateFramework {
  Q_OBJECT

 public:
  static constexpr qint64 kFirstCheckDelayMs = 60'000;
  static constexpr qint64 kCheckIntervalMs = 24 * 60 * 60'000;
  static constexpr qint64 kMaxFeedBytes = 256 * 1024;
  static constexpr qint64 kMaxSignatureBytes = 4 * 1024;

  // `preferences` must outlive the checker.
  FeedChecker(FeedCheckerSetup setup, Preferences& preferences, QObject* parent = nullptr);
  ~FeedChecker() override;

  void start(UpdaterDelegate& delegate) override;
  bool automaticallyChecksForUpdates() const override;
  void setAutomaticallyChecksForUpdates(bool enabled) override;
  // Shows the outcome on the active window; asked again while a check runs, that check's.
  void checkForUpdates() override;

 signals:
  // After the user was told, when there was anything to tell.
  void checkFinished(const ostrel::platform::UpdateCheck& check);

 private:
  QString key(const char* name) const { return setup_.settingsPrefix + QLatin1String(name); }
  void scheduleAutomatic();
  void runCheck();
  void fetched();
  void tell(const UpdateCheck& check);

  FeedCheckerSetup setup_;
  Preferences& preferences_;
  QNetworkAccessManager network_;
  UpdaterDelegate* delegate_ = nullptr;
  qint64 startedMs_ = 0;
  std::optional<SerialQueue::TimerId> timer_;
  bool asked_ = false;  // the running check is one the user asked for
  QPointer<FeedFetch> feedFetch_;
  QPointer<FeedFetch> signatureFetch_;
  std::optional<FetchResult> feed_;
  std::optional<FetchResult> signature_;
};

}  // namespace ostrel::platform
