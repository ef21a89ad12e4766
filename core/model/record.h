// Record and RecordQuery: the core model's journal record and the query that lists records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::model {

// The head every syncable record shares. Times are milliseconds since 1970 UTC.
struct SyncableRecord {
  std::string id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;  // set means soft-deleted
  std::optional<std::string> device_id;
  std::optional<std::int64_t> lamport;
  bool operator==(const SyncableRecord&) const = default;
};

struct Record : SyncableRecord {
  std::string body;
  std::optional<std::string> title;
  std::vector<std::string> tags;  // the body's hashtags, lower-cased, in first-seen order
  // Minutes east of UTC of the zone the entry was written in; none when not known.
  std::optional<std::int64_t> created_offset;
  bool operator==(const Record&) const = default;
};

struct RecordQuery {
  bool include_deleted = false;
  std::optional<std::string> tag;         // compared exactly with the stored tags
  std::optional<std::string> journal_id;  // "root-journal" means the rows of no journal
  bool operator==(const RecordQuery&) const = default;
};

}  // namespace ostrel::model
