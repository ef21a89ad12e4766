/*
 * Drives the journal's views as real Qt widgets and checks what they show: the stream of days and
 * entry rows, the search results that take its place, and the window that switches between today
 * and a single day. The tests change a store and the fixture's shared `app_`, then read the
 * widgets that follow from it. Rows are made over turns of the event loop, so a test waits with
 * `builtOver` or `qWaitFor` before it relies on rows or geometry. Searches go either to an
 * `EntrySearch` directly or through a worker over a facade that can be held or made to fail.
 * Stores, searches and workers are handed over as raw pointers, so they are declared before the
 * view that uses them and outlive it.
 */
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/frozen_day_view.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/search_results.h"
#include "Nuvra/Views/stream_layout.h"
#include "Nuvra/Views/today_stream.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Search/search_worker.h"
#include "OstrelShell/Search/snippet_text.h"
#include "Nuvra/Views/tests/views_fixture.h"

using namespace nuvra;

namespace {

// A backed search that answers with fixed hits and counts the searches.
class CountingSearch final : public EntrySearch {
 public:
  bool isBacked() const override { return true; }
  // The count goes up before the failure is looked at, so failed searches count too. A set
  // `failure` wins over `hits`.
  EntryHits documents(const QString& query, const QString&, quint32) const override {
    ++calls;
    lastQuery = query;
    if (failure) return ostrel::err(*failure);
    return hits;
  }
  QList<SearchHit> hits;
  std::optional<QString> failure;
  // Mutable because `documents` is const and still has to record each call.
  mutable int calls = 0;
  mutable QString lastQuery;
};

using TodayViews = ViewsFixture;

// Finds one entry named after the query, made at `kDec9`; "slow" holds until released.
struct HeldJournalSearch : ostrel::binding::records::SearchFacadeProtocol {
  using Hit = ostrel::binding::records::SearchHit;
  // Atomic because the search runs on the worker's thread while the test reads and sets the flags
  // from its own.
  mutable std::atomic<bool> started{false};
  std::atomic<bool> released{false};
  std::atomic<bool> fail{false};
  std::vector<Hit> searchDocuments(std::string_view q, std::string_view, int32_t, uint32_t, uint32_t) const override {
    if (fail) throw ostrel::binding::records::SearchError::backend("database disk image is malformed");
    // `started` is raised before the loop, so a test that sees it knows the worker is inside this
    // search and not just about to begin it. Whoever asks for "slow" must set `released`, or the
    // worker's thread never leaves the loop.
    if (q == "slow") {
      started = true;
      while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The query becomes the hit's id, so `shownIds` tells which query the rows on show answer.
    return {Hit{std::string(q), std::nullopt, std::string(q), kDec9, kDec9, 0, "log"}};
  }
  std::vector<Hit> searchAll(std::string_view, int32_t, uint32_t) const override { return {}; }
  std::vector<Hit> searchItems(std::string_view, int32_t, uint32_t, uint32_t) const override { return {}; }
  std::vector<std::string> suggestTags(std::string_view, std::string_view, uint32_t) const override { return {}; }
};

// A search worker over `facade`, or unbacked without one.
std::unique_ptr<ostrel::shell::SearchWorker> workerOver(std::shared_ptr<HeldJournalSearch> facade) {
  // The worker gets a function that makes its search, not a finished one. The shared pointer is
  // captured by value, so the facade lives as long as that function does, whatever the test drops.
  return std::make_unique<ostrel::shell::SearchWorker>([facade] {
    return std::make_unique<ostrel::shell::WorkspaceSearch>(facade, [] { return 0; });
  });
}

// Ids come in row order, so comparing with a one-item list checks the number of rows as well as
// the hit.
QStringList shownIds(const SearchResults& results) {
  QStringList ids;
  for (const SearchHitRow* row : results.rows()) ids << row->hit().id;
  return ids;
}

// Waits for the worker to take `runs` requests without turning the event loop.
bool runsWithoutATurn(const ostrel::shell::SearchWorker& worker, int runs) {
  // Sleeps between looks instead of using `qWaitFor`, which would turn the event loop and let
  // timers fire. The ten seconds only bound a run that never comes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (worker.runCount() < runs && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Equality, not "at least": one run too many fails as well as one too few.
  return worker.runCount() == runs;
}

// Entries spread over `days` days before `nowMs`, `perDay` a day, newest first.
QList<JournalEntry> journal(qint64 nowMs, int days, int perDay) {
  QList<JournalEntry> entries;
  for (int d = 0; d < days; ++d) {
    // Entries of a day lie a minute apart, counted back from `nowMs` and not from midnight. With 5
    // days of 3, that is 15 entries, the last one four days and two minutes before `nowMs`. Each
    // day's entries share a date only if `nowMs` is more than `perDay` - 1 minutes past midnight.
    for (int i = 0; i < perDay; ++i) entries.append(entry(nowMs - d * kDay - i * 60'000, u"entry #tag"_qs));
  }
  return entries;
}

// Whether the stream made every row asked for, the turns of the event loop that took over.
bool builtOver(const EntryStream& stream) {
  // `qWaitFor` turns the event loop while it checks, which is what lets the rows get made. It
  // gives up after its timeout and returns false, so callers assert the result.
  const bool built = QTest::qWaitFor([&] { return !stream.building(); });
  QCoreApplication::processEvents();  // the last turn ends
  return built;
}

// Gathers only the rows that exist at the moment, day by day from the top, which can be far fewer
// than the store's entries. The pointers are good only until the stream lets a row go.
QList<EntryRow*> allRows(const EntryStream& stream) {
  QList<EntryRow*> rows;
  for (EntryDayView* day : stream.dayViews()) rows += day->rows();
  return rows;
}

}  // namespace

TEST_F(TodayViews, ASaveRedrawsOnlyTheNewRow) {
  auto store = makeStore(journal(now() - kHour, 5, 3));
  // The journal starts an hour back so that the entry saved later at `now()` is the newest, yet
  // falls on a day that already has its widget.
  TodayStream today(app_, clock());
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  EntryStream& stream = *today.entryStream();
  ASSERT_TRUE(builtOver(stream));
  const QList<EntryDayView*> daysBefore = stream.dayViews();
  const QList<EntryRow*> rowsBefore = allRows(stream);
  // `rowsDrawn` is a running total, so the test looks at differences: none after typing a draft,
  // exactly one after the save.
  const qsizetype drawnBefore = stream.rowsDrawn();
  ASSERT_EQ(daysBefore.size(), 5);

  app_.setDraft(u"typing does not redraw"_qs);
  EXPECT_EQ(stream.rowsDrawn(), drawnBefore);
  ASSERT_TRUE(store->save(u"new one"_qs, now()));

  ASSERT_TRUE(builtOver(stream));
  EXPECT_EQ(stream.rowsDrawn(), drawnBefore + 1);
  EXPECT_EQ(stream.dayViews(), daysBefore);  // the same day widgets, today's among them
  const QList<EntryRow*> rowsAfter = allRows(stream);
  ASSERT_EQ(rowsAfter.size(), rowsBefore.size() + 1);
  EXPECT_EQ(rowsAfter[0]->entry().body, u"new one"_qs);
  // Compares pointers, not text: the old rows must be the very same widgets, each one place
  // further down.
  EXPECT_EQ(rowsAfter.mid(1), rowsBefore);
}

// The rows made stand where the stream's layout puts their entries, in the order of `entries`,
// and every entry whose place meets the part in view has its row.
void expectRowsInPlace(const TodayStream& today, const EntryStream& stream, const QList<JournalEntry>& entries) {
  QStringList made;
  for (const EntryRow* row : allRows(stream)) {
    // Both rectangles are in the stream's coordinates: one is where the widget really is, the
    // other where the layout says its entry belongs.
    EXPECT_EQ(QRect(row->mapTo(&stream, QPoint()), row->size()), stream.rowRect(row->entry().id))
        << row->entry().body.toStdString();
    made.append(row->entry().id);
  }
  // The viewport's top left is mapped into the stream, so this rectangle moves down the stream as
  // the page scrolls.
  const QRect view(stream.mapFrom(today.viewport(), QPoint()), today.viewport()->size());
  QStringList inView;
  QStringList madeInOrder;
  for (const JournalEntry& entry : entries) {
    // The layout is asked about every entry, with or without a row, which is how an entry in view
    // that lacks its row is found.
    if (stream.rowRect(entry.id).intersects(view)) inView.append(entry.id);
    if (made.contains(entry.id)) madeInOrder.append(entry.id);
  }
  // With nothing in view the loop below would check nothing and pass.
  EXPECT_FALSE(inView.isEmpty());
  for (const QString& id : inView) EXPECT_TRUE(made.contains(id)) << "no row in view for " << id.toStdString();
  // `madeInOrder` follows `entries`, so this fails on rows out of order, on a second row for one
  // entry and on a row whose entry is gone.
  EXPECT_EQ(made, madeInOrder);
}

TEST_F(TodayViews, ADayOfThousandsGetsRowsOnlyForWhatIsInViewAndNear) {
  constexpr int kEntries = 3000;
  QList<JournalEntry> day;
  // 3000 entries a second apart span just under 50 minutes, so they all fall on one day and the
  // limit on rows has to work within a day, not only between days.
  for (int i = 0; i < kEntries; ++i) day.append(entry(now() - kDay - i * 1000, u"entry %1"_qs.arg(i)));
  auto store = makeStore(day);
  TodayStream today(app_, clock());
  today.resize(800, 600);
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  EntryStream& stream = *today.entryStream();
  // Checked before the event loop has turned again, so no more than one batch of rows may exist by
  // now.
  EXPECT_LE(allRows(stream).size(), EntryStream::kRowsPerTurn);  // a few a turn
  today.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&today));
  ASSERT_TRUE(builtOver(stream));
  // A screen and some either side, the newest first.
  const QList<EntryRow*> first = allRows(stream);
  ASSERT_GT(first.size(), 5);
  EXPECT_LT(first.size(), 100);
  for (qsizetype i = 0; i < first.size(); ++i) EXPECT_EQ(first[i]->entry().body, u"entry %1"_qs.arg(i));
  expectRowsInPlace(today, stream, store->entries());
  // The whole day is there to scroll through.
  EXPECT_GT(stream.height(), kEntries * 20);

