// DocumentsError: the error of the documents repository and of the journal operations,
// and the typed column reads that turn a row of the wrong shape into one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "result/result.h"
#include "store/error.h"
#include "store/value.h"

namespace ostrel::records {

struct DocumentsError {
  enum class Kind { Storage, Column, NotFound, Cycle, ReservedRoot, HasChildren, InvalidInput };

  Kind kind = Kind::Storage;
  std::string text;    // Storage, Column, InvalidInput: the message; ReservedRoot: the action word
  std::string id;      // NotFound, Cycle, ReservedRoot, HasChildren: the document id
  std::string parent;  // Cycle: the parent the document was to move under

  DocumentsError() = default;
  // A storage failure, carrying the storage error's display text.
  explicit DocumentsError(const store::StoreError& e);

  static DocumentsError storage(std::string text);
  static DocumentsError column(std::string text);
  static DocumentsError not_found(std::string id);
  static DocumentsError cycle(std::string id, std::string parent);
  static DocumentsError reserved_root(std::string action, std::string id);
  static DocumentsError has_children(std::string id);
  static DocumentsError invalid_input(std::string text);

  // The fixed display text of the case.
  std::string message() const;

  bool operator==(const DocumentsError&) const = default;
};

template <class T>
using DocResult = Result<T, DocumentsError>;

// Column reads by name. The required ones fail with a Column error naming the column and
// the value found ("None" when the row has no such column); the optional ones take the
// value when it has the kind asked for and give none for anything else.
DocResult<std::string> text_column(const store::Row& row, const char* name);
DocResult<int64_t> int_column(const store::Row& row, const char* name);
std::optional<std::string> opt_text_column(const store::Row& row, const char* name);
std::optional<int64_t> opt_int_column(const store::Row& row, const char* name);

}  // namespace ostrel::records
