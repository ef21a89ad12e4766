/*
 * Drives the search sheet with simulated keys and clicks over a temporary workspace database and
 * checks what it shows, which hits it opens and when it closes. Text typed into the field becomes
 * a request to a SearchWorker, which runs it on another thread; the answer comes back through the
 * event loop, so the tests wait for isSearching() to turn false before they read rows. A hit of a
 * local kind ends in the fixture's list of ids, while another kind goes out as a link that a
 * catcher records. The last test replaces the database with a facade it can hold in mid-search.
 */
#include "OstrelShell/Search/advanced_search_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "OstrelShell/Search/snippet_text.h"
#include "OstrelShell/Search/chip_bar.h"
#include "OstrelShell/Search/tests/link_catcher.h"
#include "OstrelShell/Workspace/workspace_store.h"

using namespace ostrel::shell;
using namespace ostrel::binding::records;

namespace {

// The JSON of the task items repeats this number as plain digits, so a change here has to be made
// there too for the records to stay on one day.
constexpr int64_t kMar5 = 1'709'640'000'000;  // 2024-03-05 12:00 UTC

// A workspace database written through the core: journal entries, task items and wiki pages. The
// task item and the page "shared" have the same id. Tag "t<n>" is on 10 - n entries, "chores" on 11
// task items.
class SheetWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without its
    // folder.
    ASSERT_TRUE(dir_.isValid());
    const auto url = ostrel::workspace::WorkspaceStore::defaultWorkspaceURL("default", dir_.path());
    ASSERT_TRUE(url.ok());
    ostrel::workspace::WorkspaceStore::open(*url);
    const std::string path = url->toStdString();
    const RecordTable journal{"documents", "document_tags", "document_id", 200'000, "log", "documents_fts",
                              "revisions", {}};
    const auto records = RecordsFacade::open(path, "TEST", journal);
    // Journal entries and pages draw successive numbers from this one counter, across both
    // facades; the task items are written without one.
    int64_t lamport = 1;
    // Tag t0 gets ten entries, t1 nine and so on down to one for t9, 55 in all. No two tags tie,
    // so their order by use is fixed.
    for (int n = 0; n < 10; ++n) {
      for (int k = 0; k < 10 - n; ++k) {
        // The tag stands in the body as #t<n>, and the id tag-<n>-<k> keeps the 55 entries apart.
        records->create("tagged note #t" + std::to_string(n), "tag-" + std::to_string(n) + "-" + std::to_string(k),
                        kMar5, lamport++);
      }
    }
    // "walk" and "river" occur in this entry alone, and the tests that expect one result or the id
    // "walk" rely on that.
    records->create("a walk by the river", "walk", kMar5 + 1000, lamport++);
    records->create("look <b>bold</b> and <img src=x> markup", "markup", kMar5, lamport++);
    // A day is 86,400,000 ms, so alpha falls on 4 March and beta on 6 March.
    records->create("alpha morning", "alpha", kMar5 - 86'400'000, lamport++);
    records->create("beta evening", "beta", kMar5 + 86'400'000, lamport++);
    const auto documents = DocumentsFacade::open(path, "TEST");
    // "lantern" is in this page and in the task item of the same id, so one query finds both.
    documents->createPage(std::nullopt, "# Lantern\nthe lantern page", "shared", kMar5, lamport++);
    documents->createPage(std::nullopt, "# Harbour\nboats", "harbour", kMar5, lamport++);
    ItemsFacade::open(path)->upsert(R"({"id":"shared","body":"buy a lantern","state":"next","tags":[],)"
                                    R"("people":[],"createdAt":1709640000000,"updatedAt":1709640000000})");
    const auto items = ItemsFacade::open(path);
    // Eleven is one more than the ten uses of t0. A tag found on task items alone therefore has to
    // come first, which shows that journal tags and item tags are ranked together.
    for (int n = 0; n < 11; ++n) {
      items->upsert(R"({"id":"chore-)" + std::to_string(n) + R"(","body":"sweep","state":"next","tags":["chores"],)"
                    R"("people":[],"createdAt":1709640000000,"updatedAt":1709640000000})");
    }
    ItemsFacade::open(path)->upsert(R"({"id":"boat","body":"fix the boat","state":"next","tags":[],)"
                                    R"("people":[],"createdAt":1709640000000,"updatedAt":1709640000000})");
  }

  // The worker takes a function that makes the search, not a finished one. The path is captured by
  // value, so the function holds nothing of the fixture. With `backed` false the search gets a
  // null facade and no reason for it, which counts as finding nothing and not as a failure.
  std::unique_ptr<SearchWorker> worker(bool backed = true) {
    const QString data = dir_.path();
    if (!backed) return std::make_unique<SearchWorker>([] { return std::make_unique<WorkspaceSearch>(nullptr); });
    return std::make_unique<SearchWorker>([data] { return WorkspaceSearch::open("default", data); });
  }

  // A shown sheet over `w` whose local kinds are recorded in `local`.
  std::unique_ptr<AdvancedSearchView> sheet(SearchWorker* w, QSet<QString> localKinds = {"log"}) {
    AdvancedSearchView::Options options;
    options.localKinds = std::move(localKinds);
    // This callback writes into the fixture, and the view keeps using the worker behind `w`, so
    // the view has to go before both. The tests ensure that by declaring the worker first and the
    // view after it as locals.
    options.onSelectLocal = [this](const SearchHit& hit) { local_.push_back(hit.id); };
    auto view = std::make_unique<AdvancedSearchView>(w, std::move(options));
    view->show();
    // ASSERT_TRUE needs a function returning void, so a window that does not appear is noted here
    // and the view is returned all the same.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // A widget gets the keyboard focus in an active window, so activation comes before setFocus().
    view->activateWindow();
    view->field()->setFocus();
    return view;
  }

  static void type(AdvancedSearchView& view, const QString& text) {
    // With the old text selected, the first key replaces it. An empty `text` sends no key and
    // leaves the old query in place, so emptying the field takes a Backspace.
    view.field()->selectAll();
    QTest::keyClicks(view.field(), text);
  }

  // Types `text` and waits for its hits to arrive.
  static void search(AdvancedSearchView& view, const QString& text) {
    type(view, text);
    // qWaitFor tests its condition before waiting, so this relies on isSearching() being true from
    // the last key on, typing pause included; otherwise the old rows would be read. A timeout
    // leaves this helper but not the calling test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isSearching(); }));
  }

  // Removes the folder when the fixture is destroyed, by which time the worker and view of the
  // test body are gone.
  QTemporaryDir dir_;
  // Ids passed to onSelectLocal, in call order; hits opened by link do not show up here.
  std::vector<std::string> local_;
};

