/*
 * Tests the shared formatters and the pattern translation behind them, mostly with tables of input
 * and expected result. Formatting depends on two settings of the whole process, the default locale
 * and the local time zone. The tests that format therefore set the locale themselves and use the
 * fixture, while those that compare only addresses or patterns do without it.
 */
#include "OstrelShell/Chrome/suite_formatters.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace ostrel::shell;

namespace {

class FormattersTest : public ::testing::Test {
 protected:
  // Runs after each test of the fixture, even after a failed expectation, so that a locale set in
  // one test does not reach the next.
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// A QDateTime made without a zone is in local time, so format() leaves its clock time as given and
// the expected times do not depend on the zone.
QDateTime local(int y, int mo, int d, int h, int mi) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

}  // namespace

TEST_F(FormattersTest, FormatsFixedPatternsInTheDefaultLocale) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  const QDateTime thursday = local(2026, 3, 5, 14, 7);
  // The German rows show that only the names follow the locale: "Donnerstag, März 5" keeps the
  // order and the comma of the pattern.
  const struct {
    const SuiteDateFormatter& formatter;
    QLocale locale;
    QDateTime at;
    const char* expected;
  } cases[] = {
      {SuiteFormatters::timeHHmm(), english, thursday, "14:07"},
      {SuiteFormatters::timeHHmm(), english, local(2026, 3, 5, 9, 5), "09:05"},
      {SuiteFormatters::timeHHmm(), english, local(2026, 3, 5, 21, 30), "21:30"},
      {SuiteFormatters::weekday(), english, thursday, "Thursday"},
      {SuiteFormatters::longDate(), english, thursday, "March 5, 2026"},
      {SuiteFormatters::dayHeader(), english, thursday, "Thursday, March 5"},
      {SuiteFormatters::shortDay(), english, thursday, "Thu, Mar 5"},
      {SuiteFormatters::shortDay(), QLocale::c(), thursday, "Thu, Mar 5"},
      {SuiteFormatters::dayHeader(), german, thursday, "Donnerstag, März 5"},
      {SuiteFormatters::timeHHmm(), german, local(2026, 3, 5, 21, 30), "21:30"},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(c.formatter.format(c.at), QString::fromUtf8(c.expected)) << c.expected;
  }
}

TEST_F(FormattersTest, FormatsInstantsInLocalTime) {
  QLocale::setDefault(QLocale::c());  // the tests run with TZ=UTC
  // 3600 seconds is an offset of one hour ahead of UTC, so 23:30 there is 22:30 in UTC.
  const QDateTime instant(QDate(2026, 3, 5), QTime(23, 30), QTimeZone(3600));
  EXPECT_EQ(SuiteFormatters::timeHHmm().format(instant), "22:30");
}

TEST(Formatters, EachFormatterIsMadeOnce) {
  // Equal addresses show that both calls return the same object and not an equal copy.
  EXPECT_EQ(&SuiteFormatters::longDate(), &SuiteFormatters::longDate());
  EXPECT_NE(&SuiteFormatters::longDate(), &SuiteFormatters::shortDay());
}

TEST(Formatters, MapsUnicodePatternsToQtFormats) {
  // The rows without a result cover each way to fail: zzzz and h have no table entry, 'open lacks
  // its closing quote, and EEEd would join two fields into dddd.
  const struct {
    const char* pattern;
    std::optional<QString> qt;
  } cases[] = {
      {"EEE", QString("ddd")},
      {"MMM d", QString("MMM d")},
      {"EEEE, MMMM d", QString("dddd, MMMM d")},
      {"'at' HH:mm", QString("'at' HH:mm")},
      {"d \u00B7 HH:mm \u2014 yyyy", QString::fromUtf8("d \u00B7 HH:mm \u2014 yyyy")},  // characters of several bytes stay whole
      {"", QString("")},
      {"zzzz", std::nullopt},
      {"h:mm a", std::nullopt},
      {"'open", std::nullopt},
      {"EEEd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SuiteFormatters::qtDatePattern(c.pattern), c.qt) << c.pattern;
}
