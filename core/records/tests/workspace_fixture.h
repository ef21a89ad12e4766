// A real workspace database in a temporary directory, the journal's table set, and a
// store that fails one chosen statement.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "markdown/derive.h"
#include "records/records_service.h"
#include "store/schemas.h"
#include "store/tests/test_support.h"

namespace ostrel::records::testing {

using store::testing::must;
using store::testing::rows_of;

// The value of a successful result; a failure throws, which fails the test with its message.
template <class T>
T ok(Result<T, RecordsError> r) {
  if (!r) throw std::runtime_error(r.error().message());
  return std::move(r).value();
}
inline void ok(RecordsStatus r) {
  if (!r) throw std::runtime_error(r.error().message());
}

inline RecordTable journal_table() {
  return {"documents", "document_tags", "document_id", 200000, "log", "documents_fts", "revisions", "created_offset"};
}

inline store::NativeStore open_workspace(const std::string& path) {
  store::NativeStore db = must(store::NativeStore::open(path));
  for (auto app : {store::AppSchema::nuvra, store::AppSchema::brackwheel, store::AppSchema::documents}) {
    const store::SchemaBundle bundle = store::schema_bundle(app);
    must(store::run_migrations(db, bundle.migrations, bundle.meta_table));
  }
  return db;
}

// Passes every statement through, except that the `nth` one containing `needle` fails.
class FailingStore final : public store::Store {
 public:
  FailingStore(store::Store& inner, std::string needle, int nth = 1)
      : inner_(inner), needle_(std::move(needle)), nth_(nth) {}

  int statements = 0;  // every statement seen, savepoints included
  int matches = 0;     // statements holding the needle

 protected:
  store::StoreResult<std::vector<store::Row>> do_all(std::string_view sql, const store::Params& params) override {
    if (trips(sql)) return err(injected());
    return inner_.all(sql, params);
  }
  store::StoreStatus do_run(std::string_view sql, const store::Params& params) override {
    if (trips(sql)) return err(injected());
    return inner_.run(sql, params);
  }
  store::StoreResult<std::optional<int64_t>> do_insert(std::string_view sql, const store::Params& params) override {
    if (trips(sql)) return err(injected());
    return inner_.insert(sql, params);
  }
  store::StoreStatus do_exec(std::string_view sql) override {
    if (trips(sql)) return err(injected());
    return inner_.exec(sql);
  }

 private:
  static store::StoreError injected() { return store::StoreError::backend("injected failure"); }
  bool trips(std::string_view sql) {
    ++statements;
    if (sql.find(needle_) == std::string_view::npos) return false;
    ++matches;
    return --nth_ == 0;
  }

  store::Store& inner_;
  std::string needle_;
  int nth_;
};

class WorkspaceTest : public ::testing::Test {
 protected:
  store::testing::TempDir dir_;
  store::NativeStore db_ = open_workspace(dir_.file("workspace.wheel"));
  RecordsService service_ = ok(RecordsService::make(db_, "DEV-1", journal_table()));

  // Every stored row of the tables a write touches, for before-and-after comparisons.
  std::vector<std::string> snapshot() { return snapshot(db_); }
  static std::vector<std::string> snapshot(store::NativeStore& db) {
    std::vector<std::string> out;
    for (const char* sql : {"SELECT * FROM documents ORDER BY id", "SELECT * FROM document_tags ORDER BY 1, 2",
                            "SELECT rowid, * FROM documents_fts ORDER BY rowid", "SELECT * FROM revisions ORDER BY rev",
                            "SELECT * FROM conflicts ORDER BY document_id"}) {
      out.push_back(std::string("-- ") + sql);
      for (std::string& row : rows_of(db, sql)) out.push_back(std::move(row));
    }
    return out;
  }

  // The tag rows and the full-text row of `id` must say what its entry row implies.
  void expect_derived_rows_agree(const std::string& id) {
    SCOPED_TRACE("derived rows of " + id);
    const store::Row entry = *must(db_.get("SELECT body, IFNULL(title, '') AS title FROM documents WHERE id = ?", {id}));
    const std::string body = *entry.column("body")->as_text();
    const std::vector<std::string> tags = markdown::extract_hashtags(body);
    std::string joined;
    for (const std::string& tag : tags) joined += (joined.empty() ? "" : " ") + tag;

    std::vector<std::string> tag_rows;
    for (const store::Row& row : must(db_.all("SELECT tag FROM document_tags WHERE document_id = ? ORDER BY rowid", {id})))
      tag_rows.push_back(*row.value(0).as_text());
    EXPECT_EQ(tag_rows, tags);

    const auto fts = must(db_.all(
        "SELECT title, hashtags, body FROM documents_fts WHERE rowid = (SELECT rowid FROM documents WHERE id = ?)", {id}));
    ASSERT_EQ(fts.size(), 1u);
    EXPECT_EQ(*fts[0].value(0).as_text(), *entry.column("title")->as_text());
    EXPECT_EQ(*fts[0].value(1).as_text(), joined);
    EXPECT_EQ(*fts[0].value(2).as_text(), body);
  }

  // Ids of the entries whose full-text row matches `query`.
  std::vector<std::string> fts_match(const std::string& query) {
    return rows_of(db_,
                   "SELECT d.id FROM documents_fts JOIN documents d ON d.rowid = documents_fts.rowid "
                   "WHERE documents_fts MATCH ? ORDER BY d.id",
                   {query});
  }
};

}  // namespace ostrel::records::testing