// With NUVRA_TEST_SHOT naming a folder, a picture of `view` for a look at it.
void shoot(QWidget& view, const QString& name) {
  // An unset or empty variable turns this into a no-op, so normal runs write no pictures.
  if (const QString folder = qEnvironmentVariable("NUVRA_TEST_SHOT"); !folder.isEmpty()) {
    view.grab().save(folder + "/" + name + ".png");
  }
}

// Waits for the worker to take `runs` requests without turning the event loop.
bool runsWithoutATurn(const SearchWorker& worker, int runs) {
  // A steady clock keeps the ten-second limit right even if the system time is changed during the
  // run.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (worker.runCount() < runs && std::chrono::steady_clock::now() < until) {
    // Sleeping here, unlike QTest::qWait, handles no events. A request that waited for a timer of
    // the view would stay unsent until the deadline, and the count would fall short.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Equality also catches a request too many, which the loop condition lets through.
  return worker.runCount() == runs;
}

SearchHit hit(const std::string& kind, const std::string& id, std::optional<std::string> title = std::nullopt,
              const std::string& snippet = "") {
  return SearchHit{id, std::move(title), snippet, kMar5, kMar5, 0, kind};
}

}  // namespace

TEST(ResultRowTexts, CountKindAndTitleAsShown) {
  EXPECT_EQ(resultCountText(0), QString::fromUtf8("0 results · ⏎ to open"));
  EXPECT_EQ(resultCountText(1), QString::fromUtf8("1 result · ⏎ to open"));
  EXPECT_EQ(resultCountText(2), QString::fromUtf8("2 results · ⏎ to open"));
  // An absent title reads "Untitled", but an empty one stays empty. A kind the row does not know
  // gets an empty label, and an empty snippet hides its line. The tags in the last title have to
  // appear as typed, hence the plain text format checked below.
  const struct {
    SearchHit hit;
    QString title, kind;
    bool snippetShown;
  } cases[] = {
      {hit("item", "i", "Buy milk", ""), "Buy milk", "Tasks", false},
      {hit("log", "e", std::nullopt, "a <mark>walk</mark>"), "Untitled", "Nuvra", true},
      {hit("page", "p", "", "x"), "", "Wiki", true},
      {hit("other", "o", "<b>Bold</b>"), "<b>Bold</b>", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hit.kind);
    ResultRow row(c.hit);
    EXPECT_EQ(row.title()->text(), c.title);
    EXPECT_EQ(row.title()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.kind()->text(), c.kind);
    // The row itself is not shown, so isVisible() would be false in every case; isVisibleTo() asks
    // whether the snippet would show along with its row.
    EXPECT_EQ(row.snippet()->isVisibleTo(&row), c.snippetShown);
    EXPECT_EQ(row.key(), QString::fromStdString(c.hit.kind + "/" + c.hit.id));
  }
}

