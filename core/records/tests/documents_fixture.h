// A documents repository over a fresh workspace file brought up to date by the schema
// bundles, with a second connection to the same file for looking at the rows directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/documents_repo.h"
#include "store/migrate.h"
#include "store/native_store.h"
#include "store/schemas.h"
#include "store/tests/test_support.h"

namespace ostrel::records::testing {

using store::testing::must;

// The value of a successful result; a failure throws, which fails the test with its message.
template <class T>
T must(DocResult<T> r) {
  if (!r) throw std::runtime_error(r.error().message());
  return std::move(r).value();
}
inline void must(DocResult<void> r) {
  if (!r) throw std::runtime_error(r.error().message());
}

// The display text of a result that must have failed.
template <class R>
std::string failure(const R& r) {
  return r.ok() ? "<succeeded>" : r.error().message();
}

class DocumentsDb : public ::testing::Test {
 protected:
  DocumentsDb() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvra-docs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    const std::string path = (dir_ / "workspace.db").string();
    auto native = std::make_unique<store::NativeStore>(must(store::NativeStore::open(path)));
    for (auto app : {store::AppSchema::nuvra, store::AppSchema::documents}) {
      const store::SchemaBundle bundle = store::schema_bundle(app);
      must(store::run_migrations(*native, bundle.migrations, bundle.meta_table));
    }
    repo = std::make_unique<DocumentsRepo>(std::move(native), "dev-1");
    raw = std::make_unique<store::NativeStore>(must(store::NativeStore::open(path)));
  }
  ~DocumentsDb() override {
    repo.reset();
    raw.reset();
    std::filesystem::remove_all(dir_);
  }

  // One column of every row of a query, as text ("NULL" for null).
  std::vector<std::string> column(const std::string& sql, const store::Params& params = {}) {
    std::vector<std::string> out;
    for (const store::Row& row : must(raw->all(sql, params))) {
      const store::SqlValue& v = row.value(0);
      out.push_back(v.as_text() ? *v.as_text() : v.as_int() ? std::to_string(*v.as_int()) : "NULL");
    }
    return out;
  }

  // A journal entry as the records service writes it: kind log, no parent, no position.
  void insert_entry(const std::string& id, const std::optional<std::string>& journal, int64_t deleted_at = 0) {
    must(
        raw->run("INSERT INTO documents (id, body, title, created_at, updated_at, deleted_at, device_id, lamport, rev, "
                 "base, journal_id) VALUES (?, 'entry body', NULL, 5, 5, ?, 'other', 1, 'sha256:r', NULL, ?)",
                 {id, deleted_at ? store::SqlValue(deleted_at) : store::SqlValue(),
                  journal ? store::SqlValue(*journal) : store::SqlValue()}));
  }

  std::string path() const { return (dir_ / "workspace.db").string(); }

  std::unique_ptr<DocumentsRepo> repo;
  std::unique_ptr<store::NativeStore> raw;

 private:
  std::filesystem::path dir_;
};

}  // namespace ostrel::records::testing
