// ConflictRepo: the revisions of entries and their open conflicts, in the fixed tables
// "revisions" and "conflicts" of the journal schema.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace ostrel::records {

struct Conflict {
  std::string document_id;
  std::optional<std::string> base_rev;  // the revision the file's version declared as its base
  std::string theirs_rev;               // the file's version, a stored revision
  int64_t detected_at = 0;
  std::optional<int64_t> resolved_at;  // none while open
  bool operator==(const Conflict&) const = default;
};

struct Revision {
  std::string rev;
  std::string document_id;
  std::optional<std::string> parent_rev;
  std::string body;
  int64_t created_at = 0;  // the entry's creation time as hashed into the rev
  int64_t recorded_at = 0;
  std::string device_id;  // "external" for the outside version of a conflict
  int64_t lamport = 0;
  std::string origin;  // "app" or "ingest"
  bool operator==(const Revision&) const = default;
};

// Holds the store by reference; it must outlive the repository. Every failure is the
// store's error; a malformed row is CorruptSchema with the column message.
class ConflictRepo {
 public:
  explicit ConflictRepo(store::Store& store) : store_(&store) {}

  // Stores the file's version as a revision (kept unchanged when that rev exists) and
  // replaces the entry's conflict row with an open one; a conflict still open keeps its base.
  // Run it inside the caller's transaction: the two writes belong together.
  store::StoreStatus write_conflict(std::string_view document_id, const std::optional<std::string>& base_rev,
                                    std::string_view theirs_rev, std::string_view theirs_body, int64_t created_at,
                                    int64_t detected_at);

  // Newest first; equal times by document id, descending.
  store::StoreResult<std::vector<Conflict>> list_open();
  // Open or resolved.
  store::StoreResult<std::optional<Conflict>> get(std::string_view document_id);
  // No conflict row is no error; a resolved conflict takes the new time.
  store::StoreStatus mark_resolved(std::string_view document_id, int64_t resolved_at);
  store::StoreResult<std::optional<std::string>> revision_body(std::string_view rev);
  // Newest first; equal times by rev, descending.
  store::StoreResult<std::vector<Revision>> list_revisions(std::string_view document_id);

 private:
  store::Store* store_;
};

// Compact JSON, keys in field order, absent values as null.
std::string conflict_json(const Conflict& conflict);
std::string conflicts_json(const std::vector<Conflict>& conflicts);
std::string revision_json(const Revision& revision);
std::string revisions_json(const std::vector<Revision>& revisions);

}  // namespace ostrel::records