TEST_F(SheetWorkspace, SpacesShowTheHintWithoutCountOrClearButton) {
  auto w = worker();
  auto view = sheet(w.get());
  EXPECT_EQ(view->hint()->text(), "Search tasks, journal, and wiki across the workspace");
  // Three spaces are text in the field but no query, so the sheet has to look as it did when it
  // opened.
  search(*view, "   ");
  EXPECT_TRUE(view->hint()->isVisible());
  EXPECT_EQ(view->hint()->text(), "Search tasks, journal, and wiki across the workspace");
  EXPECT_FALSE(view->countLabel()->isVisible());
  EXPECT_FALSE(view->clearButton()->isVisible());

  search(*view, "walk");
  EXPECT_TRUE(view->clearButton()->isVisible());
  EXPECT_EQ(view->countLabel()->text(), resultCountText(1));
  search(*view, "nothingatall");
  EXPECT_EQ(view->hint()->text(), "No results");
  EXPECT_EQ(view->countLabel()->text(), resultCountText(0));
  // The click is handled before mouseClick() returns, so the cleared state can be checked without
  // a wait.
  QTest::mouseClick(view->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(view->state().isEmpty());
  EXPECT_EQ(view->hint()->text(), "Search tasks, journal, and wiki across the workspace");
}

// A search that fails says why where "No results" would stand, until a search goes through.
TEST_F(SheetWorkspace, AFailedSearchSaysWhyInsteadOfNoResults) {
  // What makes this search fail is the reason in the last argument; a null facade alone gives an
  // empty answer.
  SearchWorker failing([] {
    return std::make_unique<WorkspaceSearch>(nullptr, WorkspaceSearch::OffsetNow{}, nullptr,
                                             QStringLiteral("the database is locked"));
  });
  auto view = sheet(&failing);
  search(*view, "walk");
  EXPECT_TRUE(view->hint()->isVisible());
  EXPECT_EQ(view->hint()->text(), "The search could not be run: the database is locked");

  auto w = worker();
  auto working = sheet(w.get());
  search(*working, "nothingatall");
  EXPECT_EQ(working->hint()->text(), "No results");
}

// A failed tag lookup says why under the field, so that no names is not taken for no tags.
TEST_F(SheetWorkspace, AFailedTagLookupSaysWhyUntilNoTagIsTyped) {
  SearchWorker failing([] {
    return std::make_unique<WorkspaceSearch>(nullptr, WorkspaceSearch::OffsetNow{}, nullptr,
                                             QStringLiteral("the database is locked"));
  });
  auto view = sheet(&failing);
  EXPECT_FALSE(view->tagNote()->isVisible());
  type(*view, "#");
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->tagNote()->isVisible(); }));
  EXPECT_EQ(view->tagNote()->text(), "Tag names could not be listed: the database is locked");
  shoot(*view, "sheet-tag-note");
  type(*view, "walk");
  // Read right after the keys, with no wait: the note has to go when the text changes, not when
  // the next answer arrives.
  EXPECT_FALSE(view->tagNote()->isVisible());
}

