/*
 * Checks which answers a SearchWorker delivers when requests overlap. The fixture sends requests
 * from the test thread, the gated facade holds a search on the worker's side until a test releases
 * it, and the callbacks append to `delivered` while QTest's wait functions run the event loop.
 * Tests that need an overlap first wait for the held job to report that it has started, then make
 * the next request, and only then release the first. Within a lane the newest request wins, while
 * separate lanes keep their own answers.
 */
#include "OstrelShell/Search/search_worker.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ostrel::shell;
using ostrel::binding::records::SearchFacadeProtocol;

namespace {

// Answers each query with one hit named after it; "slow" holds until released or for a while.
struct GatedFacade : SearchFacadeProtocol {
  // Mutable because searchDocuments is const, and atomic because the searching thread sets it
  // while the test thread polls it.
  mutable std::atomic<bool> started{false};
  std::atomic<bool> released{false};
  // Zero sets no time limit: the hold then ends only through `released`, so a test that leaves
  // this at zero has to set that flag or "slow" never returns.
  std::chrono::milliseconds slowFor{0};

  std::vector<SearchHit> searchDocuments(std::string_view q, std::string_view, int32_t, uint32_t,
                                         uint32_t) const override {
    if (q == "slow") {
      started = true;
      const auto until = std::chrono::steady_clock::now() + slowFor;
      while (!released && (slowFor.count() == 0 || std::chrono::steady_clock::now() < until)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return {SearchHit{std::string(q), std::nullopt, "", 0, 0, 0, "log"}};
  }
  std::vector<SearchHit> searchAll(std::string_view, int32_t, uint32_t) const override { return {}; }
  std::vector<SearchHit> searchItems(std::string_view, int32_t, uint32_t, uint32_t) const override { return {}; }
  std::vector<std::string> suggestTags(std::string_view, std::string_view, uint32_t) const override { return {}; }
};

struct WorkerFixture {
  std::shared_ptr<GatedFacade> facade = std::make_shared<GatedFacade>();
  QObject receiver;
  std::vector<std::string> delivered;
  // Declared last and so destroyed first, while `receiver` and `delivered`, which the callbacks
  // use, still exist.
  std::unique_ptr<SearchWorker> worker = std::make_unique<SearchWorker>(
      [facade = facade] { return std::make_unique<WorkspaceSearch>(facade, [] { return 0; }); });

  void search(const QString& query, SearchWorker::Lane lane = SearchWorker::Lane::hits) {
    worker->request<std::vector<SearchHit>>(
        lane, [query](const WorkspaceSearch& s) { return s.documents(query, "log", 50).value(); },
        &receiver, [this](std::vector<SearchHit> hits) { delivered.push_back(hits.at(0).id); });
  }
};

}  // namespace

TEST(SearchWorker, AnAnswerToAnOlderRequestIsDropped) {
  WorkerFixture f;
  f.search("slow");
  // "slow" has to be running before "fast" is asked for; if it were still waiting, it could be
  // replaced without ever running, and the test would not cover an answer that comes too late.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.facade->started.load(); }));
  f.search("fast");
  f.facade->released = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.delivered.empty(); }));
  // Leaves time for a stale answer to turn up, so the comparison below also shows that none did.
  QTest::qWait(20);
  EXPECT_EQ(f.delivered, std::vector<std::string>{"fast"});
}

TEST(SearchWorker, OnlyTheNewestWaitingRequestRuns) {
  WorkerFixture f;
  f.search("slow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.facade->started.load(); }));
  // Asks for "0" to "18" while "slow" is running. Each replaces the one waiting before it, so two
  // jobs run in all, "slow" and "18", and only "18" is delivered.
  for (int i = 0; i < 19; ++i) f.search(QString::number(i));
  f.facade->released = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.delivered.empty(); }));
  QTest::qWait(20);
  EXPECT_EQ(f.worker->runCount(), 2);
  EXPECT_EQ(f.delivered, std::vector<std::string>{"18"});
}

TEST(SearchWorker, EndingDuringASearchDeliversNothing) {
  WorkerFixture f;
  // Nobody releases this search, so the limit lets it end by itself; the 100 ms wait after the
  // reset outlasts it.
  f.facade->slowFor = std::chrono::milliseconds(50);
  f.search("slow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.facade->started.load(); }));
  f.worker.reset();
  QTest::qWait(100);
  EXPECT_TRUE(f.delivered.empty());
}

TEST(SearchWorker, AGoneReceiverGetsNothing) {
  WorkerFixture f;
  auto receiver = std::make_unique<QObject>();
  bool delivered = false;
  f.worker->request<int>(SearchWorker::Lane::tags, [](const WorkspaceSearch&) { return 1; }, receiver.get(),
                         [&](int) { delivered = true; });
  // The receiver goes before this thread runs its event loop again.
  receiver.reset();
  QTest::qWait(50);
  EXPECT_FALSE(delivered);
}

TEST(SearchWorker, EachLaneKeepsItsOwnNewest) {
  WorkerFixture f;
  f.search("slow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.facade->started.load(); }));
  f.search("sheet", SearchWorker::Lane::sheetHits);  // does not overtake the journal's search
  f.facade->released = true;
  // Both answers count here; in a single lane the second request would have made "slow" stale, as
  // in the first test.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.delivered.size() == 2; }));
  EXPECT_EQ(f.delivered, (std::vector<std::string>{"slow", "sheet"}));
}

// Tag names looked up at length do not hold back a search asked for meanwhile, nor the reverse.
TEST(SearchWorker, SearchesAndTagNamesDoNotWaitForEachOther) {
  using Lane = SearchWorker::Lane;
  const struct {
    Lane held;
    Lane asked;
  } cases[] = {{Lane::tags, Lane::hits}, {Lane::sheetTags, Lane::sheetHits}, {Lane::hits, Lane::tags}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.held));
    WorkerFixture f;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    bool heldDone = false;
    f.worker->request<int>(
        c.held,
        [&](const WorkspaceSearch&) {
          held = true;
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return 0;
        },
        &f.receiver, [&](int) { heldDone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }));
    bool askedDone = false;
    f.worker->request<int>(c.asked, [](const WorkspaceSearch&) { return 1; }, &f.receiver,
                           [&](int) { askedDone = true; });
    // EXPECT rather than ASSERT, so a failure still reaches the release below. Returning here
    // would leave the held job looping on a local variable that is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return askedDone; }));
    EXPECT_FALSE(heldDone);
    release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return heldDone; }));
  }
}