  QScrollBar* bar = today.verticalScrollBar();
  // Until the layout reaches the scroll bar its maximum is 0, and all the positions below would be
  // the top.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }));  // laid out
  // Down to the middle, on to the end, then back up to a quarter, so rows are made and let go in
  // both directions.
  for (const double at : {0.5, 1.0, 0.25}) {
    SCOPED_TRACE(at);
    bar->setValue(static_cast<int>(bar->maximum() * at));
    ASSERT_TRUE(builtOver(stream));
    const QList<EntryRow*> rows = allRows(stream);
    EXPECT_LT(rows.size(), 100);
    expectRowsInPlace(today, stream, store->entries());
  }
  // The rows of the top were let go.
  QCoreApplication::processEvents();
  // Counts the child widgets still alive under the view, not the stream's own list, so rows
  // dropped from the list but kept around would show up here.
  EXPECT_LT(today.findChildren<EntryRow*>().size(), 100);
}

TEST_F(TodayViews, AnEditedRowRedrawsInPlaceAndTheRowsBelowMakeRoom) {
  auto store = makeStore(journal(now() - kHour, 3, 3));
  TodayStream today(app_, clock());
  today.resize(800, 600);
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  today.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&today));
  EntryStream& stream = *today.entryStream();
  ASSERT_TRUE(builtOver(stream));
  EntryRow* edited = allRows(stream)[1];
  const int before = edited->height();

  QList<JournalEntry> entries = store->entries();
  // The copy keeps its id and gains three lines, so the stream sees an edit of a known entry, not
  // a new one.
  entries[1].body += u"\nand\nthree\nlines more"_qs;
  store->setEntries(entries);
  settle();
  ASSERT_TRUE(builtOver(stream));
  ASSERT_EQ(allRows(stream)[1], edited);  // the same row, redrawn
  EXPECT_TRUE(edited->bodyLabel()->text().contains(u"lines more"_qs));
  // Three more lines must add over 40 pixels. The check of places that follows then shows that the
  // rows below moved down by as much.
  EXPECT_GT(edited->height(), before + 40);
  expectRowsInPlace(today, stream, store->entries());
}

