/*
 * Checks with tables of cases how the build's information becomes a channel, a feed address, a
 * date and a version line. The maps and the update host are written out here, so the results do
 * not depend on the build that runs the tests. Each loop names its case in a trace, which tells
 * the failing row apart.
 */
#include "OstrelShell/Channel/bundle_info.h"
#include "OstrelShell/Channel/channel.h"

#include <gtest/gtest.h>

using namespace ostrel::shell;

TEST(Channel, OnlyTheExactTextNextResolvesToNext) {
  const struct {
    QVariant stored;  // invalid: no key
    Channel expected;
  } cases[] = {
      {QString("next"), Channel::next}, {QString("Next"), Channel::stable}, {QString("NEXT"), Channel::stable},
      {QString("stable"), Channel::stable}, {QString(""), Channel::stable}, {QString(" next"), Channel::stable},
      {42, Channel::stable}, {QVariant(), Channel::stable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toString().toStdString());
    QVariantMap info;
    // An invalid case leaves the key out altogether, so the lookup itself yields the invalid
    // variant that channelOf has to treat as stable.
    if (c.stored.isValid()) info.insert("BrackwheelChannel", c.stored);
    EXPECT_EQ(channelOf(info), c.expected);
  }
  EXPECT_EQ(resolve(std::nullopt), Channel::stable);
  EXPECT_EQ(channelFromRaw(u"next"), Channel::next);
  // Here a wrong case gives none, while channelOf turns the same text into stable.
  EXPECT_FALSE(channelFromRaw(u"Next").has_value());
  EXPECT_EQ(title(Channel::next), "Next");
  EXPECT_EQ(title(Channel::stable), "Stable");
}

TEST(Channel, FeedsDifferOnlyInTheChannel) {
  // The host is passed explicitly, which keeps the default argument, the build's own update host,
  // out of the test.
  const std::optional<QUrl> stable = feedURL(Channel::stable, "nuvra", "updates.example.org");
  const std::optional<QUrl> next = feedURL(Channel::next, "nuvra", "updates.example.org");
  // The lines below dereference both values, so the test has to stop here if either is missing.
  ASSERT_TRUE(stable && next);
  EXPECT_EQ(stable->toString(), "https://updates.example.org/stable/linux/nuvra/appcast.xml");
  EXPECT_EQ(next->toString(), "https://updates.example.org/next/linux/nuvra/appcast.xml");
}

// The empty host is turned away before any address is put together; the others fail on the parsed
// result. The slug "x?y#z" does parse, with a path ending in "x", the query "y" and the rest as
// fragment, and is refused for those two.
TEST(Channel, NoHostOrABrokenAddressGivesNoFeed) {
  const struct {
    const char* host;
    const char* slug;
  } cases[] = {
      {"", "nuvra"},                         // the build names no update host
      {"updates.example.org", "a b"},        // a space
      {"updates.example.org", "x?y#z"},      // query and fragment
      {"updates.example.org", "%zz"},        // a broken escape
      {"updates example.org", "nuvra"},      // a host that is none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " / " + c.slug);
    EXPECT_FALSE(feedURL(Channel::next, c.slug, c.host).has_value());
  }
}

// An offset of +02:00 is 7200 seconds, taken from 11:26:53 to give 09:26:53. The fraction is
// matched but not read, so .999 cannot round the minute up. An offset of +24:00 fits the pattern
// and fails the limit of 23 hours, and 00:10 at +01:00 on the first day of year 1 falls on the day
// before, outside the allowed years.
TEST(BuildInfo, BuildDatesShowInUtcToTheMinuteOrAsWritten) {
  const struct {
    QVariant raw;  // invalid: no key
    std::optional<QString> shown;
  } cases[] = {
      {QString("2026-03-14T09:26:53Z"), "2026-03-14 09:26 UTC"},
      {QString("2026-03-14T11:26:53.250+02:00"), "2026-03-14 09:26 UTC"},
      {QString("2026-03-14T09:26:59.999Z"), "2026-03-14 09:26 UTC"},  // dropped, not rounded
      {QString("2026-03-14T00:10:00-05:30"), "2026-03-14 05:40 UTC"},
      {QString("2026-03-14"), "2026-03-14"},
      {QString("2026-03-14T09:26:53"), "2026-03-14T09:26:53"},      // no zone
      {QString("2026-03-14 09:26:53Z"), "2026-03-14 09:26:53Z"},    // no "T"
      {QString("2026-02-30T09:26:53Z"), "2026-02-30T09:26:53Z"},    // no such day
      {QString("2026-03-14T09:26:53+24:00"), "2026-03-14T09:26:53+24:00"},
      {QString("0001-01-01T00:10:00+01:00"), "0001-01-01T00:10:00+01:00"},  // before year 1 in UTC
      {QString("next week"), "next week"},
      {QString(""), std::nullopt},
      {7, std::nullopt},
      {QVariant(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw.toString().toStdString());
    QVariantMap info;
    if (c.raw.isValid()) info.insert("BrackwheelBuildDate", c.raw);
    // Both sides are optionals, so a row expecting none fails if an empty text is returned
    // instead.
    EXPECT_EQ(BuildInfo::displayBuildDate(info), c.shown);
  }
}

// Plain literals become QString variants and pass the type check, while the bare 318 stays an
// integer and shows as a dash.
TEST(BuildInfo, VersionShowsADashForWhatIsMissing) {
  const struct {
    QVariantMap info;
    QString shown;
  } cases[] = {
      {{{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "318"}}, "1.2 (318)"},
      {{{"CFBundleShortVersionString", "1.2"}}, "1.2 (—)"},
      {{{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", 318}}, "1.2 (—)"},
      {{}, "— (—)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    EXPECT_EQ(BuildInfo::versionString(c.info), c.shown);
  }
}
