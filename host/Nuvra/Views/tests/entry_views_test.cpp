/*
 * Checks the pieces that show journal entries, from plain geometry up to whole views. The first
 * tests give chip wrapping, row height guesses and the stream's layout fixed numbers, without any
 * widget. The others use the fixture's model, clock and timers to build rows, a stream of days and
 * a single day's view. Rows report clicks on tags and history to the shared model, and the views
 * judge each entry frozen from the instant they are given.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/flow_layout.h"
#include "Nuvra/Views/frozen_day_view.h"
#include "Nuvra/Views/stream_layout.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Search/tests/link_catcher.h"
#include "Nuvra/Views/tests/views_fixture.h"

using namespace nuvra;
namespace Fairglow = ostrel::shell::Fairglow;

namespace {

using EntryViews = ViewsFixture;

}  // namespace

// Three chips 50 wide with gaps of 8 need 3 * 50 + 2 * 8 = 166. At 166 they fit exactly; at 158
// the third wraps, leaving a row of 108 and a height of 20 + 8 + 20 = 48. At 30 each chip has its
// own row, 3 * 20 + 2 * 8 = 76 high, and the width reported is held to the 30 given.
TEST(FlowGeometry, WrapsOnlyWhenAFilledRowWouldEndBeyondTheWidth) {
  const QList<QSize> three(3, QSize(50, 20));
  const struct {
    std::optional<int> width;
    QSize size;
  } cases[] = {{158, {108, 48}}, {166, {166, 20}}, {std::nullopt, {166, 20}}, {30, {30, 76}}};
  // No width means no limit and one row; it shows as -1 in a failure message.
  for (const auto& c : cases) EXPECT_EQ(FlowGeometry::sizeThatFits(three, c.width, 8), c.size) << c.width.value_or(-1);

  EXPECT_EQ(FlowGeometry::positions(three, QRect(0, 0, 158, 100), 8),
            (QList<QPoint>{{0, 0}, {58, 0}, {0, 28}}));
  EXPECT_EQ(FlowGeometry::positions(three, QRect(0, 0, 166, 100), 8),
            (QList<QPoint>{{0, 0}, {58, 0}, {116, 0}}));
  // A chip wider than the whole width stands alone at the left edge.
  EXPECT_EQ(FlowGeometry::sizeThatFits({QSize(200, 20)}, 100, 8), QSize(100, 20));
  // A chip too wide for its row must not leave an empty row above it: it starts at y = 0, and the
  // next one goes to 20 + 8 = 28.
  EXPECT_EQ(FlowGeometry::positions({QSize(200, 20), QSize(10, 10)}, QRect(0, 0, 100, 100), 8),
            (QList<QPoint>{{0, 0}, {0, 28}}));
}

// `single` already covers one body line. Each further line adds 20, a heading 25 and a row of
// chips 28, however many tags there are. The markers count as characters: "**no** heading" is 14
// long and wraps, though its visible text is just ten. A heading alone is guessed as tall as a
// heading with one line of body.
TEST(StreamGuess, CountsHeadingLinesAndChips) {
  RowMetrics m;
  m.single = 30;
  m.headingLine = 25;
  m.bodyLine = 20;
  m.chips = 28;
  m.charWidth = 10;
  m.bodyWidth = 100;  // ten characters a line
  const struct {
    const char* body;
    int height;
  } cases[] = {
      {"short", 30},
      {"exactly ten", 30 + 20},                // eleven characters wrap once
      {"one\ntwo\n\nfour", 30 + 3 * 20},     // an empty line is a line
      {"**Heading**\nbody", 30 + 25},
      {"**Heading**", 30 + 25},
      {"**no** heading", 30 + 20},             // bold, but not the whole line
      {"with #tag", 30 + 28},
      {"no # tag, no a#", 30 + 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(guessRowHeight({u"id"_qs, 0, QString::fromUtf8(c.body)}, m), c.height) << c.body;
  }
}

// Positions within a day count from the day's top, while days and bands count from the top of the
// stream. A header of 10 and a gap of 12 put the first row at 22, and 24 separate the end of one
// day from the next.
TEST(StreamLayoutTest, PlacesDaysAndFindsTheRowsOfABand) {
  RowMetrics m;
  m.header = 10;
  m.single = 30;
  m.chips = 0;
  StreamLayout layout;
  layout.setMetrics(m);
  const auto day = [](qint64 date, int count) {
    EntryDay d{date, {}};
    for (int i = 0; i < count; ++i) d.entries.append({u"%1-%2"_qs.arg(date).arg(i), date, u"x"_qs});
    return d;
  };
  // Day 2: header 0..10, rows at 22, 64, 106 (30 high, 12 apart), ends at 136; day 1 from 160.
  const QList<EntryDay> days{day(2, 3), EntryDay{3, {}}, day(1, 2)};
  layout.setDays(days);
  // The day without entries is dropped, so index 1 is the day dated 1.
  ASSERT_EQ(layout.days().size(), 2);
  EXPECT_EQ(layout.dayTop(1), 160);
  EXPECT_EQ(layout.height(), 160 + 22 + 30 + 12 + 30);
  using Span = std::tuple<qsizetype, qsizetype, qsizetype>;
  // Spans are (day, first, last) with `last` excluded: {0, 1, 2} is row 1 alone. Equal ends mean
  // that the band meets the day but none of its rows.
  const auto spans = [&](int top, int bottom) {
    QList<Span> out;
    for (const StreamLayout::Span& s : layout.spansIn(top, bottom)) out.append({s.day, s.first, s.last});
    return out;
  };
  EXPECT_EQ(spans(0, 5), (QList<Span>{{0, 0, 0}}));             // the header alone
  EXPECT_EQ(spans(60, 70), (QList<Span>{{0, 1, 2}}));
  // Row 0 ends at 52 and row 1 starts at 64, so the band falls in the gap; the empty span names
  // the row that would come next.
  EXPECT_EQ(spans(55, 63), (QList<Span>{{0, 1, 1}}));          // between two rows
  // Row 2 covers 106 to 136. The second day starts at 160, so its first row covers 182 to 212 and
  // is met as well.
  EXPECT_EQ(spans(100, 200), (QList<Span>{{0, 2, 3}, {1, 0, 1}}));
  EXPECT_EQ(spans(-500, 1000), (QList<Span>{{0, 0, 3}, {1, 0, 2}}));
  EXPECT_EQ(spans(1000, 2000), QList<Span>{});

  // A measured row moves what follows it; the same lists keep it, a changed list keeps it by id.
  EXPECT_TRUE(layout.setMeasured(0, 1, 50));
  // The row grew from 30 to 50, so row 2 moves from 106 to 126 and the next day from 160 to 180.
  EXPECT_EQ(layout.rowTop(0, 2), 22 + 30 + 12 + 50 + 12);
  EXPECT_EQ(layout.dayTop(1), 180);
  layout.setDays(days);
  EXPECT_EQ(layout.rowHeight(0, 1), 50);
  QList<EntryDay> changed = days;
  // The new entry pushes the measured one from index 1 to 2. Its height must follow its id, or the
  // new row's neighbour would take it.
  changed[0].entries.prepend({u"new"_qs, 3, u"x"_qs});
  layout.setDays(changed);
  EXPECT_EQ(layout.rowHeight(0, 2), 50);
  EXPECT_EQ(layout.rowHeight(0, 0), 30);
  // Other metrics forget what was measured.
  m.single = 40;
  layout.setMetrics(m);
  EXPECT_EQ(layout.rowHeight(0, 2), 40);
}

// Guessing from text is costly for a long journal, so setDays does it for the first kExactRows
// rows and gives the others `single`. refine() then works on towards older days until nothing is
// rough.
TEST(StreamLayoutTest, ANewJournalsOlderRowsAreGuessedFromTheirTextInLaterSteps) {
  RowMetrics m;
  m.single = 30;
  m.bodyLine = 20;
  m.chips = 0;
  StreamLayout layout;
  layout.setMetrics(m);
  // Days of 100 rows of two lines each: a row guessed from its text is 50 high, one not yet 30.
  QList<EntryDay> days;
  for (qint64 date = 10; date > 0; --date) {
    EntryDay day{date, {}};
    for (int i = 0; i < 100; ++i) day.entries.append({u"%1-%2"_qs.arg(date).arg(i), date, u"one\ntwo"_qs});
    days.append(day);
  }
  layout.setDays(days);
  // Counts the guessed days from the newest on. A day counts once its last row is 50 high, that is
  // 30 for the first line and 20 for the second.
  const auto guessedDays = [&] {
    qsizetype n = 0;
    while (n < layout.days().size() && layout.rowHeight(n, 99) == 50) ++n;
    return n;
  };
  EXPECT_EQ(guessedDays(), StreamLayout::kExactRows / 100);
  EXPECT_EQ(layout.rowHeight(9, 0), 30);
  ASSERT_TRUE(layout.rough());
  // A row drawn before its day is guessed keeps the height it was drawn at.
  layout.setMeasured(9, 1, 70);
  // 150 rows are a day and a half, yet two days are done: a step finishes the day it has begun.
  // True means that there is more to do, which is what the loop below runs on.
  EXPECT_TRUE(layout.refine(150));
  EXPECT_EQ(guessedDays(), StreamLayout::kExactRows / 100 + 2);
  while (layout.refine(150)) {
  }
  EXPECT_EQ(guessedDays(), 10);
  EXPECT_EQ(layout.rowHeight(9, 1), 70);
  // Each day takes its header, 100 rows with one gap before each, and the gap after the day. The
  // 70 measured in day 9 lies below that day's top and does not count here.
  EXPECT_EQ(layout.dayTop(9), 9 * (m.header + 100 * (50 + StreamLayout::kRowSpacing) + StreamLayout::kDaySpacing));
  // The same days again are laid out as they were; a changed newest day alone is guessed at once.
  layout.setDays(days);
  EXPECT_FALSE(layout.rough());
  days[0].entries.prepend({u"new"_qs, 11, u"x"_qs});
  // Day 0 alone differs, so the older days keep their heights and no row falls back to 30.
  layout.setDays(days);
  EXPECT_FALSE(layout.rough());
  EXPECT_EQ(layout.rowHeight(9, 99), 50);
}

// Tags are compared in lower case, so "#Native" and "#native" share one chip, and "#code" between
// backticks is no tag. Markup in an entry is escaped, since the body label shows rich text.
TEST_F(EntryViews, RowShowsHeadingBodyAndOneChipPerTag) {
  EntryRow row(app_);
  row.setEntry(entry(now(), u"**Standup**\nShipped #Native and #native, `#code`, <b>bold?</b>"_qs), false);
  // The row itself is never shown, so isVisible() would be false in any case; isVisibleTo() asks
  // whether the label would show with the row.
  EXPECT_TRUE(row.headingLabel()->isVisibleTo(&row));
  EXPECT_EQ(row.headingLabel()->text(), u"Standup"_qs);
  EXPECT_TRUE(row.bodyLabel()->text().contains(u"&lt;b&gt;bold?&lt;/b&gt;"_qs));
  EXPECT_FALSE(row.bodyLabel()->text().contains(u"Standup"_qs));
  EXPECT_TRUE(row.bodyLabel()->text().contains(u"href=\"bwtag://native\""_qs));
  ASSERT_EQ(row.chips().size(), 1);
  EXPECT_EQ(row.chips()[0]->text(), u"#native"_qs);
  EXPECT_EQ(row.chips()[0]->accessibleName(), u"Filter by tag #native"_qs);

  // Rows are used again for other entries, so setEntry has to take away the heading and chips of
  // the one before.
  row.setEntry(entry(now(), u"plain words"_qs), false);
  EXPECT_FALSE(row.headingLabel()->isVisibleTo(&row));
  EXPECT_TRUE(row.chips().isEmpty());
}

// Qt holds back layout work for hidden widgets, so chips made in that state have to be placed when
// the page shows again.
TEST_F(EntryViews, ChipsMadeWhileTheRowIsHiddenTakeTheirPlacesWhenItShowsAgain) {
  QWidget page;
  auto* row = new EntryRow(app_, &page);
  row->setEntry(entry(now(), u"a #walk by the #river"_qs), false);
  page.resize(600, 200);
  page.show();
  QCoreApplication::processEvents();

  page.hide();  // another view shows meanwhile
  row->setEntry(entry(now(), u"a #walk by the #sea"_qs), false);
  page.show();
  QCoreApplication::processEvents();
  const QList<QAbstractButton*> chips = row->chips();
  ASSERT_EQ(chips.size(), 2);
  for (QAbstractButton* chip : chips) {
    SCOPED_TRACE(chip->text().toStdString());
    EXPECT_EQ(chip->size(), chip->sizeHint());
    // A chip reaching outside its parent would be cut off, even if its own size were right.
    EXPECT_TRUE(chip->parentWidget()->rect().contains(chip->geometry()));
  }
  // QRect::right() is x + width - 1, so the 1 gives the true edge and the 8 is the gap between
  // chips.
  EXPECT_EQ(chips[1]->x(), chips[0]->geometry().right() + 1 + 8);
}

TEST_F(EntryViews, TheHeadingIsShownAsPlainText) {
  const struct {
    const char* body;
    const char* heading;
  } cases[] = {
      {"**<i>Plan</i> &amp; more**\nrest", "<i>Plan</i> &amp; more"},
      {"**<img src=\"x.png\"> seen**", "<img src=\"x.png\"> seen"},
      {"**Tea & cake**", "Tea & cake"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EntryRow row(app_);
    row.setEntry(entry(now(), QString::fromUtf8(c.body)), false);
    QLabel* heading = row.headingLabel();
    EXPECT_EQ(heading->text(), QString::fromUtf8(c.heading));
    // With QLabel's automatic format, "<i>Plan</i>" would be taken for markup and its tags would
    // vanish from the heading.
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    // What the label lays out is the text itself, character for character.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(heading)->text(QAccessible::Name), QString::fromUtf8(c.heading));
  }
}

TEST_F(EntryViews, FrozenRowChangesOnlyItsColours) {
  EntryRow row(app_);
  const JournalEntry written = entry(now() - 2 * kDay, u"**Title**\nold #tag"_qs);
  // The row is told that it is frozen and does not work it out from the entry's time.
  row.setEntry(written, true);
  const QColor frozen = Fairglow::color(Fairglow::ColorName::frozenFg);
  EXPECT_EQ(row.headingLabel()->palette().color(QPalette::WindowText), frozen);
  EXPECT_EQ(row.chips()[0]->palette().color(QPalette::ButtonText), frozen);
  // The body is rich text, so its colour stands in the markup and not in the palette, unlike the
  // heading's and the chip's.
  EXPECT_TRUE(row.bodyLabel()->text().contains(frozen.name()));
  EXPECT_EQ(row.timeLabel()->palette().color(QPalette::WindowText), Fairglow::color(Fairglow::ColorName::fgFaint));

  // Freezing does not take the history away: the action still hands the entry to the model.
  row.historyAction()->trigger();
  ASSERT_TRUE(app_.revisionHistoryEntry().has_value());
  EXPECT_EQ(*app_.revisionHistoryEntry(), written);
}

TEST_F(EntryViews, TagsInTextAndChipsToggleTheSearch) {
  EntryRow row(app_);
  row.setEntry(entry(now(), u"a #Walk"_qs), false);
  row.chips()[0]->click();
  EXPECT_EQ(app_.query(), u"#walk"_qs);
  EXPECT_TRUE(app_.searching());
  // The link in the text does the same as the chip, so following it after the chip's click takes
  // the tag out again and ends the search.
  row.openLink(u"bwtag://walk"_qs);
  EXPECT_EQ(app_.query(), QString());
  EXPECT_FALSE(app_.searching());
}

// A link that is no hashtag goes to the desktop, which opens it: a web link in the browser.
TEST_F(EntryViews, AWebLinkInTheBodyIsHandedToTheDesktop) {
  // Takes https links in place of the desktop, so that no browser opens and the test can read what
  // was asked for.
  ostrel::shell::testing::LinkCatcher desktop({"https"});
  EntryRow row(app_);
  row.setEntry(entry(now(), u"read [the docs](https://example.com/docs?a=1#b) #walk"_qs), false);
  // Links come in the order of the text, and hashtags count among them under their own scheme.
  ASSERT_EQ(row.links(), (QStringList{u"https://example.com/docs?a=1#b"_qs, u"bwtag://walk"_qs}));
  emit row.bodyLabel()->linkActivated(row.links().first());
  EXPECT_EQ(desktop.taken, QList<QUrl>{QUrl(u"https://example.com/docs?a=1#b"_qs)});
  EXPECT_FALSE(app_.searching());
}

TEST_F(EntryViews, HistoryButtonShowsOnlyWhileHovering) {
  EntryRow row(app_);
  row.setEntry(entry(now(), u"x"_qs), false);
  // Whether the button shows is read from its opacity effect: 0 away from the row and 1 over it.
  // The cast relies on the effect being of this type.
  auto* opacity = static_cast<QGraphicsOpacityEffect*>(row.historyButton()->graphicsEffect());
  EXPECT_EQ(opacity->opacity(), 0);
  EXPECT_EQ(row.historyButton()->toolTip(), u"Revision history"_qs);
  EXPECT_EQ(row.historyAction()->text(), u"Revision History…"_qs);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  // sendEvent delivers at once, so the new opacity must be set by the handler itself and not
  // reached by a later animation.
  QApplication::sendEvent(&row, &enter);
  EXPECT_EQ(opacity->opacity(), 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&row, &leave);
  EXPECT_EQ(opacity->opacity(), 0);
}

TEST_F(EntryViews, StreamJudgesEachEntryFrozenAtItsInstant) {
  // Exactly kDay old, this entry is still open at now() and frozen at now() + 1.
  const JournalEntry edge = entry(now() - kDay, u"edge"_qs);
  const JournalEntry fresh = entry(now() - kHour, u"fresh"_qs);
  EntryStream stream(app_);
  stream.setDays({EntryDay{kDec9, {fresh}}, EntryDay{kDec9 - kDay, {edge}}}, now());
  ASSERT_EQ(stream.dayViews().size(), 2);
  EXPECT_FALSE(stream.dayViews()[1]->rows()[0]->frozen());
  const qsizetype drawn = stream.rowsDrawn();

  // The lists are the same and only the instant moves on, so a redraw can come from the frozen
  // state alone.
  stream.setDays({EntryDay{kDec9, {fresh}}, EntryDay{kDec9 - kDay, {edge}}}, now() + 1);
  EXPECT_TRUE(stream.dayViews()[1]->rows()[0]->frozen());
  EXPECT_FALSE(stream.dayViews()[0]->rows()[0]->frozen());
  EXPECT_EQ(stream.rowsDrawn(), drawn + 1);  // only the row that froze
}

TEST_F(EntryViews, FrozenDayBannerComesOneMillisecondAfterTheLastEntrysDay) {
  const qint64 yesterday = kDec9 - kDay;
  // The two entries are an hour apart so that the rows and the day can differ: the older one is
  // frozen at once, while the banner waits for the latest.
  auto store = makeStore({entry(now() - kDay, u"latest"_qs), entry(now() - kDay - kHour, u"older"_qs)});
  FrozenDayView view(app_, clock());
  view.setStore(store.get(), QTimeZone::utc());
  view.setDate(yesterday + 20 * kHour);  // any instant of the day

  // The view is never shown, so isHidden() is used: it tells whether the banner itself was hidden,
  // whatever its parents do.
  EXPECT_TRUE(view.banner()->isHidden());
  ASSERT_EQ(view.entryStream()->dayViews().size(), 1);
  const QList<EntryRow*> rows = view.entryStream()->dayViews()[0]->rows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_FALSE(rows[0]->frozen());
  EXPECT_TRUE(rows[1]->frozen());

  timers_.advance(1);
  // Setting the same entries again is the change that makes the view look at the clock, now one
  // millisecond later.
  store->setEntries(store->entries());
  settle();
  EXPECT_FALSE(view.banner()->isHidden());
  EXPECT_TRUE(view.entryStream()->dayViews()[0]->rows()[0]->frozen());

  // A day without entries has nothing to freeze, so it shows no banner, however long ago it was.
  view.setDate(yesterday - kDay);
  EXPECT_TRUE(view.banner()->isHidden());
  EXPECT_TRUE(view.entryStream()->dayViews().isEmpty());
}