TEST_F(TodayViews, ASaveWhileTheReaderIsDownTheStreamLeavesWhatTheyReadInPlace) {
  auto store = makeStore(journal(now() - kHour, 60, 4));
  TodayStream today(app_, clock());
  today.resize(800, 600);
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  today.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&today));
  EntryStream& stream = *today.entryStream();
  QScrollBar* bar = today.verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }));  // laid out
  bar->setValue(bar->maximum() / 2);
  ASSERT_TRUE(builtOver(stream));
  // The first row in view, and where the reader sees it.
  const auto firstInView = [&]() -> std::pair<QString, int> {
    // Rows come from the top down, so the first one at or below the viewport's edge is taken. A
    // row cut by that edge has a negative top and is passed over.
    for (EntryRow* row : allRows(stream)) {
      const int top = row->mapTo(today.viewport(), QPoint()).y();
      if (top >= 0) return {row->entry().id, top};
    }
    return {};
  };
  const auto [id, top] = firstInView();
  ASSERT_FALSE(id.isEmpty());

  ASSERT_TRUE(store->save(u"a new entry\nof\nfour lines"_qs, now()));
  ASSERT_TRUE(builtOver(stream));
  // The new entry goes in above, so the same id at the same pixel means the scroll position took
  // up all the height it added.
  EXPECT_EQ(firstInView(), std::make_pair(id, top));
  expectRowsInPlace(today, stream, store->entries());

  bar->setValue(0);  // the new entry is on top
  ASSERT_TRUE(builtOver(stream));
  EXPECT_EQ(allRows(stream).constFirst()->entry().body, u"a new entry\nof\nfour lines"_qs);
}

