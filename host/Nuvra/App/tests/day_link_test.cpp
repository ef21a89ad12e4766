/*
 * Follows a day link from the command line to the open windows. Two tables check the parsing
 * alone: readDayLink turns text into the start of a day or a refusal message, and parseLaunch
 * turns arguments into a request or a refusal. The fixture tests then hand requests to an app with
 * two windows and check the reply, the app's one view and the message box.
 */
#include "Nuvra/App/day_link.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Nuvra/App/launch_request.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Views/journal_window.h"
#include "platform/tests/qt_app.h"

using namespace nuvra;
using ostrel::platform::InstanceReply;

namespace {

// Fixed, so the expected instants do not depend on the zone of the machine running the tests.
const QTimeZone newYork("America/New_York");

// Milliseconds of the first instant of the day in New York: 2024-03-09 starts at 05:00 UTC, which
// gives 1709960400000.
qint64 startOf(QDate date) { return date.startOfDay(newYork).toMSecsSinceEpoch(); }

std::variant<qint64, QString> accepted(QDate date) { return startOf(date); }
std::variant<qint64, QString> refused(const QString& message) { return message; }

}  // namespace

TEST(DayLink, RequestTable) {
  // The prefix up to the slash after the day is 26 characters, so 2,023 x's make 2,049, one over
  // the limit; dropping the last gives the longest link still accepted.
  const QString long2049 = "bwnuvra://date/2024-03-09/" + QString(2049 - 26, 'x');
  const QString long2048 = long2049.left(2048);
  const struct {
    const char* name;
    QString link;
    std::variant<qint64, QString> expected;
  } cases[] = {
      {"a day", "bwnuvra://date/2024-03-09", accepted(QDate(2024, 3, 9))},
      {"capitals", "BWNUVRA://DATE/2024-03-09", accepted(QDate(2024, 3, 9))},
      {"more path", "bwnuvra://date/2024-03-09/x", accepted(QDate(2024, 3, 9))},
      {"2,048 characters", long2048, accepted(QDate(2024, 3, 9))},
      {"the day clocks go forward", "bwnuvra://date/2024-03-10", accepted(QDate(2024, 3, 10))},
      {"another scheme", "https://example.com/2024-03-09", refused("https://example.com/2024-03-09 is not a Nuvra link")},
      {"no scheme", "2024-03-09", refused("2024-03-09 is not a Nuvra link")},
      {"task", "bwtasks://item/t1", refused("bwtasks://item/t1 is a task link; Nuvra opens day links only")},
      {"wiki", "bwwiki://doc/d1", refused("bwwiki://doc/d1 is a wiki link; Nuvra opens day links only")},
      {"no path", "bwnuvra://date", refused("bwnuvra://date does not name a day (bwnuvra://date/YYYY-MM-DD)")},
      {"empty path", "bwnuvra://date/", refused("bwnuvra://date/ does not name a day (bwnuvra://date/YYYY-MM-DD)")},
      {"other host", "bwnuvra://day/2024-03-09",
       refused("bwnuvra://day/2024-03-09 does not name a day (bwnuvra://date/YYYY-MM-DD)")},
      {"short key", "bwnuvra://date/2024-3-9",
       refused("bwnuvra://date/2024-3-9 does not name a day (bwnuvra://date/YYYY-MM-DD)")},
      {"other digits", QString::fromUtf8("bwnuvra://date/٢٠٢٤-03-09"),
       refused(QString::fromUtf8("bwnuvra://date/٢٠٢٤-03-09 does not name a day (bwnuvra://date/YYYY-MM-DD)"))},
      {"rolls over", "bwnuvra://date/2024-02-30", refused("2024-02-30 is not a date")},
      {"month 13", "bwnuvra://date/2024-13-01", refused("2024-13-01 is not a date")},
      {"year 0", "bwnuvra://date/0000-01-01", refused("0000-01-01 is not a date")},
      {"2,049 characters", long2049,
       refused(long2049.left(119) + QString::fromUtf8("… is longer than a link may be (2,048 characters)"))},
      {"a terminal's title", "bwnuvra://date/2024-03-09\x1b]0;X\x07",
       refused("bwnuvra://date/2024-03-09\\x1B]0;X\\x07 does not name a day (bwnuvra://date/YYYY-MM-DD)")},
      {"line breaks and a delete", "x\n\r\t\x7f", refused("x\\x0A\\x0D\\x09\\x7F is not a Nuvra link")},
      {"a control of the upper half", QString::fromUtf8("x\u009b31m"), refused("x\\x9B31m is not a Nuvra link")},
      {"a right-to-left override", QString::fromUtf8("bwnuvra://date/2026-01-0\u202Eevil"),
       refused("bwnuvra://date/2026-01-0\\u202Eevil does not name a day (bwnuvra://date/YYYY-MM-DD)")},
      {"marks, embeddings, isolates and a byte-order mark", QString::fromUtf8("x\u200E\u200F\u202A\u2066\u2069\uFEFF"),
       refused("x\\u200E\\u200F\\u202A\\u2066\\u2069\\uFEFF is not a Nuvra link")},
      {"a soft hyphen and a tag beyond the first plane", QString::fromUtf8("x\u00AD\U000E0041"),
       refused("x\\xAD\\U000E0041 is not a Nuvra link")},
      {"line and paragraph separators", QString::fromUtf8("x\u2028Opened.\u2029"),
       refused("x\\u2028Opened.\\u2029 is not a Nuvra link")},
      {"invisible letters and selectors", QString::fromUtf8("x\u3164\u115F\u034F\uFE0F\U000E0100"),
       refused("x\\u3164\\u115F\\u034F\\uFE0F\\U000E0100 is not a Nuvra link")},
      {"a letter beyond the first plane stays", QString::fromUtf8("x\U0001F600"),
       refused(QString::fromUtf8("x\U0001F600 is not a Nuvra link"))},
      {"a letter beyond the first plane at the cut", QString(118, 'y') + QString::fromUtf8("\U0001F600zz"),
       refused(QString(118, 'y') + QString::fromUtf8("… is not a Nuvra link"))},
      {"controls past the quote", QString(119, 'y') + "\x1b\x1b",
       refused(QString(119, 'y') + QString::fromUtf8("… is not a Nuvra link"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Variants are equal only if they hold the same alternative, so a refusal can never pass for
    // an accepted day.
    EXPECT_EQ(readDayLink(c.link, newYork), c.expected);
  }
}

// Help and version win over a link, and help even over an unknown option. Options with a value use
// up the next argument, so in "--screenshot a.png x" only x is the link; it is passed on
// unchecked, since judging links is left to readDayLink. Two links, both quick-entry options, or
// quick entry with a link in either order are refused.
TEST(LaunchRequest, Arguments) {
  using Kind = LaunchRequest::Kind;
  const struct {
    QStringList arguments;
    std::optional<Kind> kind;  // none: refused
    const char* url;
  } cases[] = {
      {{"nuvra"}, Kind::activate, ""},
      {{"nuvra", "bwnuvra://date/2024-03-09"}, Kind::open, "bwnuvra://date/2024-03-09"},
      {{"nuvra", "--help"}, Kind::help, ""},
      {{"nuvra", "--version"}, Kind::version, ""},
      {{"nuvra", "bwnuvra://date/2024-03-09", "--version"}, Kind::version, ""},
      {{"nuvra", "-appearance.override", "dark", "--screenshot-seed"}, Kind::activate, ""},
      {{"nuvra", "--screenshot", "a.png", "x"}, Kind::open, "x"},
      {{"nuvra", "--frobnicate"}, std::nullopt, ""},
      {{"nuvra", "bwnuvra://date/2024-03-09", "bwnuvra://date/2024-03-10"}, std::nullopt, ""},
      {{"nuvra", "--quick-entry"}, Kind::quickEntry, ""},
      {{"nuvra", "--toggle-quick-entry", "--screenshot-seed"}, Kind::toggleQuickEntry, ""},
      {{"nuvra", "--quick-entry", "--toggle-quick-entry"}, std::nullopt, ""},
      {{"nuvra", "--quick-entry", "bwnuvra://date/2024-03-09"}, std::nullopt, ""},
      {{"nuvra", "bwnuvra://date/2024-03-09", "--quick-entry"}, std::nullopt, ""},
      {{"nuvra", "--frobnicate", "--help"}, Kind::help, ""},
      {{"nuvra", "-style", "fusion", "--version"}, Kind::version, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto parsed = parseLaunch(c.arguments);
    if (!c.kind) {
      EXPECT_TRUE(std::holds_alternative<QString>(parsed));
      continue;
    }
    // Stops the test here on a wrong refusal, because std::get below would throw on the other
    // alternative.
    ASSERT_TRUE(std::holds_alternative<LaunchRequest>(parsed));
    EXPECT_EQ(std::get<LaunchRequest>(parsed).kind, *c.kind);
    // Empty for every kind but open: a link given along with --version is dropped.
    EXPECT_EQ(std::get<LaunchRequest>(parsed).url, c.url);
  }
  EXPECT_EQ(std::get<QString>(parseLaunch({"nuvra", "--frobnicate"})),
            "nuvra: unknown option --frobnicate\nTry 'nuvra --help'.");
  // The escape byte from the argument is spelled out, while the message's own line break stays
  // real.
  EXPECT_EQ(std::get<QString>(parseLaunch({"nuvra", "--fr\x1b[2Job"})),
            "nuvra: unknown option --fr\\x1B[2Job\nTry 'nuvra --help'.");
  EXPECT_EQ(std::get<QString>(parseLaunch({"nuvra", QString::fromUtf8("--fr\u202Eob")})),
            "nuvra: unknown option --fr\\u202Eob\nTry 'nuvra --help'.");
}

namespace {

// Members are built in declared order and destroyed in reverse: app_ holds pointers to settings_
// and defaults_ and uses the path of dir_, so it must stay declared after them.
class Requests : public testing::Test {
 protected:
  Requests()
      : settings_(dir_.filePath("defaults.ini"), QSettings::IniFormat),
        app_(*qApp, {&settings_, &defaults_, dir_.path(), {"nuvra"}, newYork, [] { return newYork; }}) {
    first_ = app_.makeWindow(std::nullopt);
    second_ = app_.makeWindow(std::nullopt);
    first_->show();
    second_->show();  // the most recent
  }
  ~Requests() override {
    // The windows go before app_, which is destroyed only after this body has run.
    delete first_;
    delete second_;
  }

  QTemporaryDir dir_;
  QSettings settings_;
  ostrel::platform::MemoryDefaults defaults_;
  NuvraApp app_;
  JournalWindow* first_;
  JournalWindow* second_;
};

}  // namespace

TEST_F(Requests, ADayLinkMovesEveryWindowToThatDay) {
  const InstanceReply reply = app_.handleRequest({"open", "bwnuvra://date/2024-03-09", {}});
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(app_.app().view(), NuvraView::day(startOf(QDate(2024, 3, 9))));
  for (JournalWindow* window : {first_, second_}) EXPECT_EQ(window->title(), "Saturday");
  EXPECT_EQ(second_->findChild<QMessageBox*>(), nullptr);
}

TEST_F(Requests, ARefusalLeavesTheViewAndShowsWhy) {
  // A view no day link leads to, so any move by a refused link would show.
  app_.app().setView(NuvraView::activity());
  for (const char* link : {"bwnuvra://date/2024-02-30", "bwtasks://item/t1", "mailto:x@example.com"}) {
    SCOPED_TRACE(link);
    const InstanceReply reply = app_.handleRequest({"open", link, {}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(app_.app().view(), NuvraView::activity());
    // Looked for in the window shown last, the one expected to carry the message.
    auto* box = second_->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The request has returned with the box still open; a box that waited for its answer would
    // hold up the reply.
    EXPECT_FALSE(box->isModal());
    // The text quotes the link, and plain text keeps markup in it from being rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), reply.message);
    // Hidden children count too, so by the third link the two earlier messages must not have left
    // boxes behind.
    EXPECT_EQ(second_->findChildren<QMessageBox*>().size(), 1);  // one message, the latest
  }
}

TEST_F(Requests, ActivateChangesNothingButTheFront) {
  app_.app().setView(NuvraView::activity());
  EXPECT_TRUE(app_.handleRequest({"activate", {}, {}}).ok);
  EXPECT_EQ(app_.app().view(), NuvraView::activity());
  EXPECT_TRUE(second_->isVisible());
}
