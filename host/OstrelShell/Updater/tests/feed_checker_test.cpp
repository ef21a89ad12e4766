// Update checks through the shipped framework against a server on 127.0.0.1, with a key pair made
// for the test: what the user reads for each feed, that a failure never reads "up to date", the
// automatic schedule on a fake clock, and that the installed program is never touched.
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "OstrelShell/Updater/feed_updater.h"
#include "OstrelShell/Updater/tests/update_server.h"
#include "platform/feed_checker.h"
#include "platform/manual_queue.h"
#include "platform/tests/test_signing_key.h"

using namespace ostrel::shell;
using namespace ostrel::platform;
using ostrel::platform::tests::TestSigningKey;
using ostrel::shell::tests::UpdateServer;

namespace {

// In full 09:26:53 UTC, the same instant feedOf() writes as the publication time.
constexpr qint64 kStartMs = 1'773'480'413'000;  // 2026-03-14
constexpr qint64 kDayMs = 24 * 60 * 60'000;
const UpdateIdentity kRunning{"Brackwheel Nuvra", "Nuvra", "1.2.0", "120", "stable", "Stable"};
const QString kUpToDate = "You're up to date: Brackwheel Nuvra 1.2.0 (120) is the newest release on the Stable channel.";
const QString kAvailable = "Brackwheel Nuvra 1.3.0 is available (you have 1.2.0). Install it with the package manager "
                           "you installed Nuvra with.";

// The arguments go into the XML unescaped, so a quote or an ampersand in one would make the feed
// malformed. Signatures are made over these exact bytes, so a test must serve and sign the same
// result.
QByteArray feedOf(const QByteArray& channel, const QByteArray& version, const QByteArray& build,
                  const QByteArray& page = "https://nuvra.example/releases/1.3.0") {
  return "<releases channel=\"" + channel + "\"><release version=\"" + version + "\" build=\"" + build +
         "\" published=\"2026-03-14T09:26:53Z\" page=\"" + page + "\"/></releases>";
}

// Finds a box by object name among the application's top-level windows. Hidden ones are passed
// over, so a box that was closed but still exists does not count as shown; null means that none is
// visible.
QMessageBox* shownBox(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == name && widget->isVisible()) return qobject_cast<QMessageBox*>(widget);
  }
  return nullptr;
}

bool hasPageButton(const QMessageBox& box) {
  for (QAbstractButton* button : box.buttons()) {
    if (button->text() == "Open Release Page") return true;
  }
  return false;
}

// Puts a real FeedChecker behind a FeedUpdater. Requests to the local server run in real time,
// while the schedule runs on the ManualQueue, which moves only when a test advances it. A test may
// call start() repeatedly: the server's answers, the preferences, announced_ and finished_ all
// carry over from one start to the next.
class ShippedChecker : public testing::Test {
 protected:
  // The updater goes first, then any box still on screen: boxes are top-level windows outside the
  // fixture's members, and one left behind would be found by the next test's shownBox(). Deleting
  // the null of a box that is not shown does nothing.
  void TearDown() override {
    updater_.reset();
    for (const char* name : {"bwUpdateCheck", "bwUpdateAvailable"}) delete shownBox(name);
  }

