// Syncable records, their envelopes and the merge library's error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel::sync {

using Json = nlohmann::json;

// One version of one record. `extra` holds every other key of the record's
// JSON object, ordered by key bytes; it never holds one of the six named keys.
struct SyncableRecord {
  std::string id;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> deleted_at;  // present: the record is a tombstone
  std::optional<std::string> device_id;
  std::optional<int64_t> lamport;
  Json::object_t extra;
};

struct RecordEnvelope {
  std::string schema_id;
  int64_t schema_version = 0;
  SyncableRecord record;
};

using EnvelopeList = std::vector<RecordEnvelope>;

struct ReplicaMergePlan {
  EnvelopeList merged;
  EnvelopeList to_upsert;
};

// merge_records got two records whose ids differ, in argument order.
struct DifferentRecords {
  std::string a;
  std::string b;
};

// An argument could not be read as the JSON expected.
struct InvalidJson {
  std::string message;
};

// The alternative index plus one is the error's case index on the wire.
using MergeError = std::variant<DifferentRecords, InvalidJson>;

}  // namespace ostrel::sync
