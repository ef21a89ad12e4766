/*
 * Checks WorkspaceSearch first over a fake facade and then over a real database in a temporary
 * folder. The fake writes each call down as one string, so a single comparison covers the method,
 * the arguments and their order. Three outcomes are kept apart throughout: an answer, an empty
 * answer when there is no facade and no reason, and a failure that carries its reason as text. The
 * offset tests cover the conversion to minutes and the rule that each search asks for the offset
 * again.
 */
#include "OstrelShell/Search/workspace_search.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "OstrelShell/Workspace/workspace_store.h"

using namespace ostrel::shell;
using ostrel::binding::records::SearchError;
using ostrel::binding::records::SearchFacadeProtocol;

namespace {

// Records what it is asked; throws when told to.
struct FakeFacade : SearchFacadeProtocol {
  // Mutable because the facade's methods are const.
  mutable std::vector<std::string> calls;
  bool fail = false;

  std::vector<SearchHit> answer(std::string call) const {
    // Recorded before the throw, so a refused call is logged too.
    calls.push_back(std::move(call));
    if (fail) throw SearchError::invalidScope("nope");
    return {SearchHit{"id-1", std::nullopt, "snippet", 1, 2, 0.5, "log"}};
  }
  std::vector<SearchHit> searchAll(std::string_view q, int32_t tz, uint32_t limit) const override {
    return answer("all " + std::string(q) + " " + std::to_string(tz) + " " + std::to_string(limit));
  }
  std::vector<SearchHit> searchDocuments(std::string_view q, std::string_view kind, int32_t tz, uint32_t limit,
                                         uint32_t offset) const override {
    return answer("documents " + std::string(q) + " " + std::string(kind) + " " + std::to_string(tz) + " " +
                  std::to_string(limit) + " " + std::to_string(offset));
  }
  std::vector<SearchHit> searchItems(std::string_view q, int32_t tz, uint32_t limit, uint32_t offset) const override {
    return answer("items " + std::string(q) + " " + std::to_string(tz) + " " + std::to_string(limit) + " " +
                  std::to_string(offset));
  }
  std::vector<std::string> suggestTags(std::string_view prefix, std::string_view scope,
                                       uint32_t limit) const override {
    calls.push_back("tags " + std::string(prefix) + " " + std::string(scope) + " " + std::to_string(limit));
    if (fail) throw SearchError::invalidScope("nope");
    return {"work"};
  }
};

}  // namespace

TEST(WorkspaceSearch, UnbackedAnswersEveryQueryWithNothing) {
  WorkspaceSearch search(nullptr);
  EXPECT_FALSE(search.isBacked());
  // value() also shows that these are successes holding an empty list, not failures.
  EXPECT_TRUE(search.all("walk", 10).value().empty());
  EXPECT_TRUE(search.items("walk", 10).value().empty());
  EXPECT_TRUE(search.documents("walk", "log", 10).value().empty());
  EXPECT_TRUE(search.suggestTags("wo", "log", 8).value().empty());
}

TEST(WorkspaceSearch, OffsetIsMinutesEastTruncatedAtTheInstant) {
  // A fixed winter instant, because the offset depends on the date: St. John's is at -3:30 in
  // January, so -210, but an hour further east in summer. Kathmandu's 5:45 gives 5 * 60 + 45 =
  // 345.
  const qint64 january = 1'767'225'600'000;  // 2026-01-01 00:00 UTC
  const struct {
    const char* zone;
    int32_t minutes;
  } cases[] = {{"Asia/Kathmandu", 345}, {"America/St_Johns", -210}, {"UTC", 0}, {"Asia/Kolkata", 330}};
  for (const auto& c : cases) {
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid()) << c.zone;
    EXPECT_EQ(tzOffsetMinutes(zone, january), c.minutes) << c.zone;
  }
}

TEST(WorkspaceSearch, PassesQueriesThroughWithTheOffsetOfEachCall) {
  auto facade = std::make_shared<FakeFacade>();
  int32_t offset = 345;
  // Captures `offset` by reference, so the change to -210 below reaches the next search without a
  // new WorkspaceSearch.
  WorkspaceSearch search(facade, [&] { return offset; });
  EXPECT_TRUE(search.isBacked());
  EXPECT_EQ(search.documents("", "log", 50).value().size(), 1u);  // an empty query goes through unchanged
  offset = -210;
  EXPECT_TRUE(search.all("walk", 20));
  EXPECT_TRUE(search.items("#work", 5));
  EXPECT_EQ(search.suggestTags("wo", "all", 8).value(), std::vector<std::string>{"work"});
  // The two spaces after "documents" enclose the empty query. The final 0 of the document and item
  // calls is the paging offset, and the tag call has no time-zone offset at all.
  EXPECT_EQ(facade->calls, (std::vector<std::string>{"documents  log 345 50 0", "all walk -210 20",
                                                     "items #work -210 5 0", "tags wo all 8"}));
  // A refused search is no empty answer: it says why, in the core's words.
  facade->fail = true;
  // Each search runs twice, once to see whether it failed and once to take the error. A search
  // that wrongly succeeded leaves nullopt, which does not equal "nope". The extra calls do no
  // harm, as `calls` is not compared again.
  const struct {
    const char* call;
    std::optional<QString> failure;
  } answers[] = {
      {"all", search.all("walk", 20) ? std::nullopt : std::optional(search.all("walk", 20).error())},
      {"items", search.items("walk", 20) ? std::nullopt : std::optional(search.items("walk", 20).error())},
      {"documents", search.documents("walk", "task", 20) ? std::nullopt
                                                           : std::optional(search.documents("walk", "task", 20).error())},
      {"tags", search.suggestTags("wo", "all", 8) ? std::nullopt
                                                  : std::optional(search.suggestTags("wo", "all", 8).error())},
  };
  for (const auto& a : answers) EXPECT_EQ(a.failure, QString("nope")) << a.call;
}

TEST(WorkspaceSearch, OpensOverTheWorkspaceDatabaseOrStaysUnbacked) {
  QTemporaryDir data;
  const auto path = ostrel::workspace::WorkspaceStore::defaultWorkspaceURL("notes", data.path());
  ASSERT_TRUE(path.ok());
  ostrel::workspace::WorkspaceStore::open(*path);
  const auto search = WorkspaceSearch::open("notes", data.path());
  EXPECT_TRUE(search->isBacked());
  EXPECT_TRUE(search->documents("walk", "log", 50).value().empty());
  const auto refused = search->documents("walk", "task", 50);  // refused by the core, with why
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().contains("task")) << refused.error().toStdString();

  // A database that cannot be opened: every search says why.
  const QString blocker = data.filePath("file");
  // Creates a plain file and passes it as the data location; no folder can exist beneath a file,
  // so opening the database there has to fail.
  QFile(blocker).open(QIODevice::WriteOnly);
  const auto unopened = WorkspaceSearch::open("default", blocker);
  // open() hands back an object even now, and the failure shows only in the answers of its
  // searches.
  EXPECT_FALSE(unopened->isBacked());
  const auto failed = unopened->all("walk", 10);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().isEmpty());
}