  // The updater a build with the test's key gets, reading the feed at the server's "/appcast.xml"
  // unless `address` says otherwise.
  void start(int timeoutMs = 15000, std::optional<QString> address = {}) {
    // Stored as the user's own address, which feedURLString() prefers to the channel's feed, so
    // the updater below can do without a download host.
    preferences_.setValue(feedURLKey("nuvra"), address.value_or(server_.url("/appcast.xml")));
    FeedCheckerSetup setup;
    setup.identity = kRunning;
    setup.publicKey = key_.publicKey();
    setup.settingsPrefix = "nuvra.update.";
    setup.timers = queue_;
    // The clock captures its own shared pointer, so a test that replaces queue_ before another
    // start() does not pull the queue from under the earlier checker.
    setup.now = [queue = queue_] { return queue->nowMs(); };
    setup.timeoutMs = timeoutMs;
    // Returning true reports the release as announced, which keeps the checker from showing its
    // own box. Text and page are joined by a space so that one string comparison covers both.
    setup.announce = [this](const QString& text, const QUrl& page) {
      announced_.append(text + " " + page.toString());
      return true;
    };
    auto checker = std::make_unique<FeedChecker>(std::move(setup), preferences_);
    // Connected before the updater takes ownership and starts the checker, so no finished check
    // goes uncounted.
    QObject::connect(checker.get(), &FeedChecker::checkFinished, [this] { ++finished_; });
    updater_ = std::make_unique<FeedUpdater>(Channel::stable, "nuvra", std::move(checker), preferences_, QString());
  }
  // Without a signature the ".sig" path is left alone: an answer set there earlier stays in force,
  // and with none the server replies 404.
  void serve(const QByteArray& feed, std::optional<QByteArray> signature) {
    server_.answer("/appcast.xml", {200, feed});
    if (signature) server_.answer("/appcast.xml.sig", {200, *signature});
  }
  // `count` is a total over the whole test, not a number of further checks. The limit of 20
  // seconds lies above the default request timeout of 15, so a check that times out can still
  // finish within the wait. A failed ASSERT leaves only this helper; the calling test goes on.
  void waitForChecks(int count) { ASSERT_TRUE(QTest::qWaitFor([&] { return finished_ >= count; }, 20000)); }
  // What the user reads after asking.
  QString ask() {
    // finished_ is never reset, so the wait is for one more than the present total; waiting for 1
    // would be satisfied at once by any earlier check.
    const int before = finished_;
    updater_->checkForUpdates();
    waitForChecks(before + 1);
    QMessageBox* box = shownBox("bwUpdateCheck");
    return box ? box->text() : QString("(no box)");
  }

  UpdateServer server_;
  TestSigningKey key_;
  // Must stay above preferences_, which is constructed over it and so has to be destroyed before
  // it.
  MemoryDefaults defaults_;
  Preferences preferences_{defaults_};
  std::shared_ptr<ManualQueue> queue_ = std::make_shared<ManualQueue>(kStartMs);
  std::unique_ptr<FeedUpdater> updater_;
  QStringList announced_;
  int finished_ = 0;
};

}  // namespace

TEST_F(ShippedChecker, ANewerReleaseIsAvailableWithItsPageTheSameOrOlderIsUpToDate) {
  struct Case {
    const char* name;
    QByteArray feed;
    QString text;
    bool pageButton;
  };
  // The version decides before the build number: 1.1.9 with build 999 is still older than the
  // running 1.2.0 with build 120. A page that is not https costs only the button; the release is
  // reported all the same.
  const std::vector<Case> cases{
      {"newer version", feedOf("stable", "1.3.0", "130"), kAvailable, true},
      {"newer, with a page that is not https", feedOf("stable", "1.3.0", "130", "http://nuvra.example/1.3"),
       kAvailable, false},
      {"same release", feedOf("stable", "1.2.0", "120"), kUpToDate, false},
      {"older version of a higher build", feedOf("stable", "1.1.9", "999"), kUpToDate, false},
      {"no releases yet", "<releases channel=\"stable\"/>", kUpToDate, false},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each feed is signed with the key the checker was given, so a wrong text points to how the
    // feed was read, not to its signature.
    serve(c.feed, key_.sign(c.feed));
    EXPECT_EQ(ask(), c.text);
    QMessageBox* box = shownBox("bwUpdateCheck");
    ASSERT_TRUE(box);
    EXPECT_EQ(hasPageButton(*box), c.pageButton);
  }
}