TEST_F(TodayViews, EmptyJournalAndEmptyTodayDrawNoDay) {
  auto store = makeStore({entry(now() - kDay - kHour, u"yesterday"_qs)});
  TodayStream today(app_, clock());
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  // Today has no entries and so gets no header; the one day drawn is that of the entry 25 hours
  // back.
  ASSERT_EQ(today.entryStream()->dayViews().size(), 1);
  EXPECT_EQ(today.entryStream()->dayViews()[0]->header()->text(), u"MONDAY, DECEMBER 8"_qs);

  store->setEntries({});
  settle();
  EXPECT_TRUE(today.entryStream()->dayViews().isEmpty());
}

TEST_F(TodayViews, SearchRunsWhenTheQueryChangesNotOnEveryRedraw) {
  auto store = makeStore({entry(now(), u"walk"_qs)});
  CountingSearch search;
  TodayStream today(app_, clock());
  today.setStore(store.get(), &search, QTimeZone::utc());

  // A query of blanks counts as no query, even with searching switched on: no results page and no
  // call.
  app_.setQuery(u"  \t"_qs);
  app_.setSearching(true);
  EXPECT_FALSE(today.showsResults());
  EXPECT_EQ(search.calls, 0);

  // The query is trimmed before it is searched, as `lastQuery` shows.
  app_.setQuery(u"walk "_qs);
  EXPECT_TRUE(today.showsResults());
  EXPECT_EQ(search.calls, 1);
  EXPECT_EQ(search.lastQuery, u"walk"_qs);
  // None of these three changes the query, so the count must stay at 1.
  app_.setDraft(u"x"_qs);
  app_.setQuery(u"walk "_qs);
  app_.setView(NuvraView::today());
  EXPECT_EQ(search.calls, 1);

  app_.setQuery(u"walks"_qs);
  EXPECT_EQ(search.calls, 2);
  // A save searches again with the same query, since the hits may no longer match the entries.
  ASSERT_TRUE(store->save(u"another walk"_qs, now()));
  EXPECT_EQ(search.calls, 3);
  // The window is never shown here, so `isVisibleTo` asks whether the label would be visible if
  // its parent were.
  EXPECT_TRUE(today.searchResults()->emptyLabel()->isVisibleTo(today.searchResults()));
}