TEST_F(SheetWorkspace, ALoneHashOffersTheEightMostUsedTagsOfEveryKind) {
  auto w = worker();
  auto view = sheet(w.get());
  type(*view, "#");
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->state().facets.front().values->size() == 8; }));
  std::vector<std::string> names;
  for (const auto& value : *view->state().facets.front().values) names.push_back(value.value);
  // By uses these are 11 for chores and 10 down to 4 for t0 to t6. The cut at eight leaves out t7,
  // t8 and t9 with 3, 2 and 1.
  EXPECT_EQ(names, (std::vector<std::string>{"chores", "t0", "t1", "t2", "t3", "t4", "t5", "t6"}));
  EXPECT_TRUE(view->suggestionList()->isVisible());
  ASSERT_GT(view->suggestionList()->count(), 0);
  EXPECT_LE(view->suggestionList()->count(), 8);
  shoot(*view, "sheet-tags");

  // Choosing one makes a chip, searches at once and puts the results back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSearching(); }));  // the search of "#" is in
  SuggestionRow* t1 = nullptr;
  // Looking the row up by its text keeps the test free of the position of t1 in the list.
  for (int i = 0; i < view->suggestionList()->count(); ++i) {
    if (view->suggestionList()->rowAt(i)->mainText() == "#t1") t1 = view->suggestionList()->rowAt(i);
  }
  ASSERT_NE(t1, nullptr);
  // Taken after the search of "#" has ended, or that run would be counted as the one the chip sets
  // off.
  const int runs = w->runCount();
  // Four pixels from the right edge is far from the text, so this also shows that the row takes
  // clicks across its width.
  QTest::mouseClick(t1, Qt::LeftButton, {}, QPoint(t1->width() - 4, 4));
  EXPECT_TRUE(runsWithoutATurn(*w, runs + 1));  // a chip searches without the typing pause
  ASSERT_EQ(view->chipBar()->count(), 1);
  EXPECT_TRUE(view->chipBar()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSearching(); }));
  // Tag t1 is on 10 - 1 = 9 entries.
  EXPECT_EQ(view->rows().size(), 9);
  EXPECT_FALSE(view->suggestionList()->isVisible());
}

TEST_F(SheetWorkspace, SubmitWithoutHitsMakesChipsAndStays) {
  auto w = worker();
  auto view = sheet(w.get());
  search(*view, "has:title nothingatall");
  QTest::keyClick(view->field(), Qt::Key_Return);
  ASSERT_EQ(view->state().chips.size(), 1u);
  // Return splits the query: the operator has:title becomes a chip and the plain word stays in the
  // field.
  EXPECT_EQ(view->state().chips[0].key, "has");
  EXPECT_EQ(view->field()->text(), "nothingatall");
  // Lets a search set off by the new chip finish first, so that a hit opened late or a late close
  // would be caught by the two checks below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSearching(); }));
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(local_.empty());
}

