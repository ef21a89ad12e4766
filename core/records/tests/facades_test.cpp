// The facades' own rules: a call that throws under the lock poisons it for every later
// locked call, with the facade's text; JSON input is refused before the lock.
#include "records/facades.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "records/tests/documents_fixture.h"
#include "records/tests/workspace_fixture.h"
#include "store/native_store.h"

namespace ostrel::records {
namespace {

// An in-memory database whose statements throw while `armed` is set, as a failure deep
// inside a call would.
class ThrowingStore final : public store::Store {
 public:
  explicit ThrowingStore(const bool& armed)
      : armed_(armed), inner_(std::move(store::NativeStore::open_in_memory()).value()) {}

 protected:
  store::StoreResult<std::vector<store::Row>> do_all(std::string_view sql, const store::Params& params) override {
    trip();
    return inner_.all(sql, params);
  }
  store::StoreStatus do_run(std::string_view sql, const store::Params& params) override {
    trip();
    return inner_.run(sql, params);
  }
  store::StoreResult<std::optional<int64_t>> do_insert(std::string_view sql, const store::Params& params) override {
    trip();
    return inner_.insert(sql, params);
  }
  store::StoreStatus do_exec(std::string_view sql) override {
    trip();
    return inner_.exec(sql);
  }

 private:
  void trip() {
    if (armed_) throw std::runtime_error("statement exploded");
  }
  const bool& armed_;
  store::NativeStore inner_;
};

struct Probe {
  std::function<void()> locked_call;   // any call that takes the lock
  std::function<bool()> refuses_json;  // true when bad JSON is refused as InvalidJson; may be empty
};

struct Case {
  const char* name;
  const char* poisoned_text;
  std::function<Probe(std::unique_ptr<store::Store>)> open;
};

template <class R>
R opened(R r) {
  if (!r) throw std::runtime_error("open failed");
  return r;
}

TEST(Facades, PanicUnderTheLockPoisonsEveryLaterCallButNotJsonChecks) {
  const Case cases[] = {
      {"records", "records facade mutex poisoned",
       [](std::unique_ptr<store::Store> s) {
         auto f = std::move(opened(RecordsFacade::over(std::move(s), "dev", {"t", "tt", "c", 10, {}, {}, {}, {}}))).value();
         auto ref = std::make_shared<ffi::Ref<RecordsFacade>>(std::move(f));
         return Probe{[ref] { (void)(*ref)->get("x"); },
                      [ref] {
                        auto r = (*ref)->list("{");
                        return !r && r.error().kind == RecordsError::Kind::InvalidJson;
                      }};
       }},
      {"conflicts", "ConflictFacade mutex poisoned",
       [](std::unique_ptr<store::Store> s) {
         auto ref =
             std::make_shared<ffi::Ref<ConflictFacade>>(std::move(opened(ConflictFacade::over(std::move(s)))).value());
         return Probe{[ref] { (void)(*ref)->list_open(); }, {}};
       }},
      {"journals", "JournalsFacade mutex poisoned",
       [](std::unique_ptr<store::Store> s) {
         auto ref = std::make_shared<ffi::Ref<JournalsFacade>>(
             std::move(opened(JournalsFacade::over(std::move(s), "dev"))).value());
         return Probe{[ref] { (void)(*ref)->list(); }, {}};
       }},
      {"documents", "DocumentsFacade mutex poisoned",
       [](std::unique_ptr<store::Store> s) {
         auto ref = std::make_shared<ffi::Ref<DocumentsFacade>>(
             std::move(opened(DocumentsFacade::over(std::move(s), "dev"))).value());
         return Probe{[ref] { (void)(*ref)->get("x"); },
                      [ref] {
                        auto listed = (*ref)->list("[");
                        auto made = (*ref)->create(std::nullopt, "Page", "b", "d1", 1, 1);
                        return !listed && listed.error().kind == DocumentsRepoError::Kind::InvalidJson && !made &&
                               made.error() == DocumentsRepoError::invalid_json("unknown document kind 'Page'");
                      }};
       }},
      {"items", "ItemsFacade mutex poisoned",
       [](std::unique_ptr<store::Store> s) {
         auto ref = std::make_shared<ffi::Ref<ItemsFacade>>(std::move(opened(ItemsFacade::over(std::move(s)))).value());
         return Probe{[ref] { (void)(*ref)->max_lamport(); },
                      [ref] {
                        auto listed = (*ref)->list("nope");
                        auto stored = (*ref)->upsert("{}");
                        return !listed && listed.error().kind == ItemsRepoError::Kind::InvalidJson && !stored &&
                               stored.error().kind == ItemsRepoError::Kind::InvalidJson;
                      }};
       }},
      {"search", "records facade mutex poisoned",
       [](std::unique_ptr<store::Store> s) {
         auto ref =
             std::make_shared<ffi::Ref<SearchFacade>>(std::move(opened(SearchFacade::over(std::move(s)))).value());
         return Probe{[ref] { (void)(*ref)->search_all("a", 0, 5); }, {}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool armed = false;
    const Probe probe = c.open(std::make_unique<ThrowingStore>(armed));
    EXPECT_NO_THROW(probe.locked_call());

    armed = true;
    EXPECT_THROW(probe.locked_call(), std::runtime_error);
    armed = false;
    try {
      probe.locked_call();
      ADD_FAILURE() << "a poisoned lock let the call through";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(std::string(c.poisoned_text) + ": ", 0), 0u) << e.what();
    }
    if (probe.refuses_json) {
      EXPECT_TRUE(probe.refuses_json());
    }
  }
}

}  // namespace
}  // namespace ostrel::records

namespace ostrel::records {
namespace {

// The documents and journals facades on a workspace file: each document's full-text row holds
// its hashtags after every write, and a journal's entries keep theirs when the journal is deleted.
using FacadeFile = testing::DocumentsDb;
TEST_F(FacadeFile, FullTextRowsKeepTheirHashtags) {
  auto documents = std::move(DocumentsFacade::open(path(), "dev-1")).value();
  auto journals = std::move(JournalsFacade::open(path(), "dev-1")).value();
  const auto row = [&](const std::string& id) {
    return column("SELECT title || '|' || hashtags FROM documents_fts WHERE rowid = "
                  "(SELECT rowid FROM documents WHERE id = ?)",
                  {id});
  };
  ASSERT_TRUE(documents->create_page(std::nullopt, "# Plan\n#work #home", "p", 1, 1));
  EXPECT_EQ(row("p"), std::vector<std::string>{"Plan|work home"});
  ASSERT_TRUE(documents->update("p", "# Plan\n#home", 2, 2));
  EXPECT_EQ(row("p"), std::vector<std::string>{"Plan|home"});
  ASSERT_TRUE(documents->soft_delete("p", 3, 3));
  EXPECT_EQ(row("p"), std::vector<std::string>{"Plan|home"});

  ASSERT_TRUE(journals->create("Work", std::nullopt, "j1", 1, 1));
  insert_entry("e1", "j1");
  testing::must(raw->run("UPDATE documents_fts SET hashtags = 'work' WHERE rowid = "
                         "(SELECT rowid FROM documents WHERE id = 'e1')"));
  ASSERT_EQ(journals->soft_delete("j1", 50, 6).value(), 1u);
  EXPECT_EQ(row("e1"), std::vector<std::string>{"|work"});
  EXPECT_EQ(column("SELECT count(*) FROM documents_fts"), std::vector<std::string>{"3"});  // p, j1's folder, e1
}

// The records facade's checkpoint copies what its connection committed from the log back into the
// database file: a copy of the file alone, without its log, then holds it.
TEST(RecordsCheckpoint, TheDatabaseFileAloneHoldsWhatWasCommitted) {
  const store::testing::TempDir dir;
  const std::string path = dir.file("workspace.wheel");
  testing::open_workspace(path);
  auto records = std::move(RecordsFacade::open(path, "dev-1", testing::journal_table())).value();
  ASSERT_TRUE(records->create("kept", "c-1", 1, 1));
  const auto inFileAlone = [&] {
    const std::string copy = dir.file("copy.wheel");
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    store::NativeStore db = store::testing::must(store::NativeStore::open(copy));
    return *store::testing::must(db.all("SELECT count(*) FROM documents WHERE id = 'c-1'", {}))[0].value(0).as_int();
  };
  EXPECT_EQ(inFileAlone(), 0) << "committed into the log only";
  ASSERT_TRUE(records->checkpoint());
  EXPECT_EQ(inFileAlone(), 1);
}

// A copy of the log runs beside the facade's writes: a thread copying it waits neither for the
// file's write gate nor for the facade's lock, which a long commit may hold.
TEST(RecordsCheckpoint, ACopyWaitsForNoWriter) {
  const store::testing::TempDir dir;
  const std::string path = dir.file("workspace.wheel");
  testing::open_workspace(path);
  auto records = std::move(RecordsFacade::open(path, "dev-1", testing::journal_table())).value();
  ASSERT_TRUE(records->checkpoint());  // its connection opened
  ASSERT_TRUE(records->create("kept", "c-1", 1, 1));
  std::optional<WriteGate::Turn> writing;
  writing.emplace(*WriteGate::for_file(path));  // a writer of the file under way
  auto copied = std::async(std::launch::async, [&] { return bool(records->checkpoint()); });
  const bool waited = copied.wait_for(std::chrono::seconds(5)) == std::future_status::timeout;
  writing.reset();
  EXPECT_FALSE(waited) << "the copy waited for the writer";
  EXPECT_TRUE(copied.get());
}

TEST(WriteGate, OneGatePerFileWhateverItsSpelling) {
  const std::string dir = ::testing::TempDir();
  const std::shared_ptr<WriteGate> gate = WriteGate::for_file(dir + "/w.db");
  EXPECT_EQ(WriteGate::for_file(dir + "/./sub/../w.db"), gate);
  EXPECT_NE(WriteGate::for_file(dir + "/other.db"), gate);
  EXPECT_EQ(WriteGate::for_file("file:w.db?mode=memory"), WriteGate::for_file("file:w.db?mode=memory"));
}

}  // namespace
}  // namespace ostrel::records

namespace ostrel::records {
namespace {

std::int64_t countIn(store::Store& db, const std::string& sql) {
  return *store::testing::must(db.all(sql, {}))[0].value(0).as_int();
}

// A bulk transaction: the writes it joins stand together at its end and not before, and another
// writer of the file waits for it, seen waiting by the facade that holds it.
TEST(RecordsBulk, ItsWritesStandTogetherAtItsEndWhileAnotherWriterWaits) {
  const store::testing::TempDir dir;
  const std::string path = dir.file("workspace.wheel");
  testing::open_workspace(path);
  auto records = std::move(RecordsFacade::open(path, "dev-1", testing::journal_table())).value();
  auto journals = std::move(JournalsFacade::open(path, "dev-2")).value();
  store::NativeStore reader = store::testing::must(store::NativeStore::open(path));
  const auto stored = [&] { return countIn(reader, "SELECT count(*) FROM documents WHERE id IN ('a', 'b', 'j1')"); };

  ASSERT_TRUE(records->begin_bulk());
  EXPECT_FALSE(records->begin_bulk()) << "one at a time";
  ASSERT_TRUE(records->create("one", "a", 1, 1));
  ASSERT_TRUE(records->create("two", "b", 2, 2));
  EXPECT_EQ(stored(), 0);
  EXPECT_FALSE(records->bulk_waited_on().value());
  auto other = std::async(std::launch::async, [&] { return bool(journals->create("Work", std::nullopt, "j1", 3, 3)); });
  bool seen = false;
  for (int i = 0; i < 500 && !seen; ++i) {
    seen = records->bulk_waited_on().value();
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "written inside the bulk";
  ASSERT_TRUE(records->end_bulk());
  EXPECT_TRUE(other.get());
  EXPECT_EQ(stored(), 3);
  EXPECT_FALSE(records->end_bulk()) << "none open";
}

// A bulk's commit leaves the log to its owner's copies while it holds up to four times the
// connection's bound, and copies it past that; the bound is back after the bulk.
TEST(RecordsBulk, ItsCommitLeavesTheLogForItsOwnerToCopyUpToABound) {
  const store::testing::TempDir dir;
  const std::string path = dir.file("workspace.wheel");
  store::NativeStore db = testing::open_workspace(path);
  ASSERT_TRUE(db.exec("PRAGMA wal_autocheckpoint=40"));  // 20 entries below write some 90 pages
  auto records =
      std::move(RecordsFacade::over(std::make_unique<store::NativeStore>(std::move(db)), "dev-1", testing::journal_table()))
          .value();
  store::NativeStore reader = store::testing::must(store::NativeStore::open(path));
  ASSERT_TRUE(reader.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  const auto fileSize = [&] { return std::filesystem::file_size(path); };
  const std::string body(3000, 'w');
  const auto bulk = [&](const std::string& prefix, int count) {
    ASSERT_TRUE(records->begin_bulk());
    for (int i = 0; i < count; ++i) ASSERT_TRUE(records->create(body, prefix + std::to_string(i), i, i));
    ASSERT_TRUE(records->end_bulk());
  };

  auto before = fileSize();
  bulk("some-", 20);
  EXPECT_EQ(fileSize(), before) << "the commit copied the log";
  EXPECT_EQ(countIn(reader, "SELECT count(*) FROM documents WHERE id LIKE 'some-%'"), 20);

  ASSERT_TRUE(records->create(body, "alone", 30, 30));
  EXPECT_GT(fileSize(), before) << "a commit of its own copies the log past the bound";

  before = fileSize();
  bulk("many-", 60);
  EXPECT_GT(fileSize(), before) << "a log past four bounds is copied by the bulk's commit";
}

// A connection whose commits fail, as on a full disk.
class CommitFails final : public store::Store {
 public:
  explicit CommitFails(store::NativeStore inner) : inner_(std::move(inner)) {}

 protected:
  store::StoreResult<std::vector<store::Row>> do_all(std::string_view sql, const store::Params& params) override {
    return inner_.all(sql, params);
  }
  store::StoreStatus do_run(std::string_view sql, const store::Params& params) override {
    return inner_.run(sql, params);
  }
  store::StoreResult<std::optional<int64_t>> do_insert(std::string_view sql, const store::Params& params) override {
    return inner_.insert(sql, params);
  }
  store::StoreStatus do_exec(std::string_view sql) override {
    if (sql == "COMMIT") return err(store::StoreError::backend("database or disk is full"));
    return inner_.exec(sql);
  }

 private:
  store::NativeStore inner_;
};

// A bulk whose commit fails says so and leaves none of its writes; the connection writes on.
TEST(RecordsBulk, ACommitThatFailsLeavesNoneOfItsWrites) {
  const store::testing::TempDir dir;
  const std::string path = dir.file("workspace.wheel");
  testing::open_workspace(path);
  auto records = std::move(RecordsFacade::over(std::make_unique<CommitFails>(testing::open_workspace(path)), "dev-1",
                                               testing::journal_table()))
                     .value();
  ASSERT_TRUE(records->begin_bulk());
  ASSERT_TRUE(records->create("one", "a", 1, 1));
  EXPECT_FALSE(records->end_bulk());
  EXPECT_EQ(records->get("a").value(), std::nullopt);
  ASSERT_TRUE(records->create("two", "b", 2, 2));
  store::NativeStore reader = store::testing::must(store::NativeStore::open(path));
  EXPECT_EQ(countIn(reader, "SELECT count(*) FROM documents WHERE id = 'b'"), 1);
}

// A large write keeps its pages in memory while it runs, and its connection holds no more than
// SQLite's own page cache once it is over: a plan applied alone, or bulks (a first read's), whose
// pages last for the bulks after them up to the log's next copy.
TEST(RecordsLargeWrite, ItsPagesStayInMemoryOnlyWhileItRuns) {
  constexpr int kEntries = 2000;
  constexpr std::int64_t kMiB = 1 << 20;
  const std::string body(4000, 'w');  // some 20 MB of pages in all, with revisions and search rows
  struct Road {
    const char* name;
    std::function<void(RecordsFacade&)> write;
  };
  const Road roads[] = {
      {"bulk",
       [&](RecordsFacade& records) {
         const std::int64_t before = sqlite3_memory_used();
         ASSERT_TRUE(records.begin_bulk());
         for (int i = 0; i < kEntries; ++i) ASSERT_TRUE(records.create(body, "e" + std::to_string(i), i, i));
         EXPECT_GT(sqlite3_memory_used() - before, 8 * kMiB) << "spilled before its commit";
         ASSERT_TRUE(records.end_bulk());
         EXPECT_GT(sqlite3_memory_used() - before, 8 * kMiB) << "let go before the next bulk";
         ASSERT_TRUE(records.checkpoint());
       }},
      {"plan alone",
       [&](RecordsFacade& records) {
         std::vector<markdown::ReconcileItem> plan;
         for (int i = 0; i < kEntries; ++i) {
           plan.emplace_back(markdown::item::Create{"e" + std::to_string(i), body, std::nullopt});
         }
         ASSERT_TRUE(records.apply_reconcile(plan, 1, 1, std::nullopt));
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const store::testing::TempDir dir;
    const std::string path = dir.file("workspace.wheel");
    testing::open_workspace(path);
    auto records = std::move(RecordsFacade::open(path, "dev-1", testing::journal_table())).value();
    const std::int64_t before = sqlite3_memory_used();
    road.write(*records);
    EXPECT_LT(sqlite3_memory_used() - before, 4 * kMiB) << "pages kept after the write";
    store::NativeStore reader = store::testing::must(store::NativeStore::open(path));
    EXPECT_EQ(countIn(reader, "SELECT count(*) FROM documents"), kEntries);
  }
}

}  // namespace
}  // namespace ostrel::records