TEST_F(TodayViews, ResultsShowStampAndMarkedSnippetWithUserMarkupLiteral) {
  EXPECT_EQ(searchStamp(kDec9 + 14 * kHour + 5 * 60'000), QString::fromUtf8("Tue 9 Dec · 14:05"));

  SearchResults results;
  // Only the paired mark around "walk" counts as a match. The image tag, the stray closing mark
  // and the bold tag are the user's own text and must come out escaped.
  results.setHits({SearchHit{u"a"_qs, std::nullopt, u"<img src=x> <mark>walk</mark> </mark> <b>"_qs, kDec9, kDec9, 0,
                             u"log"_qs}});
  ASSERT_EQ(results.rows().size(), 1);
  EXPECT_FALSE(results.emptyLabel()->isVisibleTo(&results));
  const QString shown = results.rows()[0]->snippet()->text();
  EXPECT_TRUE(shown.contains(u"&lt;img src=x&gt;"_qs)) << shown.toStdString();
  EXPECT_TRUE(shown.contains(u"&lt;/mark&gt; &lt;b&gt;"_qs)) << shown.toStdString();
  EXPECT_FALSE(shown.contains(u"<mark>"_qs));
  EXPECT_FALSE(shown.contains(u"<img"_qs));
  // The stamp is drawn faint, not in the colour of a button's text.
  const QLabel* stamp = results.rows()[0]->stamp();
  EXPECT_EQ(stamp->palette().color(stamp->foregroundRole()),
            ostrel::shell::Fairglow::color(ostrel::shell::Fairglow::ColorName::fgFaint));
}

TEST_F(TodayViews, NewHitsReuseTheRowsAlreadyMade) {
  auto hit = [](const QString& id, const QString& snippet, qint64 at) {
    return SearchHit{id, std::nullopt, snippet, at, at, 0, u"log"_qs};
  };
  SearchResults results;
  results.setHits({hit(u"a"_qs, u"one"_qs, kDec9), hit(u"b"_qs, u"two"_qs, kDec9), hit(u"c"_qs, u"three"_qs, kDec9)});
  const QList<SearchHitRow*> made = results.rows();
  ASSERT_EQ(made.size(), 3);

  results.setHits({hit(u"d"_qs, u"four"_qs, kDec9 + kHour)});
  // One hit after three takes over the first row made; its snippet, stamp and hit must all be
  // replaced.
  ASSERT_EQ(results.rows(), made.first(1));
  EXPECT_EQ(results.rows()[0]->snippet()->text(), u"four"_qs);
  EXPECT_EQ(results.rows()[0]->stamp()->text(), searchStamp(kDec9 + kHour));
  // Spare rows are hidden, not deleted, so a longer list can use them again.
  EXPECT_FALSE(made[1]->isVisibleTo(&results));
  QList<SearchHit> chosen;
  QObject::connect(&results, &SearchResults::selected, [&](const SearchHit& h) { chosen.append(h); });
  // The row was made for "a" but now shows "d", so a click must report the hit it has now.
  emit made[0]->clicked();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0].id, u"d"_qs);

  results.setHits({});
  EXPECT_TRUE(results.rows().isEmpty());
  EXPECT_TRUE(results.emptyLabel()->isVisibleTo(&results));
  results.setHits({hit(u"a"_qs, u"1"_qs, kDec9), hit(u"b"_qs, u"2"_qs, kDec9), hit(u"c"_qs, u"3"_qs, kDec9),
                   hit(u"e"_qs, u"4"_qs, kDec9)});
  ASSERT_EQ(results.rows().size(), 4);
  // With four hits the three old rows come back in their old order and only the fourth is new.
  EXPECT_EQ(results.rows().first(3), made);
  EXPECT_TRUE(made[2]->isVisibleTo(&results));
}

// A long first list gets its rows over a few turns of the event loop; a list that changes
// meanwhile gets rows for its own hits only, in order.
TEST_F(TodayViews, ALongListGetsItsRowsOverAFewTurns) {
  // The prefix makes the ids of one list differ from those of another, so a row left from an
  // earlier list is recognised by its id.
  auto hits = [](int count, const QString& prefix) {
    QList<SearchHit> list;
    for (int i = 0; i < count; ++i) {
      const QString id = prefix + QString::number(i);
      list.append(SearchHit{id, std::nullopt, id, kDec9 + i, kDec9 + i, 0, u"log"_qs});
    }
    return list;
  };
  SearchResults results;
  results.setHits(hits(50, u"a"_qs));
  const qsizetype first = results.rows().size();
  EXPECT_GE(first, 6);  // the first screen
  EXPECT_LT(first, 50);
  // No turn of the event loop comes between the two calls, so the first list is still unfinished
  // when the second replaces it.
  results.setHits(hits(20, u"b"_qs));  // before the rest is made
  ASSERT_TRUE(QTest::qWaitFor([&] { return results.rows().size() == 20; }));
  QCoreApplication::processEvents();
  // Counts child widgets after one more turn, so rows still being made for the 50 older hits would
  // push this past 20.
  EXPECT_EQ(results.findChildren<SearchHitRow*>().size(), 20);
  for (qsizetype i = 0; i < 20; ++i) EXPECT_EQ(results.rows()[i]->hit().id, u"b"_qs + QString::number(i));

  results.setHits(hits(50, u"c"_qs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return results.rows().size() == 50; }));
  for (qsizetype i = 0; i < 50; ++i) EXPECT_EQ(results.rows()[i]->snippet()->snippet(), u"c"_qs + QString::number(i));
}

