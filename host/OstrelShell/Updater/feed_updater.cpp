/*
 * Decides which updater a build gets and which feed address it follows. makeUpdater() decodes the
 * public key first and assembles a checker only when that succeeds; the FeedUpdater it returns
 * owns the checker and starts it. Both work on the same preferences, where the user's address and
 * the checker's settings share the app's ".update." prefix.
 */
#include "OstrelShell/Updater/feed_updater.h"

#include "platform/feed_checker.h"
#include "platform/feed_signature.h"
#include "platform/main_queue.h"

namespace ostrel::shell {

QString feedURLKey(const QString& app) { return app + QStringLiteral(".update.feedURL"); }

FeedUpdater::FeedUpdater(Channel channel, QString app, std::unique_ptr<platform::UpdateFramework> framework,
                         const platform::Preferences& preferences, QString downloadHost)
    : channel_(channel),
      app_(std::move(app)),
      preferences_(preferences),
      downloadHost_(std::move(downloadHost)),
      framework_(std::move(framework)) {
  // Comes after all members are initialised, so a framework that asks its delegate for the feed
  // during start() finds them ready.
  framework_->start(*this);
}

QString FeedUpdater::feedURLString() const {
  // Read afresh on each call, so a changed address needs no new updater; one of spaces alone
  // counts as unset.
  const QString own = preferences_.value(feedURLKey(app_)).toString().trimmed();
  if (!own.isEmpty()) return own;
  const std::optional<QUrl> feed = feedURL(channel_, app_, downloadHost_);
  return feed ? feed->toString(QUrl::FullyEncoded) : QString();
}

std::unique_ptr<SuiteUpdater> makeUpdater(Channel channel, const QString& app, UpdaterSetup setup) {
  const std::optional<QByteArray> key = platform::decodePublicKey(setup.publicKey);
  if (!key) return std::make_unique<NoopUpdater>();
  platform::FeedCheckerSetup checker;
  checker.identity = {setup.appName,
                      setup.shortName,
                      setup.info.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                      setup.info.value(QStringLiteral("CFBundleVersion")).toString(),
                      rawValue(channel),
                      title(channel)};
  checker.publicKey = *key;
  checker.settingsPrefix = app + QStringLiteral(".update.");
  checker.timers = std::make_shared<platform::MainQueue>();
  checker.announce = std::move(setup.announce);
  // setup.preferences is null by default and dereferenced here, so a caller with a valid key must
  // set it.
  return std::make_unique<FeedUpdater>(
      channel, app, std::make_unique<platform::FeedChecker>(std::move(checker), *setup.preferences), *setup.preferences);
}

}  // namespace ostrel::shell
