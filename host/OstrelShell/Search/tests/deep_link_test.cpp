/*
 * Tests links between the apps in both directions: a search hit becomes a link, and a link is read
 * back into a destination. Hits of kind "log" are addressed by the day of their creation, "item"
 * and "page" hits by id, and an unknown kind has no link. The day conversions take their time zone
 * as an argument and opening takes its functions, so the results do not depend on the computer's
 * zone and no program is started.
 */
#include "OstrelShell/Search/deep_link.h"

#include <gtest/gtest.h>

namespace DeepLink = ostrel::shell::DeepLink;
using Destination = DeepLink::Destination;
using ostrel::binding::records::SearchHit;

namespace {

// This zone changes its clocks, which the conversions have to follow; the one below stays at
// -18000 seconds all year.
const QTimeZone newYork("America/New_York");
const QTimeZone fiveBehind(-5 * 3600);

qint64 utcMs(int y, int m, int d, int h, int min) {
  return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc()).toMSecsSinceEpoch();
}

SearchHit hit(const char* kind, const char* id, qint64 createdAtMs = 0) {
  SearchHit h;
  h.kind = kind;
  h.id = id;
  h.createdAtMs = createdAtMs;
  return h;
}

// Giving an absent link a text lets it share a column with the real ones. The full encoding keeps
// %20 in view, which the default form of toString() would print as a space.
QString text(const std::optional<QUrl>& url) { return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("none"); }

}  // namespace

