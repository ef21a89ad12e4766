/*
 * Runs nested, failing and unsynced transactions against in-memory SQLite databases and checks
 * which rows survive, which error comes back and which savepoint statements are sent. Tests that
 * only need an outcome use a plain NativeStore; those that must see or refuse a statement wrap one
 * in TracingStore, whose exec hook sits between the transaction logic and SQLite. Work lambdas
 * return a status to choose commit or undo, while must turns an unexpected error in a setup step
 * into an exception. Savepoint numbers go on rising from test to test, so expectations read them
 * from the log or match only the text before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "store/native_store.h"
#include "test_support.h"

namespace ostrel::store {
namespace {

using testing::failure;
using testing::memory_store;
using testing::must;
using testing::rows_of;

// Passes every call to a NativeStore, records each exec'd text and can make
// exec of texts with a given prefix fail.
class TracingStore : public Store {
 public:
  // An empty prefix refuses nothing. With fail_once the first matching statement is refused and
  // later ones pass; without it every match is refused.
  explicit TracingStore(std::string fail_prefix = "", bool fail_once = false)
      : fail_prefix_(std::move(fail_prefix)), fail_once_(fail_once) {}
  NativeStore inner = memory_store();
  // Holds exec'd texts in call order, refused ones included. Statements sent through run, insert
  // or all are not recorded.
  std::vector<std::string> log;

 protected:
  StoreResult<std::vector<Row>> do_all(std::string_view sql, const Params& p) override {
    return inner.all(sql, p);
  }
  StoreStatus do_run(std::string_view sql, const Params& p) override { return inner.run(sql, p); }
  StoreResult<std::optional<std::int64_t>> do_insert(std::string_view sql, const Params& p) override {
    return inner.insert(sql, p);
  }
  StoreStatus do_exec(std::string_view sql) override {
    log.emplace_back(sql);
    // A refused statement never reaches SQLite, so the connection stays as it was: after a refused
    // RELEASE the savepoint is still open.
    if (!fail_prefix_.empty() && sql.starts_with(fail_prefix_)) {
      if (fail_once_) fail_prefix_.clear();
      return err(StoreError::backend("refused"));
    }
    return inner.exec(sql);
  }

 private:
  std::string fail_prefix_;
  bool fail_once_;
};

StoreStatus insert(Store& s, int x) { return s.run("INSERT INTO t VALUES (?)", {x}); }
StoreStatus fail() { return err(StoreError::backend("work failed")); }

// Gives 12 for "SAVEPOINT ostrel_sp_12". A wrong prefix is recorded as a test failure but does not
// stop the function, so stoull or substr may then throw.
std::uint64_t savepoint_number(const std::string& statement) {
  const std::string prefix = "SAVEPOINT ostrel_sp_";
  EXPECT_TRUE(statement.starts_with(prefix)) << statement;
  return std::stoull(statement.substr(prefix.size()));
}

TEST(Transaction, InnerFailureUndoesOnlyItsOwnWrites) {
  NativeStore store = memory_store();
  must(store.exec("CREATE TABLE t(x)"));
  must(store.transaction([](Store& s) -> StoreStatus {
    must(insert(s, 1));
    // The inner failure is kept in a variable and not returned, so the outer work carries on and
    // its own result, that of inserting 3, decides the commit.
    StoreStatus inner = s.transaction([](Store& s2) -> StoreStatus {
      must(insert(s2, 2));
      return fail();
    });
    EXPECT_EQ(failure(inner), "Storage backend error: work failed");
    return insert(s, 3);
  }));
  EXPECT_EQ(rows_of(store, "SELECT x FROM t ORDER BY x"), (std::vector<std::string>{"1", "3"}));
}

TEST(Transaction, OuterFailureUndoesEverythingInsideIt) {
  NativeStore store = memory_store();
  must(store.exec("CREATE TABLE t(x)"));
  StoreStatus outer = store.transaction([](Store& s) -> StoreStatus {
    must(insert(s, 1));
    // Releasing a nested savepoint only merges its writes into the enclosing one, so row 2 is
    // still lost when the outer work fails.
    must(s.transaction([](Store& s2) { return insert(s2, 2); }));
    return fail();
  });
  EXPECT_EQ(failure(outer), "Storage backend error: work failed");
  EXPECT_TRUE(rows_of(store, "SELECT x FROM t").empty());
  // The connection is usable afterwards, outside any transaction.
  must(insert(store, 4));
  EXPECT_EQ(rows_of(store, "SELECT x FROM t"), std::vector<std::string>{"4"});
}

TEST(Transaction, WorkResultPassesThrough) {
  NativeStore store = memory_store();
  StoreResult<std::string> r = store.transaction([](Store& s) -> StoreResult<std::string> {
    auto row = must(s.get("SELECT 'value' AS v"));
    // as_text points into the row, which ends with the lambda; dereferencing copies the string
    // into the result first.
    return *row->column("v")->as_text();
  });
  EXPECT_EQ(must(std::move(r)), "value");
}

TEST(Transaction, WorkErrorWinsOverAFailingRollback) {
  NativeStore store = memory_store();
  must(store.exec("CREATE TABLE t(x)"));
  StoreStatus r = store.transaction([](Store& s) -> StoreStatus {
    must(insert(s, 1));
    must(s.exec("ROLLBACK"));  // ends the savepoint, so ROLLBACK TO and RELEASE fail
    return fail();
  });
  EXPECT_EQ(failure(r), "Storage backend error: work failed");
  // Row 1 was already undone by the plain ROLLBACK inside the work.
  EXPECT_TRUE(rows_of(store, "SELECT x FROM t").empty());
}

TEST(Transaction, FailedReleaseIsReported) {
  NativeStore store = memory_store();
  // The work itself succeeds, so the error can only come from releasing a savepoint that no longer
  // exists.
  StoreStatus r = store.transaction([](Store& s) { return s.exec("ROLLBACK"); });
  EXPECT_TRUE(failure(r).starts_with("Storage backend error: no such savepoint: ostrel_sp_")) << failure(r);
}

TEST(Transaction, FailedReleaseLeavesNothingCommittedOrOpen) {
  // Refusing just the first RELEASE leaves the store able to close the savepoint afterwards, which
  // the BEGIN below depends on.
  TracingStore store("RELEASE", /*fail_once=*/true);
  must(store.exec("CREATE TABLE t (x INTEGER)"));
  StoreStatus r = store.transaction([](Store& s) { return insert(s, 1); });
  EXPECT_EQ(failure(r), "Storage backend error: refused");
  EXPECT_TRUE(rows_of(store, "SELECT x FROM t").empty());
  must(store.exec("BEGIN"));  // fails if the savepoint were still open
  must(store.exec("COMMIT"));
}

