// Shared by the records binding's tests: a workspace file in a private directory, and the
// typed error a call throws.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "OstrelBinding/ostrel_records.h"
#include "OstrelBinding/ostrel_store.h"

namespace ostrel::binding::records {

inline void PrintTo(const RecordsError& e, std::ostream* os) { *os << e.errorDescription(); }
inline void PrintTo(const DocumentsRepoError& e, std::ostream* os) { *os << e.errorDescription(); }
inline void PrintTo(const ItemsRepoError& e, std::ostream* os) { *os << e.errorDescription(); }
inline void PrintTo(const SearchError& e, std::ostream* os) { *os << e.errorDescription(); }
inline void PrintTo(const ItemError& e, std::ostream* os) { *os << e.errorDescription(); }

namespace testing {

// A private directory removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvra-recabi-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A workspace file with the journal and task schemas, as the application sets it up.
class Workspace : public ::testing::Test {
 protected:
  Workspace() : path(dir.file("workspace.wheel")) {
    for (auto app : {store::AppSchema::nuvra, store::AppSchema::brackwheel}) {
      const store::SchemaBundle bundle = store::schemaBundle(app);
      store::openAndRunMigrations(path, bundle.migrations, bundle.metaTable);
    }
  }
  TempDir dir;
  const std::string path;
};

// The error of type E that f throws, or none when it succeeds.
template <class E>
std::optional<E> thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e;
  }
  return std::nullopt;
}

inline const RecordTable kJournalTable{"documents", "document_tags", "document_id", 200000,
                                       "log",       "documents_fts", "revisions",     "created_offset"};

}  // namespace testing
}  // namespace ostrel::binding::records