TEST(DeepLink, LinksOfHits) {
  // Ids keep their case and are percent-encoded, the percent sign included, so "50%" ends as
  // 50%25. The kind has to match exactly: "task" is not "item" and gives no link.
  const struct {
    const char* name;
    SearchHit hit;
    const char* link;
  } cases[] = {
      // 23:30 on 9 March five hours behind UTC is already 10 March in UTC.
      {"log", hit("log", "e1", utcMs(2024, 3, 10, 4, 30)), "bwnuvra://date/2024-03-09"},
      {"item", hit("item", "AbC"), "bwtasks://item/AbC"},
      {"page", hit("page", "doc-7"), "bwwiki://doc/doc-7"},
      {"space", hit("item", "a b"), "bwtasks://item/a%20b"},
      {"percent", hit("page", "50%"), "bwwiki://doc/50%25"},
      {"unknown kind", hit("task", "x"), "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(DeepLink::url(c.hit, fiveBehind)), c.link);
  }
  EXPECT_EQ(text(DeepLink::wikiDoc("x y")), "bwwiki://doc/x%20y");
}

TEST(DeepLink, Parse) {
  // QUrl lowers scheme and host but not the path, so ITEM matches while AbC keeps its case. The
  // first path part is the value and later ones are ignored; if it is empty there is no
  // destination. Scheme and host have to belong together, so bwtasks with "doc" is refused, as is
  // a link without "//", which has no host.
  const struct {
    const char* link;
    std::optional<Destination> expected;
  } cases[] = {
      {"BWTASKS://ITEM/AbC", Destination{Destination::Kind::tasksItem, "AbC"}},
      {"bwnuvra://date/2024-03-09", Destination{Destination::Kind::nuvraDate, "2024-03-09"}},
      {"bwwiki://doc/d1", Destination{Destination::Kind::wikiDoc, "d1"}},
      {"bwtasks://item/a%20b", Destination{Destination::Kind::tasksItem, "a b"}},
      {"bwnuvra://date/2024-03-09/x/y", Destination{Destination::Kind::nuvraDate, "2024-03-09"}},
      {"bwnuvra://date", std::nullopt},
      {"bwnuvra://date/", std::nullopt},
      {"bwnuvra://date//", std::nullopt},
      {"bwtasks://doc/x", std::nullopt},
      {"bwnuvra:date/2024-03-09", std::nullopt},
      {"https://date/2024-03-09", std::nullopt},
      {"2024-03-09", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(DeepLink::parse(QUrl(QString::fromUtf8(c.link))), c.expected);
  }
  // What a link is built from reads back unchanged.
  EXPECT_EQ(DeepLink::parse(*DeepLink::url(hit("item", "a b/c"), fiveBehind)),
            (Destination{Destination::Kind::tasksItem, "a b"}));
  // Encoding and decoding happen once each, so a letter outside ASCII and a bare percent sign come
  // back as they were.
  EXPECT_EQ(DeepLink::parse(*DeepLink::url(hit("page", "ü 50%"), fiveBehind)),
            (Destination{Destination::Kind::wikiDoc, "ü 50%"}));
}

TEST(DeepLink, DateOfADayKey) {
  // The key is split at hyphens, parts that are not numbers are dropped, and exactly three have to
  // remain: "2024-x-05-06" passes, four numbers do not. Days and months beyond their range carry
  // over: February 2024 has 29 days, so the 30th is 1 March, and month 13 is January 2025.
  const struct {
    const char* key;
    std::optional<QDate> expected;
  } cases[] = {
      {"2024-03-09", QDate(2024, 3, 9)},
      {"2024-x-05-06", QDate(2024, 5, 6)},
      {"2024-02-30", QDate(2024, 3, 1)},  // rolls over, as a calendar does
      {"2024-13-01", QDate(2025, 1, 1)},
      {"2024-3-9", QDate(2024, 3, 9)},
      {"+2024-03-09", QDate(2024, 3, 9)},
      {"2024-05", std::nullopt},
      {"2024-05-06-07", std::nullopt},
      {"", std::nullopt},
      {"2024-03-99999999999", std::nullopt},  // past any calendar: dropped, two numbers are left
      {"0-01-01", std::nullopt},              // no year 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::optional<QDateTime> start = DeepLink::date(c.key, newYork);
    // Comparing presence first ends the test on a mismatch, so the values below are read when both
    // exist.
    ASSERT_EQ(start.has_value(), c.expected.has_value());
    if (!start) continue;
    // startOfDay() gives the first valid moment of the day, which in some zones is not midnight
    // when clocks change.
    EXPECT_EQ(*start, c.expected->startOfDay(newYork));
  }
  // The start of the day in the zone: five hours behind UTC on the day clocks go forward.
  EXPECT_EQ(DeepLink::date("2024-03-10", newYork)->toMSecsSinceEpoch(), utcMs(2024, 3, 10, 5, 0));
}

TEST(DeepLink, DayKeyTakesTheOffsetAtTheInstant) {
  // The same 04:30 UTC falls on different sides of midnight. On 11 March the offset is already -4,
  // giving 00:30 on the 11th; with -5 it would be 23:30 on the 10th. On 4 November it is -5 again,
  // giving 23:30 on the 3rd. The last case has a negative millisecond count.
  const struct {
    const char* name;
    qint64 ms;
    const char* key;
  } cases[] = {
      {"23:30 before clocks go forward", utcMs(2024, 3, 10, 4, 30), "2024-03-09"},
      {"00:30 after clocks went forward", utcMs(2024, 3, 11, 4, 30), "2024-03-11"},
      {"23:30 after clocks went back", utcMs(2024, 11, 4, 4, 30), "2024-11-03"},
      {"before 1970", utcMs(1969, 12, 31, 12, 0), "1969-12-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeepLink::dayKey(c.ms, newYork), c.key);
  }
}

TEST(DeepLink, OpenSendsDayLinksToTheAppAndOthersToTheSystem) {
  QList<QUrl> own, system;
  QStringList told;
  // Captured by reference, so the test can make the system opener fail halfway through.
  bool systemOpens = true;
  const DeepLink::Openers openers{[&](const QUrl& url) { own.append(url); },
                                  [&](const QString& message) { told.append(message); },
                                  [&](const QUrl& url) {
                                    system.append(url);
                                    return systemOpens;
                                  }};

  DeepLink::open(hit("item", "t1"), openers, fiveBehind);
  DeepLink::open(hit("log", "e1", utcMs(2024, 3, 10, 4, 30)), openers, fiveBehind);
  // This kind has no link, so neither opener is called and no message is given.
  DeepLink::open(hit("other", "x"), openers, fiveBehind);
  EXPECT_EQ(system, QList<QUrl>{QUrl("bwtasks://item/t1")});
  EXPECT_EQ(own, QList<QUrl>{QUrl("bwnuvra://date/2024-03-09")});
  EXPECT_TRUE(told.isEmpty());

  systemOpens = false;
  DeepLink::open(hit("page", "d1"), openers, fiveBehind);
  // When the system opener returns false the user is told, and the message names the scheme of the
  // link that failed.
  EXPECT_EQ(told, QStringList{"No program on this computer opens bwwiki links."});
}