TEST_F(TodayViews, ClickingAHitOpensItsDay) {
  auto store = makeStore({});
  CountingSearch search;
  // Two in the afternoon three days earlier, so the day opened must come from the hit's time and
  // not from the clock.
  const qint64 created = kDec9 - 3 * kDay + 14 * kHour;
  search.hits = {SearchHit{u"h"_qs, std::nullopt, u"x"_qs, created, created, 0, u"log"_qs}};
  TodayStream today(app_, clock());
  today.setStore(store.get(), &search, QTimeZone::utc());
  today.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&today));
  app_.setQuery(u"x"_qs);
  app_.setSearching(true);
  ASSERT_EQ(today.searchResults()->rows().size(), 1);

  // One click does four things checked below: it opens the day, clears the query, ends searching
  // and takes the results away.
  QTest::mouseClick(today.searchResults()->rows()[0], Qt::LeftButton);
  EXPECT_EQ(app_.view(), NuvraView::day(created));
  EXPECT_EQ(app_.query(), QString());
  EXPECT_FALSE(app_.searching());
  EXPECT_FALSE(today.showsResults());
}

TEST_F(TodayViews, WindowDetailFollowsTheView) {
  auto store = makeStore({entry(now() - 2 * kDay, u"old"_qs)});
  JournalWindow window(app_, clock());
  window.setStore(store.get(), nullptr, QTimeZone::utc());
  EXPECT_EQ(window.currentDetail(), window.todayStream());
  ASSERT_EQ(window.todayStream()->entryStream()->dayViews().size(), 1);

  app_.setView(NuvraView::day(now() - 2 * kDay));
  EXPECT_EQ(window.currentDetail(), window.dayView());
  // `isHidden` tells whether the banner itself was hidden, which can be read although the window
  // is never shown.
  EXPECT_FALSE(window.dayView()->banner()->isHidden());

  app_.setView(NuvraView::today());
  EXPECT_EQ(window.currentDetail(), window.todayStream());
}

TEST_F(TodayViews, ComposerStandsAboveTheStream) {
  auto store = makeStore({entry(now(), u"today"_qs)});
  TodayStream today(app_, clock());
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  auto* composer = new QWidget;
  composer->setMinimumHeight(40);
  today.setComposer(composer);
  today.resize(800, 600);
  today.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&today));
  const QWidget* page = today.widget();
  // The composer's bottom edge is compared with the stream's top, both in the page's coordinates.
  // `mapTo` needs the page to be an ancestor, so this also relies on `setComposer` having put the
  // widget into the page.
  EXPECT_LT(composer->mapTo(page, QPoint(0, composer->height())).y(), today.entryStream()->mapTo(page, QPoint()).y());
}

TEST_F(TodayViews, TheColumnStaysPutWhenTheJournalOutgrowsTheWindow) {
  auto store = makeStore({entry(now(), u"one"_qs)});
  TodayStream today(app_, clock());
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  today.resize(1000, 500);
  today.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&today));
  const auto columnLeft = [&] { return today.entryStream()->mapTo(today.viewport(), QPoint()).x(); };
  // Lets the first layout settle, so `before` is not a passing value.
  QTest::qWait(20);
  const int before = columnLeft();
  store->setEntries(journal(now(), 30, 3));
  // Once there is something to scroll, the vertical bar may take up width; the column must not
  // shift for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return today.verticalScrollBar()->maximum() > 0; }));
  EXPECT_EQ(columnLeft(), before);
}