std::int64_t sync_level(Store& s) { return *must(s.get("PRAGMA synchronous"))->value(0).as_int(); }

TEST(Transaction, UnsyncedLowersTheLevelForItsOwnCommitOnly) {
  TracingStore store;
  must(store.exec("CREATE TABLE t (x INTEGER)"));
  std::int64_t during = 0;
  must(store.transaction_unsynced([&](Store& s) {
    during = sync_level(s);
    return insert(s, 1);
  }));
  EXPECT_EQ(during, 1);  // NORMAL
  EXPECT_EQ(sync_level(store), 2);  // FULL again
  // Failed work is undone as by transaction, and the level is set back all the same.
  EXPECT_EQ(failure(store.transaction_unsynced([](Store& s) -> StoreStatus {
              must(insert(s, 2));
              return fail();
            })),
            "Storage backend error: work failed");
  EXPECT_EQ(sync_level(store), 2);
  // Inside another transaction the level cannot change: the outer commit keeps it.
  must(store.transaction([&](Store& s) {
    // The variable still holds 1 from the first transaction, so finding 2 afterwards shows that
    // this work ran and saw the unchanged level.
    return s.transaction_unsynced([&](Store& inner) {
      during = sync_level(inner);
      return insert(inner, 3);
    });
  }));
  EXPECT_EQ(during, 2);
  EXPECT_EQ(rows_of(store, "SELECT x FROM t ORDER BY x"), (std::vector<std::string>{"1", "3"}));
}

