// The updater that follows the update feed of the build's release channel through an update
// framework, and the updater a build gets: none without the key its feeds are signed with.
#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "OstrelShell/Channel/channel.h"
#include "OstrelShell/Updater/suite_updater.h"
#include "platform/preferences.h"
#include "platform/update_framework.h"

namespace ostrel::shell {

// The user's own feed address of the application `app`, which stands for the channel's: "nuvra.update.feedURL".
QString feedURLKey(const QString& app);

class FeedUpdater final : public SuiteUpdater, public platform::UpdaterDelegate {
 public:
  // Starts `framework` at once, as its delegate. `preferences` must outlive the updater.
  FeedUpdater(Channel channel, QString app, std::unique_ptr<platform::UpdateFramework> framework,
              const platform::Preferences& preferences,
              QString downloadHost = platform::buildAddresses().updateHost);

  // The user's address when one is set, else the channel's feed of the app; empty with neither.
  QString feedURLString() const override;

  bool supportsUpdates() const override { return true; }
  bool automaticChecksEnabled() const override { return framework_->automaticallyChecksForUpdates(); }
  void setAutomaticChecksEnabled(bool enabled) override { framework_->setAutomaticallyChecksForUpdates(enabled); }
  void checkForUpdates() override { framework_->checkForUpdates(); }

 private:
  const Channel channel_;
  const QString app_;
  const platform::Preferences& preferences_;
  const QString downloadHost_;
  std::unique_ptr<platform::UpdateFramework> framework_;
};

// What the shipped framework needs to know of the application.
struct UpdaterSetup {
  platform::Preferences* preferences = nullptr;  // must outlive the updater
  QString appName;                               // "Brackwheel Nuvra"
  QString shortName;                             // "Nuvra"
  QVariantMap info = platform::buildInfo();      // the running version and build
  QString publicKey = platform::buildAddresses().updatePublicKey;
  // Tells of a newer release an automatic check found through the app's tray; false, or none,
  // leaves it to a box beside the windows.
  std::function<bool(const QString& text, const QUrl& page)> announce = nullptr;
};

// A FeedUpdater over the shipped framework, on the main thread; a NoopUpdater when the build has
// no valid key to check its feeds with.
std::unique_ptr<SuiteUpdater> makeUpdater(Channel channel, const QString& app, UpdaterSetup setup);

}  // namespace ostrel::shell
