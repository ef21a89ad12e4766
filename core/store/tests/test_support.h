// Small helpers shared by the store tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/native_store.h"
#include "store/render.h"

namespace ostrel::store::testing {

// The value of a successful result; a failure throws, which fails the test with its message.
template <class T>
T must(StoreResult<T> r) {
  if (!r) throw std::runtime_error(r.error().message());
  return std::move(r).value();
}
inline void must(StoreStatus r) {
  if (!r) throw std::runtime_error(r.error().message());
}

// The message of a result that must have failed.
template <class R>
std::string failure(const R& r) {
  if (r.ok()) return "<succeeded>";
  return r.error().message();
}

inline NativeStore memory_store() { return must(NativeStore::open_in_memory()); }

// A private directory removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvra-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A short text for a value: NULL, 5, 1.5, the text itself, or x'0102'.
inline std::string plain(const SqlValue& v) {
  switch (v.kind()) {
    case SqlKind::Null: return "NULL";
    case SqlKind::Int: return std::to_string(*v.as_int());
    case SqlKind::Real: return std::to_string(*v.as_real());
    case SqlKind::Text: return *v.as_text();
    case SqlKind::Blob: {
      std::string out = "x'";
      for (auto b : *v.as_blob()) {
        const char* hex = "0123456789abcdef";
        out += hex[b >> 4];
        out += hex[b & 15];
      }
      return out + "'";
    }
  }
  return "?";
}

// Every row as its plain values joined by "|"; handy for comparing whole results.
inline std::vector<std::string> rows_of(Store& store, const std::string& sql, const Params& params = {}) {
  std::vector<std::string> out;
  for (const Row& row : must(store.all(sql, params))) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i == 0 ? "" : "|") + plain(row.value(i));
    out.push_back(line);
  }
  return out;
}

}  // namespace ostrel::store::testing
