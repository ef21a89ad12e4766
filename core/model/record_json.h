// The JSON texts of Record (written by the core) and RecordQuery (read by the core).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"
#include "result/result.h"

namespace ostrel::model {

// Compact; keys id, createdAt, updatedAt, deletedAt (null when absent), deviceId and
// lamport (left out when absent), body, title (null when absent), tags.
std::string record_json(const Record& record);
std::string records_json(const std::vector<Record>& records);

// An object with the optional keys "includeDeleted" (boolean), "tag" and "journalId" (texts);
// null counts as absent and other keys are skipped. An array of up to three values in that
// order is read too. Fails with the reader's description, naming line and column, on text
// that is not one JSON value, a repeated key, or a value of the wrong type.
Result<RecordQuery, std::string> parse_record_query(std::string_view text);

}  // namespace ostrel::model
