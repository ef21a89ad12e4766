// The errors the records library's interface reports besides RecordsError and SearchError.
// Kind values are the wire tags.
#pragma once

#include <cstdint>
#include <string>

#include "records/documents_error.h"
#include "records/items_repo.h"
#include "store/error.h"

namespace ostrel::records {

// Thrown by the journals and documents facades and the reserved-node functions.
struct DocumentsRepoError {
  enum class Kind : int32_t { InvalidJson = 1, Store = 2 };
  Kind kind = Kind::Store;
  std::string message;

  static DocumentsRepoError invalid_json(std::string m) { return {Kind::InvalidJson, std::move(m)}; }
  static DocumentsRepoError store(std::string m) { return {Kind::Store, std::move(m)}; }
  static DocumentsRepoError from(const DocumentsError& e) { return store(e.message()); }
  static DocumentsRepoError from(const store::StoreError& e) { return store(e.message()); }
  bool operator==(const DocumentsRepoError&) const = default;
};

// Thrown by the items facade; the same cases as DocumentsRepoError.
struct ItemsRepoError {
  enum class Kind : int32_t { InvalidJson = 1, Store = 2 };
  Kind kind = Kind::Store;
  std::string message;

  static ItemsRepoError invalid_json(std::string m) { return {Kind::InvalidJson, std::move(m)}; }
  static ItemsRepoError store(std::string m) { return {Kind::Store, std::move(m)}; }
  static ItemsRepoError from(const ItemsError& e) { return store(e.message()); }
  static ItemsRepoError from(const store::StoreError& e) { return store(e.message()); }
  bool operator==(const ItemsRepoError&) const = default;
};

// Thrown by the item functions.
struct ItemError {
  enum class Kind : int32_t { InvalidJson = 1, IllegalTransition = 2, WaitingReasonRequired = 3 };
  Kind kind = Kind::InvalidJson;
  std::string message;  // InvalidJson
  std::string from;     // IllegalTransition: state wire names
  std::string to;

  static ItemError invalid_json(std::string m) { return {Kind::InvalidJson, std::move(m), {}, {}}; }
  bool operator==(const ItemError&) const = default;
};

}  // namespace ostrel::records