TEST_F(SheetWorkspace, SubmitWithHitsOpensTheFirstAndCloses) {
  auto w = worker();
  auto view = sheet(w.get());
  search(*view, "river");
  QTest::keyClick(view->field(), Qt::Key_Return);
  // The hits were in before Return, so the first one opens within the key press and no wait is
  // needed.
  EXPECT_EQ(local_, std::vector<std::string>{"walk"});
  EXPECT_FALSE(view->isVisible());
}

TEST_F(SheetWorkspace, AQuerySubmittedBeforeItsSearchOpensItsOwnHit) {
  auto w = worker();
  auto view = sheet(w.get());
  search(*view, "alpha");
  ASSERT_EQ(view->rows().size(), 1);
  type(*view, "beta");
  QTest::keyClick(view->field(), Qt::Key_Return);  // within the typing pause
  // The last hits to arrive are those of "alpha". Opening at once would take the wrong entry, so
  // the submit is kept until the answer for "beta" is there.
  EXPECT_TRUE(local_.empty());
  EXPECT_TRUE(view->isVisible());  // waiting, not blocking
  ASSERT_TRUE(QTest::qWaitFor([&] { return !local_.empty(); }));
  EXPECT_EQ(local_, std::vector<std::string>{"beta"});
  EXPECT_FALSE(view->isVisible());
}

TEST_F(SheetWorkspace, LocalKindsOpenInsideAndTheOthersByLink) {
  ostrel::shell::testing::LinkCatcher links;
  auto w = worker();
  // "boat" appears twice with the same kind but different local kinds, which shows that the option
  // decides between callback and link. Exactly one of `local` and `linked` is filled in each case.
  const struct {
    QString query;
    std::string kind;
    QSet<QString> localKinds;
    std::vector<std::string> local;
    QList<QUrl> linked;
  } cases[] = {
      {"river", "log", {"log"}, {"walk"}, {}},
      {"boat", "item", {"log"}, {}, {QUrl("bwtasks://item/boat")}},
      {"boats", "page", {"log"}, {}, {QUrl("bwwiki://doc/harbour")}},
      {"boat", "item", {"log", "item"}, {"boat"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query.toStdString() + " " + c.kind);
    // The fixture and the catcher outlast the loop, so what the previous case opened has to be
    // dropped.
    local_.clear();
    links.taken.clear();
    auto view = sheet(w.get(), c.localKinds);
    search(*view, c.query);
    ResultRow* row = nullptr;
    for (ResultRow* r : view->rows()) {
      // A query can match more than one kind, as "boat" and "boats" are close, so the row is
      // picked by kind and not by position.
      if (r->hit().kind == c.kind) row = r;
    }
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
    EXPECT_EQ(local_, c.local);
    EXPECT_EQ(links.taken, c.linked);
    EXPECT_FALSE(view->isVisible());
  }
}

TEST_F(SheetWorkspace, ATaskItemAndAPageOfOneIdAreTwoRows) {
  auto w = worker();
  auto view = sheet(w.get());
  search(*view, "lantern");
  QStringList keys;
  for (const ResultRow* row : view->rows()) keys << row->key();
  // Sorted because the order of the two hits is no part of this test.
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"item/shared", "page/shared"}));
  EXPECT_EQ(view->countLabel()->text(), resultCountText(2));
  shoot(*view, "sheet-rows");
}

TEST_F(SheetWorkspace, MarkupInABodyShowsAsItsCharacters) {
  auto w = worker();
  auto view = sheet(w.get());
  search(*view, "markup");
  ASSERT_EQ(view->rows().size(), 1);
  // text() gives the label's source string. Characters of the body that could start a tag have to
  // be entities in it, since a bare <img would be taken as an element and not shown as typed.
  const QString shown = view->rows()[0]->snippet()->text();
  EXPECT_TRUE(shown.contains("&lt;b&gt;bold&lt;/b&gt;")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("&lt;img src=x&gt;")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("<img"));
}

