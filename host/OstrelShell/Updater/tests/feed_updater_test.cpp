// The updater's face: the feed address it answers, the no-op updater, the Help command and the
// settings rows, over a fake update framework.
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "OstrelShell/Updater/check_for_updates_command.h"
#include "OstrelShell/Updater/feed_updater.h"
#include "OstrelShell/Updater/update_settings_rows.h"

using namespace ostrel::shell;
using ostrel::platform::MemoryDefaults;
using ostrel::platform::Preferences;

namespace {

// Stands in for the shipped framework without network or timers. It only records what reaches it,
// in public fields that the tests read directly, and keeps the delegate pointer so that a test can
// compare it with the updater.
class FakeFramework final : public ostrel::platform::UpdateFramework {
 public:
  void start(ostrel::platform::UpdaterDelegate& delegate) override {
    delegate_ = &delegate;
    ++starts_;
  }
  bool automaticallyChecksForUpdates() const override { return automatic_; }
  void setAutomaticallyChecksForUpdates(bool enabled) override { automatic_ = enabled; }
  void checkForUpdates() override { ++checks_; }

  ostrel::platform::UpdaterDelegate* delegate_ = nullptr;
  int starts_ = 0;
  int checks_ = 0;
  bool automatic_ = false;
};

class UpdaterFace : public testing::Test {
 protected:
  // The raw pointer is taken before the fake moves into the updater, which owns it from then on.
  // Each call replaces updater_ and so destroys the previous updater with its fake: references
  // returned earlier dangle, and fake_ points to the newest one.
  FeedUpdater& feedUpdater(Channel channel, const QString& host = QStringLiteral("updates.brackwheel.test")) {
    auto fake = std::make_unique<FakeFramework>();
    fake_ = fake.get();
    updater_ = std::make_unique<FeedUpdater>(channel, QStringLiteral("nuvra"), std::move(fake), preferences_, host);
    return *updater_;
  }

  MemoryDefaults defaults_;
  Preferences preferences_{defaults_};
  FakeFramework* fake_ = nullptr;
  std::unique_ptr<FeedUpdater> updater_;
};

QStringList titles(const QMenu& menu) {
  QStringList result;
  for (const QAction* action : menu.actions()) result.append(action->text());
  return result;
}

}  // namespace

TEST_F(UpdaterFace, TheFeedIsTheUsersAddressElseTheChannelsElseNone) {
  // `next` is valid only until feedUpdater() is called again below, so everything asked of it
  // comes first.
  FeedUpdater& next = feedUpdater(Channel::next);
  EXPECT_EQ(fake_->starts_, 1);
  EXPECT_EQ(fake_->delegate_, &next);
  EXPECT_EQ(next.feedURLString(), "https://updates.brackwheel.test/next/linux/nuvra/appcast.xml");
  EXPECT_EQ(feedUpdater(Channel::stable).feedURLString(),
            "https://updates.brackwheel.test/stable/linux/nuvra/appcast.xml");
  EXPECT_EQ(feedUpdater(Channel::stable, QString()).feedURLString(), QString());

  // The stored address wins on any channel and needs no download host, as feedURLString() returns
  // it before it looks at the channel's feed.
  preferences_.setValue("nuvra.update.feedURL", "https://mirror.example/nuvra.xml");
  EXPECT_EQ(feedUpdater(Channel::next).feedURLString(), "https://mirror.example/nuvra.xml");
  EXPECT_EQ(feedUpdater(Channel::next, QString()).feedURLString(), "https://mirror.example/nuvra.xml");
}

// The updater keeps no copy of the switch: what is written lands in the framework, and reading it
// asks the framework again.
TEST_F(UpdaterFace, FeedUpdaterHandsItsSwitchAndChecksToTheFramework) {
  FeedUpdater& updater = feedUpdater(Channel::stable);
  EXPECT_TRUE(updater.supportsUpdates());
  EXPECT_FALSE(updater.automaticChecksEnabled());
  updater.setAutomaticChecksEnabled(true);
  EXPECT_TRUE(fake_->automatic_);
  EXPECT_TRUE(updater.automaticChecksEnabled());
  updater.checkForUpdates();
  EXPECT_EQ(fake_->checks_, 1);
}

