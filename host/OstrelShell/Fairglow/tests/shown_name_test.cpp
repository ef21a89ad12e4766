/*
 * Checks how a user's name is prepared for display: its own direction marks are stripped, it is
 * wrapped in U+2068 and U+2069 where needed, and it is shortened to a pixel width.
 */
#include "OstrelShell/Fairglow/shown_name.h"

#include <QFont>

#include <gtest/gtest.h>

using namespace ostrel::shell;

TEST(ShownName, IsolatesTheNameWithoutItsOwnMarksOfDirection) {
  const struct {
    const char* name;
    const char16_t* given;
    const char16_t* shown;
  } cases[] = {
      {"left to right", u"Trip (2024) \u2014 #1", u"Trip (2024) \u2014 #1"},
      {"right to left", u"\u05D8\u05D9\u05D5\u05DC 2", u"\u2068\u05D8\u05D9\u05D5\u05DC 2\u2069"},
      {"override", u"\u202Eevil", u"\u2068evil\u2069"},
      {"isolate left open", u"a\u2067b", u"\u2068ab\u2069"},
      {"pop in excess", u"a\u2069\u202Cb", u"\u2068ab\u2069"},
      {"empty", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isolatedName(QString::fromUtf16(c.given)), QString::fromUtf16(c.shown));
  }
}

TEST(ShownName, ALongNameIsCutToItsRoomAndAMenuShowsAnAmpersand) {
  const QFontMetrics metrics{QFont()};
  const QString longName = QStringLiteral("\u202E") + QString(10'000, QLatin1Char('w'));
  const QString shown = shownName(longName, metrics, 200);
  EXPECT_LE(metrics.horizontalAdvance(shown), 200);
  // The leading U+202E is gone, and the wrapper closes after the ellipsis, so cutting does not
  // lose the closing mark.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("\u2068www")));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026\u2069")));
  EXPECT_EQ(shownName(QStringLiteral("Trip"), metrics, 200), QStringLiteral("Trip"));
  EXPECT_EQ(menuItemName(QStringLiteral("R&D"), metrics, 200), QStringLiteral("R&&D"));
}
