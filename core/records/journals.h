// Journals: the default journal "root-journal" (its entries are the log documents without a
// journal id) and further journals, each a row of the journals table plus a folder document
// of the same id mounted in the documents tree. The repository operations on journals are
// members of DocumentsRepo; this header holds the values, their JSON and the pure functions
// that name the reserved nodes a documents tree shows above the user's documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/documents_error.h"
#include "result/result.h"
#include "store/value.h"

namespace ostrel::records {

inline constexpr std::string_view kDefaultJournalId = "root-journal";
inline constexpr std::string_view kDraftsRootId = "root-drafts";

struct Journal {
  std::string id;
  std::string name;  // stored trimmed
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> deleted_at;
  std::string device_id;
  int64_t lamport = 0;

  bool operator==(const Journal&) const = default;
};

struct ReservedOwner {
  std::string app;
  std::string label;
  bool operator==(const ReservedOwner&) const = default;
};

struct ReservedMount {
  std::string id;
  std::string title;
  ReservedOwner owner;
  bool operator==(const ReservedMount&) const = default;
};

// app "nuvra", label "Nuvra"; app "drafts", label "Drafts".
ReservedOwner nuvra_owner();
ReservedOwner drafts_owner();

// The name, or "Journal" when it is empty.
std::string journal_title(const Journal& journal);
// nuvra_owner for the default journal or an empty name, else app "nuvra" labelled by the name.
ReservedOwner journal_owner(const Journal& journal);
// One mount per journal in order, then the drafts root; an empty list gives the default
// journal's mount and the drafts root.
std::vector<ReservedMount> reserved_mounts(const std::vector<Journal>& journals);
// The owner of a tree node: the two roots, a listed journal, any "jrnl:" id; else none.
std::optional<ReservedOwner> reserved_node_owner(std::string_view id, const std::vector<Journal>& journals);

// Takes "id", "name", "created_at", "updated_at", "device_id", "lamport" (required kinds) and
// "deleted_at" (when INTEGER); the first column of the wrong kind is a Column error.
DocResult<Journal> row_to_journal(const store::Row& row);

// Compact JSON, keys in field order, "deletedAt" always written.
std::string journal_json(const Journal& journal);
std::string journals_json(const std::vector<Journal>& journals);
// {"app":…,"label":…}
std::string owner_json(const ReservedOwner& owner);
// An array of {"id":…,"title":…,"owner":{…}}.
std::string mounts_json(const std::vector<ReservedMount>& mounts);

// Reads a JSON array of journal objects: keys in any order, all but "deletedAt" required,
// unknown keys skipped, a repeated key refused. Errors carry the reader's message.
Result<std::vector<Journal>, std::string> parse_journal_list(std::string_view json);

}  // namespace ostrel::records