TEST(NoopUpdater, OffersNothingAndReadsFalseAfterTrueWasWritten) {
  NoopUpdater updater;
  EXPECT_FALSE(updater.supportsUpdates());
  updater.setAutomaticChecksEnabled(true);
  EXPECT_FALSE(updater.automaticChecksEnabled());
  updater.checkForUpdates();
}

TEST_F(UpdaterFace, HelpGetsCheckForUpdatesAfterAboutOnlyFromAFeedUpdater) {
  NoopUpdater noop;
  QMenu withNoop;
  withNoop.addAction("About Brackwheel Nuvra");
  addCheckForUpdatesCommand(withNoop, noop);
  EXPECT_EQ(titles(withNoop), QStringList{"About Brackwheel Nuvra"});

  QMenu withFeed;
  withFeed.addAction("About Brackwheel Nuvra");
  addCheckForUpdatesCommand(withFeed, feedUpdater(Channel::stable));
  EXPECT_EQ(titles(withFeed), (QStringList{"About Brackwheel Nuvra", "Check for Updates…"}));
  EXPECT_TRUE(withFeed.actions().last()->shortcut().isEmpty());
  // trigger() runs the connected lambda directly, so the check is already counted on the next
  // line. fake_ belongs to the updater made for this menu.
  withFeed.actions().last()->trigger();
  EXPECT_EQ(fake_->checks_, 1);
}

TEST_F(UpdaterFace, SettingsRowsStoreOnlySafeAddressesAndSwitchAutomaticChecks) {
  QWidget page;
  auto* form = new QFormLayout(&page);
  NoopUpdater noop;
  addUpdateSettingsRows(*form, noop, preferences_, "nuvra");
  EXPECT_EQ(form->rowCount(), 0);

  addUpdateSettingsRows(*form, feedUpdater(Channel::stable), preferences_, "nuvra");
  auto* address = page.findChild<QLineEdit*>("bwUpdateAddress");
  auto* problem = page.findChild<QLabel*>("bwUpdateAddressProblem");
  auto* automatic = page.findChild<QCheckBox*>("bwUpdateAutomatic");
  // The widgets are found by object name; a renamed one gives null, and the test stops here
  // instead of dereferencing it.
  ASSERT_TRUE(address && problem && automatic);
  EXPECT_EQ(automatic->text(), "Check for updates automatically");
  page.show();

  struct Case {
    const char* typed;
    QVariant stored;  // what the setting holds afterwards
    bool refused;
  };
  const std::vector<Case> cases{
      {"https://mirror.example/nuvra.xml", "https://mirror.example/nuvra.xml", false},
      {"http://example.com/appcast.xml", "https://mirror.example/nuvra.xml", true},
      {"http://localhost:8080/appcast.xml", "https://mirror.example/nuvra.xml", true},
      {"ftp://127.0.0.1/appcast.xml", "https://mirror.example/nuvra.xml", true},
      {"https://", "https://mirror.example/nuvra.xml", true},
      {" http://127.0.0.1:8080/appcast.xml ", "http://127.0.0.1:8080/appcast.xml", false},
      {"http://[::1]:8080/appcast.xml", "http://[::1]:8080/appcast.xml", false},
      {"", QVariant(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    address->setText(c.typed);
    // setText() does not emit editingFinished, which normally follows Return or a loss of focus,
    // so the test emits it itself.
    emit address->editingFinished();
    EXPECT_EQ(preferences_.value("nuvra.update.feedURL"), c.stored);
    EXPECT_EQ(form->isRowVisible(problem), c.refused);
  }

  // The box starts unchecked, as the fake's switch is off, so the first click turns automatic
  // checks on and the second turns them off.
  automatic->click();
  EXPECT_TRUE(fake_->automatic_);
  automatic->click();
  EXPECT_FALSE(fake_->automatic_);
}