// A day's widget let go when the journal changed may still take a layout request posted before: it
// never measures its rows, of entries no longer shown, into the day shown now under the same date.
TEST_F(TodayViews, ADayLetGoNeverMeasuresTheRowsShownNow) {
  const qint64 before = now() - 3 * kDay;
  const QString tallBody = u"one\n\ntwo\n\nthree\n\nfour\n\nfive\n\nsix"_qs;
  // These entries share their date with the short one in `other`, so old and new day widgets stand
  // for the same day.
  auto tall = makeStore({entry(before, tallBody), entry(before - 60'000, tallBody), entry(before - 120'000, tallBody)});
  auto empty = makeStore({});
  const JournalEntry shortEntry = entry(before, u"short"_qs);
  auto other = makeStore({shortEntry});
  TodayStream today(app_, clock());
  today.resize(800, 600);
  today.setStore(tall.get(), nullptr, QTimeZone::utc());
  today.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&today));
  EntryStream& stream = *today.entryStream();
  ASSERT_TRUE(builtOver(stream));
  const QList<EntryDayView*> days = stream.dayViews();
  ASSERT_FALSE(days.isEmpty());
  // Posted by hand so that a request is certainly pending when the widget is let go. Qt takes
  // ownership of a posted event, so it has to be on the heap.
  QCoreApplication::postEvent(days.last(), new QEvent(QEvent::LayoutRequest));

  // Going through the empty store ends the old day before the same date comes back. Both stores
  // are set without an event loop turn between, so the posted request is still waiting when the
  // new day appears.
  today.setStore(empty.get(), nullptr, QTimeZone::utc());
  today.setStore(other.get(), nullptr, QTimeZone::utc());
  ASSERT_TRUE(builtOver(stream));
  const QList<EntryRow*> rows = allRows(stream);
  ASSERT_EQ(rows.size(), 1);
  // If the old widget had measured its rows, the layout would hold the height of the long text
  // here instead of the short row's.
  EXPECT_EQ(stream.rowRect(shortEntry.id).height(), rows[0]->height());
}

// The tallest the widget was made, in the event loop's turns while it lives.
class TallestSeen final : public QObject {
 public:
  // Only resizes after this point are seen, so `height` stays 0 if the widget is never resized.
  explicit TallestSeen(QWidget& widget) { widget.installEventFilter(this); }
  int height = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A resize event arrives once the widget has its new size, so `height()` is already the new
    // value. Keeping the maximum catches a tall size that lasts a single turn.
    if (event->type() == QEvent::Resize) height = std::max(height, static_cast<QWidget*>(watched)->height());
    // False lets the event go on to the widget, which is watched and not changed.
    return false;
  }
};

// Leaving a journal of years for an empty one: the column's space left over, hundreds of
// thousands of pixels until the page shrinks, is never handed to the composer, whose rounded
// clip costs by its size.
TEST_F(TodayViews, AJournalOfYearsLeftForAnEmptyOneNeverStretchesTheComposer) {
  auto years = makeStore(journal(now() - kHour, 1200, 10));
  auto empty = makeStore({});
  TodayStream today(app_, clock());
  auto* composer = new QWidget;
  composer->setMinimumHeight(40);
  today.setComposer(composer);
  today.resize(800, 600);
  today.setStore(years.get(), nullptr, QTimeZone::utc());
  today.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&today));
  ASSERT_TRUE(builtOver(*today.entryStream()));
  // 12,000 entries have to come to more than 600,000 pixels, or there would be no great space left
  // over to test with.
  ASSERT_GT(today.widget()->height(), 600'000);

  // Installed only after the tall page is built, so nothing but the switch to the empty store is
  // measured.
  const TallestSeen composerSeen(*composer);
  today.setStore(empty.get(), nullptr, QTimeZone::utc());
  // The page has shrunk once it fits the viewport; the sizes it passed through on the way are what
  // the filter recorded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return today.widget()->height() <= today.viewport()->height(); }));
  QCoreApplication::processEvents();
  EXPECT_LE(composerSeen.height, today.height());
}

