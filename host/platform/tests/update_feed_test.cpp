// The update feed's reader and its signature check: what is read, what is refused, and that only
// the build key's signature over the exact bytes passes.
#include <gtest/gtest.h>

#include "platform/feed_signature.h"
#include "platform/tests/test_signing_key.h"
#include "platform/update_feed.h"

using namespace ostrel::platform;

namespace {

// One feed and what reading it must give. When error is set, newest is not looked at.
struct FeedCase {
  const char* name;
  QByteArray xml;
  std::optional<FeedReadError> error;
  QString newest;  // "version/build/page" of the newest release, empty for none
};

// Puts a release into one text for comparing: version 1.10 with build 5 and no page gives
// "1.10/5/". No release gives an empty text, which is what a readable feed without releases
// expects.
QString describe(const std::optional<FeedRelease>& release) {
  if (!release) return {};
  return release->version.toString() + u'/' + QString::number(release->build) + u'/' + release->page.toString();
}

}  // namespace

TEST(UpdateFeed, ReadsTheNewestReleaseOrRefusesTheFeed) {
  // The one release here with a page and a publishing date. The others leave both out and must
  // still be read; the date is not part of the compared text.
  const QByteArray release13 = R"(<release version="1.3.0" build="130" published="2026-03-14T09:26:53Z" page="https://x.test/1.3"/>)";
  // Versions compare segment by segment as numbers: 1.10 beats 1.9.9 because 10 is more than 9,
  // although it sorts lower as text and the other build is 900. The build decides only between
  // equal versions. The 9.0 inside the unknown element would win over 1.0 if it were read. The
  // twenty-digit version does not fit in 64 bits, and one bad release makes the whole feed
  // unreadable.
  const std::vector<FeedCase> cases{
      {"one release", "<releases channel=\"stable\">" + release13 + "</releases>", {}, "1.3.0/130/https://x.test/1.3"},
      {"highest version wins over feed order",
       R"(<releases channel="stable"><release version="1.10" build="5"/><release version="1.9.9" build="900"/></releases>)",
       {}, "1.10/5/"},
      {"same version: highest build",
       R"(<releases channel="stable"><release version="2.0" build="7"/><release version="2.0" build="9"/></releases>)",
       {}, "2.0/9/"},
      {"unknown elements and what they hold are skipped",
       R"(<?xml version="1.0"?><releases channel="stable"><note><release version="9.0" build="1"/></note>)"
       R"(<release version="1.0" build="1"><extra/></release></releases><!-- end -->)",
       {}, "1.0/1/"},
      {"no releases", R"(<releases channel="stable"/>)", {}, ""},
      {"the other channel", R"(<releases channel="next"><release version="9.0" build="1"/></releases>)",
       FeedReadError::otherChannel, ""},
      {"no channel", R"(<releases><release version="9.0" build="1"/></releases>)", FeedReadError::otherChannel, ""},
      {"malformed", R"(<releases channel="stable"><release version="1.0" build="1"></releases>)",
       FeedReadError::unreadable, ""},
      {"cut short", R"(<releases channel="stable"><release version="1.0" build="1"/>)", FeedReadError::unreadable, ""},
      {"another root", R"(<feed channel="stable"/>)", FeedReadError::unreadable, ""},
      {"a second root", R"(<releases channel="stable"/><releases channel="stable"/>)", FeedReadError::unreadable, ""},
      {"empty", "", FeedReadError::unreadable, ""},
      {"version with a suffix", R"(<releases channel="stable"><release version="1.3-beta" build="1"/></releases>)",
       FeedReadError::unreadable, ""},
      {"version too long a number",
       R"(<releases channel="stable"><release version="99999999999999999999" build="1"/></releases>)",
       FeedReadError::unreadable, ""},
      {"empty version segment", R"(<releases channel="stable"><release version="1..2" build="1"/></releases>)",
       FeedReadError::unreadable, ""},
      {"no build", R"(<releases channel="stable"><release version="1.0"/></releases>)", FeedReadError::unreadable, ""},
      {"negative build", R"(<releases channel="stable"><release version="1.0" build="-1"/></releases>)",
       FeedReadError::unreadable, ""},
  };
  for (const FeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = readReleases(c.xml, u"stable");
    if (c.error) {
      // The kind of result is asserted first, as std::get throws when the variant holds the other
      // one.
      ASSERT_TRUE(std::holds_alternative<FeedReadError>(read));
      EXPECT_EQ(std::get<FeedReadError>(read), *c.error);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::vector<FeedRelease>>(read));
      EXPECT_EQ(describe(newestRelease(std::get<std::vector<FeedRelease>>(read))), c.newest);
    }
  }
}

// Each case changes one thing about a signature that matches: the signed bytes, the key, or the
// signature text. The data is compared as exact bytes, so one added space is enough to fail, while
// white space around the signature text is allowed.
TEST(FeedSignature, OnlyTheKeysSignatureOverTheExactBytesMatches) {
  const tests::TestSigningKey key;
  const tests::TestSigningKey other;
  const QByteArray feed = R"(<releases channel="stable"/>)";
  const QByteArray good = key.sign(feed);
  struct Case {
    const char* name;
    QByteArray data;
    QByteArray signature;
    bool matches;
  };
  // The short text keeps 40 base64 characters, which decode to 30 bytes where an Ed25519 signature
  // has 64. Another case has a well-formed signature by the right key, but made over the feed with
  // an "x" added.
  const std::vector<Case> cases{
      {"the key's signature", feed, good, true},
      {"white space around it", feed, " " + good + "\r\n", true},
      {"one byte more in the feed", feed + " ", good, false},
      {"another key's signature", feed, other.sign(feed), false},
      {"one bit flipped", feed, key.sign(feed + "x"), false},
      {"not base64", feed, "%%%%", false},
      {"too short", feed, good.left(40), false},
      {"empty", feed, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(signatureMatches(c.data, c.signature, key.publicKey()), c.matches);
  }
  // Feed and signature are the matching pair here, so only the key, one byte short of 32, can be
  // the reason for the refusal.
  EXPECT_FALSE(signatureMatches(feed, good, key.publicKey().left(31)));
}

TEST(FeedSignature, APublicKeyIsBase64OfThirtyTwoBytes) {
  const QByteArray raw = tests::TestSigningKey().publicKey();
  EXPECT_EQ(decodePublicKey(QString::fromLatin1(raw.toBase64())), raw);
  // Both 31 and 32 bytes make 44 base64 characters, so the length of the text cannot tell them
  // apart and the decoded size has to. The "!" case needs strict decoding: Qt's default skips
  // characters outside the alphabet and would give back the valid key.
  for (const QString& text : {QString(), QStringLiteral("abc"), QString::fromLatin1(raw.left(31).toBase64()),
                             QString::fromLatin1(raw.toBase64()) + QStringLiteral("!")}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(decodePublicKey(text));
  }
}