TEST_F(SheetWorkspace, AnUnbackedSearchFindsNothingAndOffersNoTag) {
  auto w = worker(false);
  auto view = sheet(w.get());
  search(*view, "walk");
  EXPECT_EQ(view->hint()->text(), "No results");
  EXPECT_TRUE(view->hint()->isVisible());
  type(*view, "#");
  // Nothing signals that an empty tag answer has come, so the test gives it a fixed 50 ms.
  QTest::qWait(50);
  // Passes both when the facet has no value list and when the list is empty.
  EXPECT_FALSE(view->state().facets.front().values && !view->state().facets.front().values->empty());
}

TEST_F(SheetWorkspace, DoneAndEscapeCloseAndReturnDoesNotPressDone) {
  auto w = worker();
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Done");
    auto view = sheet(w.get());
    // A QDialog hands Return to its default button, and an auto-default button can become that
    // one. With both off, Return in the field is left to the search.
    EXPECT_FALSE(view->doneButton()->isDefault());
    EXPECT_FALSE(view->doneButton()->autoDefault());
    QTest::keyClick(view->field(), Qt::Key_Return);  // an empty query: nothing happens
    EXPECT_TRUE(view->isVisible());
    if (escape) {
      QTest::keyClick(view->field(), Qt::Key_Escape);
    } else {
      QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    }
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Rejected);
  }
}


namespace {

// Finds one journal entry named after the query; "slow" holds until released.
struct HeldSearch : SearchFacadeProtocol {
  // Set on the worker's thread and read on the test's, hence atomic; mutable because searchAll()
  // is const.
  mutable std::atomic<bool> started{false};
  std::atomic<bool> released{false};
  std::vector<SearchHit> searchAll(std::string_view q, int32_t, uint32_t) const override {
    // The field is typed letter by letter, and prefixes such as "slo" return at once; the whole
    // word alone is held.
    if (q == "slow") {
      started = true;
      while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {hit("log", std::string(q))};
  }
  std::vector<SearchHit> searchDocuments(std::string_view, std::string_view, int32_t, uint32_t,
                                         uint32_t) const override {
    return {};
  }
  std::vector<SearchHit> searchItems(std::string_view, int32_t, uint32_t, uint32_t) const override { return {}; }
  std::vector<std::string> suggestTags(std::string_view, std::string_view, uint32_t) const override { return {}; }
};

}  // namespace

// The hits of a search still running when the query is emptied never show under the empty field.
TEST(SheetOnAHeldSearch, AQueryEmptiedMeanwhileShowsNoneOfItsHits) {
  for (const bool byClearButton : {true, false}) {
    SCOPED_TRACE(byClearButton ? "clear button" : "backspace");
    auto facade = std::make_shared<HeldSearch>();
    SearchWorker worker([facade] { return std::make_unique<WorkspaceSearch>(facade, [] { return 0; }); });
    AdvancedSearchView view(&worker, {});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.field()->setFocus();
    QTest::keyClicks(view.field(), "slow");
    // Waits until the worker is inside the search. If the query were emptied earlier, the search
    // might not start and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return facade->started.load(); }));
    if (byClearButton) {
      QTest::mouseClick(view.clearButton(), Qt::LeftButton);
    } else {
      view.field()->selectAll();
      QTest::keyClick(view.field(), Qt::Key_Backspace);
      // The held search is still running here, so isSearching() turning false means that the sheet
      // no longer waits for it.
      ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isSearching(); }));
    }
    // Released after the query is emptied, so the hit is certain to come too late.
    facade->released = true;
    // Runs after the held search on the same thread, so its answer comes after the held one's.
    bool flushed = false;
    worker.request<int>(SearchWorker::Lane::hits, [](const WorkspaceSearch&) { return 0; }, &view,
                        [&](int) { flushed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return flushed; }));
    // One more pass handles events that the two answers may have posted in turn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.hits().empty());
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(view.hint()->isVisible());
    EXPECT_EQ(view.hint()->text(), "Search tasks, journal, and wiki across the workspace");
  }
}