TEST_F(TodayViews, OnTheWorkerTypingWaitsForAPauseAndACommitSearchesAtOnce) {
  auto store = makeStore({entry(now(), u"walk"_qs)});
  auto facade = std::make_shared<HeldJournalSearch>();
  auto worker = workerOver(facade);
  TodayStream today(app_, clock());
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  today.setSearchWorker(worker.get());
  settle();  // the store's first snapshot is a change of the store, which searches again
  app_.setSearching(true);
  app_.setQuery(u"walk"_qs);
  // Blocking the thread keeps timers from firing, so a count of 0 shows that typing alone starts
  // no search.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // no turn of the event loop: no pause seen
  EXPECT_EQ(worker->runCount(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds(*today.searchResults()) == QStringList{u"walk"_qs}; }));

  app_.setQuery(u"walks"_qs);
  today.searchNow();  // Return, or a chip changed
  // The event loop still does not turn, so the second run can only come from `searchNow` and not
  // from the typing's timer.
  EXPECT_TRUE(runsWithoutATurn(*worker, 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds(*today.searchResults()) == QStringList{u"walks"_qs}; }));
  // Turns the event loop for a while, so a pause still pending would have time to end and show up
  // as a third run.
  QTest::qWait(200);
  EXPECT_EQ(worker->runCount(), 2);  // the pause begun by the typing does not search again
}

TEST_F(TodayViews, OnTheWorkerTheHitsShownStayUntilTheNewerQuerysArrive) {
  auto store = makeStore({entry(now(), u"walk"_qs)});
  auto facade = std::make_shared<HeldJournalSearch>();
  auto worker = workerOver(facade);
  TodayStream today(app_, clock());
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  today.setSearchWorker(worker.get());
  app_.setSearching(true);
  app_.setQuery(u"walk"_qs);
  today.searchNow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds(*today.searchResults()) == QStringList{u"walk"_qs}; }));

  app_.setQuery(u"slow"_qs);
  today.searchNow();
  // From here the worker is held inside the slow search, so what is on show cannot be its answer
  // yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return facade->started.load(); }));
  // Gives the view a turn in which it would wrongly clear or replace the old hits.
  QCoreApplication::processEvents();
  EXPECT_TRUE(today.showsResults());
  EXPECT_EQ(shownIds(*today.searchResults()), QStringList{u"walk"_qs});
  facade->released = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds(*today.searchResults()) == QStringList{u"slow"_qs}; }));
}

// A search that fails says why where "No results" would stand, on the worker or not.
TEST_F(TodayViews, AFailedSearchSaysWhyInsteadOfNoResults) {
  auto store = makeStore({entry(now(), u"walk"_qs)});
  for (const bool onWorker : {false, true}) {
    SCOPED_TRACE(onWorker ? "on the worker" : "on the window's thread");
    CountingSearch search;
    search.failure = u"database disk image is malformed"_qs;
    auto facade = std::make_shared<HeldJournalSearch>();
    facade->fail = true;
    auto worker = workerOver(facade);
    TodayStream today(app_, clock());
    // Each round has a single source of failure: the direct search, or the facade that throws on
    // the worker. Both give the same text, so one check serves both.
    today.setStore(store.get(), onWorker ? nullptr : &search, QTimeZone::utc());
    if (onWorker) today.setSearchWorker(worker.get());
    app_.setSearching(true);
    // `app_` keeps its query from the first round, so the second uses another word to make it a
    // change.
    app_.setQuery(onWorker ? u"walk"_qs : u"walks"_qs);
    today.searchNow();
    const QLabel* shown = today.searchResults()->emptyLabel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->text().contains(u"database disk image is malformed"_qs); }))
        << shown->text().toStdString();
    EXPECT_TRUE(shown->isVisibleTo(today.searchResults()));
    EXPECT_TRUE(today.searchResults()->rows().isEmpty());
  }
}

TEST_F(TodayViews, WithoutADatabaseTheWorkerScansTheEntries) {
  const JournalEntry river = entry(now(), u"a walk by the River"_qs);
  auto store = makeStore({river, entry(now() - kHour, u"the lake"_qs)});
  // A worker over a null facade has no database to ask, so the hit has to come from the store's
  // entries.
  auto worker = workerOver(nullptr);
  TodayStream today(app_, clock());
  today.setStore(store.get(), nullptr, QTimeZone::utc());
  today.setSearchWorker(worker.get());
  app_.setSearching(true);
  // The blanks around the word are dropped and case does not matter: " river\t" finds "River",
  // while the entry about the lake gives no row.
  app_.setQuery(u" river\t"_qs);
  today.searchNow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return today.searchResults()->rows().size() == 1; }));
  EXPECT_EQ(today.searchResults()->rows()[0]->hit().id, river.id);
  // `searchNow` comes right after the query is typed, so both together make a single run.
  EXPECT_EQ(worker->runCount(), 1);
}