TEST(Transaction, UnsyncedReportsALevelNotSetBack) {
  // The prefix matches only the statement that restores level 2, so lowering the level and
  // committing both go through. An error from transaction_unsynced therefore doesn't prove that
  // the work was undone.
  TracingStore store("PRAGMA synchronous=2");
  must(store.exec("CREATE TABLE t (x INTEGER)"));
  EXPECT_EQ(failure(store.transaction_unsynced([](Store& s) { return insert(s, 1); })),
            "Storage backend error: refused");
  EXPECT_EQ(rows_of(store, "SELECT x FROM t"), std::vector<std::string>{"1"});  // committed before
}

TEST(Transaction, SavepointStatementFailures) {
  // A refused SAVEPOINT must keep the work from running at all, a refused RELEASE must turn
  // successful work into an error, and a refused ROLLBACK TO must not hide the work's own error.
  struct Case {
    const char* fail_prefix;
    bool work_succeeds;
    bool work_runs;
    std::string expected;
  } cases[] = {
      {"SAVEPOINT", true, false, "Storage backend error: refused"},
      {"RELEASE", true, true, "Storage backend error: refused"},
      {"ROLLBACK TO", false, true, "Storage backend error: work failed"},
  };
  for (const Case& c : cases) {
    // A new store for each case keeps a savepoint left open by a refused statement from reaching
    // the next case.
    TracingStore store(c.fail_prefix);
    bool ran = false;
    StoreStatus r = store.transaction([&](Store&) -> StoreStatus {
      ran = true;
      return c.work_succeeds ? StoreStatus() : fail();
    });
    EXPECT_EQ(failure(r), c.expected) << c.fail_prefix;
    EXPECT_EQ(ran, c.work_runs) << c.fail_prefix;
  }
}

TEST(Transaction, StatementsAndNamesOfNestedSavepoints) {
  TracingStore store;
  must(store.transaction([](Store& s) -> StoreStatus {
    EXPECT_FALSE(s.transaction([](Store&) { return fail(); }).ok());
    return {};
  }));
  // Stops the test here on a wrong count, since log[0] is read next.
  ASSERT_EQ(store.log.size(), 5u);
  const std::uint64_t n = savepoint_number(store.log[0]);
  const std::string outer = "ostrel_sp_" + std::to_string(n), inner = "ostrel_sp_" + std::to_string(n + 1);
  // ROLLBACK TO undoes the writes but leaves the savepoint on SQLite's stack, so the failed inner
  // transaction needs a RELEASE as well.
  EXPECT_EQ(store.log,
            (std::vector<std::string>{"SAVEPOINT " + outer, "SAVEPOINT " + inner, "ROLLBACK TO " + inner,
                                      "RELEASE " + inner, "RELEASE " + outer}));
}

TEST(Transaction, NamesNeverRepeatAcrossThreads) {
  constexpr int kThreads = 8, kTransactions = 200;
  std::mutex mutex;
  std::vector<std::string> names;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Each thread has its own store and database, so names can only stay distinct if the
      // numbering is shared between stores.
      TracingStore store;
      for (int i = 0; i < kTransactions; ++i)
        EXPECT_TRUE(
            store.transaction([](Store& s) { return s.transaction([](Store&) { return StoreStatus(); }); })
                .ok());
      // The log belongs to one thread; only the merge into the shared names needs the lock.
      std::lock_guard lock(mutex);
      for (const std::string& statement : store.log)
        if (statement.starts_with("SAVEPOINT ")) names.push_back(statement);
    });
  }
  for (std::thread& t : threads) t.join();
  // Each thread opens 200 outer and 200 inner savepoints, 3200 in all. Without this check, lost
  // names would go unnoticed, because the set comparison below only detects repeats.
  ASSERT_EQ(names.size(), std::size_t{kThreads * kTransactions * 2});
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

}  // namespace
}  // namespace ostrel::store