TEST_F(ShippedChecker, EveryFailureSaysWhyAndNeverUpToDate) {
  const QByteArray feed = feedOf("stable", "1.0.0", "100");  // older: a check that passed would read up to date
  // 300 × 1024 = 307,200 spaces inside an otherwise valid feed without releases. Signed correctly
  // and for the right channel, it would read "up to date" like the empty feed above if its size
  // were accepted.
  const QByteArray big = "<releases channel=\"stable\">" + QByteArray(300 * 1024, ' ') + "</releases>";
  const QByteArray malformed = "<releases channel=\"stable\"><release version=\"1.0\" build=\"1\">";
  struct Case {
    const char* name;
    UpdateServer::Answer feed;
    std::optional<UpdateServer::Answer> signature;
    QString reason;
  };
  // Apart from the flaw under test, a case is kept valid, so that the expected reason can come
  // from that flaw alone: the 404 body "gone", for example, carries a correct signature. The bad
  // signature covers the feed plus one space, a single byte more than is served. The large body
  // sent without a length shows that the limit does not depend on Content-Length.
  const std::vector<Case> cases{
      {"a bad signature", {200, feed}, UpdateServer::Answer{200, key_.sign(feed + " ")}, "the signature does not match."},
      {"another key's signature", {200, feed}, UpdateServer::Answer{200, TestSigningKey().sign(feed)},
       "the signature does not match."},
      {"a signature that is not base64", {200, feed}, UpdateServer::Answer{200, "not a signature"},
       "the signature does not match."},
      {"no signature", {200, feed}, {}, "the feed is not signed."},
      {"the other channel's feed", {200, feedOf("next", "9.0", "900")},
       UpdateServer::Answer{200, key_.sign(feedOf("next", "9.0", "900"))}, "the feed is for another channel."},
      {"malformed XML", {200, malformed}, UpdateServer::Answer{200, key_.sign(malformed)}, "the feed could not be read."},
      {"a 300 KiB body", {200, big}, UpdateServer::Answer{200, key_.sign(big)}, "the feed could not be read."},
      {"a 300 KiB body without a length", {200, big, {}, false}, UpdateServer::Answer{200, key_.sign(big)},
       "the feed could not be read."},
      {"no feed", {404, "gone"}, UpdateServer::Answer{200, key_.sign("gone")}, "the feed could not be read."},
      {"a server that never answers", {200, {}, {}, true, true}, UpdateServer::Answer{200, key_.sign(feed)},
       "the server could not be reached."},
      {"a redirect to http",
       {302, {}, "Location: " + server_.url("/elsewhere.xml").toUtf8() + "\r\n"},
       UpdateServer::Answer{200, key_.sign(feed)},
       "the update address is not an https address."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the updater with a new one, because the timeout is fixed when the checker
    // is set up.
    start(c.feed.silent ? 1000 : 15000);  // only the silent server waits for the deadline
    server_.answer("/appcast.xml", c.feed);
    server_.answer("/appcast.xml.sig", c.signature.value_or(UpdateServer::Answer{404, "none"}));
    // A good feed waits at the redirect's target, so following the redirect would show up as a
    // request there. The target is refused although the same kind of loopback http address is
    // accepted as the configured feed.
    server_.answer("/elsewhere.xml", {200, feed});
    EXPECT_EQ(ask(), "Couldn't check for updates: " + c.reason);
  }
  EXPECT_EQ(server_.requests("/elsewhere.xml"), 0);
}

TEST_F(ShippedChecker, AnAddressThatIsNotSafeIsRefusedWithoutConnecting) {
  struct Case {
    QString address;
    QString text;
  };
  const std::vector<Case> cases{
      // "localhost" would reach the server: only a literal loopback address may use http.
      {server_.url("/appcast.xml").replace("127.0.0.1", "localhost"),
       "Couldn't check for updates: the update address is not an https address."},
      {"http://192.0.2.1/appcast.xml", "Couldn't check for updates: the update address is not an https address."},
      {"file:///etc/hostname", "Couldn't check for updates: the update address is not an https address."},
      {"", "No update address is set: add one in Settings ▸ General."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    start(15000, c.address);
    // start() has just written the key, so it is removed afterwards; the check then finds no
    // stored address at all, rather than a blank one.
    if (c.address.isEmpty()) preferences_.remove(feedURLKey("nuvra"));
    EXPECT_EQ(ask(), c.text);
  }
  // The server counts a connection when it accepts it, before any request is read, so zero means
  // the address was refused before a socket was opened to it.
  EXPECT_EQ(server_.connections(), 0);
}

TEST_F(ShippedChecker, AutomaticChecksAreOffUntilTurnedOnThenAMinuteAfterStartAndDaily) {
  const QByteArray feed = feedOf("stable", "1.3.0", "130");
  serve(feed, key_.sign(feed));
  start();
  // 7 × 24 = 168 steps of one hour, a week of fake time.
  for (int hour = 0; hour < 7 * 24; ++hour) queue_->advance(60 * 60'000);
  // Advancing the queue moves no network traffic. The event loop needs some real time for an
  // unwanted request to reach the server, or the zero below would prove nothing.
  QTest::qWait(50);
  EXPECT_EQ(server_.connections(), 0) << "off by default: a week without a connection";

  // The key is the checker's settingsPrefix followed by "automatic", and it is written before the
  // new start so that the checker begins with the switch on.
  preferences_.setValue("nuvra.update.automatic", true);
  // The old queue stands a week ahead; a fresh one puts the clock back to kStartMs.
  queue_ = std::make_shared<ManualQueue>(kStartMs);  // a new start with the switch on
  start();
  EXPECT_TRUE(updater_->automaticChecksEnabled());
  // Stops one millisecond short of the first check; the single millisecond below then sets it off,
  // which pins the delay exactly.
  queue_->advance(FeedChecker::kFirstCheckDelayMs - 1);
  QTest::qWait(50);
  EXPECT_EQ(server_.requests("/appcast.xml"), 0);
  queue_->advance(1);
  waitForChecks(1);
  EXPECT_EQ(server_.requests("/appcast.xml"), 1);
  // The same boundary for the daily interval, counted from the first check: nothing at 86,399,999
  // ms, the second check at 86,400,000.
  queue_->advance(kDayMs - 1);
  QTest::qWait(50);
  EXPECT_EQ(server_.requests("/appcast.xml"), 1);
  queue_->advance(1);
  waitForChecks(2);
  EXPECT_EQ(server_.requests("/appcast.xml"), 2);
  // One newer release is announced once, and only an asked check shows its box.
  EXPECT_EQ(announced_, QStringList{kAvailable + " https://nuvra.example/releases/1.3.0"});
  EXPECT_FALSE(shownBox("bwUpdateCheck"));

  // Started again an hour later: the next check is a day after the last, not a minute after start.
  queue_ = std::make_shared<ManualQueue>(kStartMs + FeedChecker::kFirstCheckDelayMs + kDayMs + 60 * 60'000);
  start();
  // The second check ran at kStartMs + kFirstCheckDelayMs + kDayMs, and this clock starts
  // 3,600,000 ms after it. Of the day's 86,400,000 ms, 82,800,000 remain, and this stops one short
  // of them.
  queue_->advance(kDayMs - 60 * 60'000 - 1);
  QTest::qWait(50);
  EXPECT_EQ(server_.requests("/appcast.xml"), 2);
  queue_->advance(1);
  waitForChecks(3);
  EXPECT_EQ(server_.requests("/appcast.xml"), 3);
  // The third check met the same 1.3.0 again: a release already announced is not announced again
  // after a restart.
  EXPECT_EQ(announced_.size(), 1);

  // Switched off on the running updater, without a new start, so a check already scheduled for the
  // next day must not run either.
  updater_->setAutomaticChecksEnabled(false);
  for (int day = 0; day < 7; ++day) queue_->advance(kDayMs);
  QTest::qWait(50);
  EXPECT_EQ(server_.requests("/appcast.xml"), 3);
}

TEST_F(ShippedChecker, FindingANewerReleaseLeavesTheRunningProgramAsItWas) {
  const QString program = QCoreApplication::applicationFilePath();
  // Pairs the SHA-256 of the content with the modification time: the hash shows changed bytes, the
  // time also a rewrite with identical ones.
  const auto fingerprint = [&program] {
    QFile file(program);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return std::make_pair(hash.result(), QFileInfo(program).lastModified());
  };
  const auto before = fingerprint();
  const QByteArray feed = feedOf("stable", "1.3.0", "130");
  serve(feed, key_.sign(feed));
  start();
  EXPECT_EQ(ask(), kAvailable);
  EXPECT_EQ(fingerprint(), before);
}
