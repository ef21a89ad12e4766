// JSON forms of records, envelope lists and replica merge plans.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"
#include "sync/record.h"

namespace ostrel::sync {

// Readers refuse anything but the expected shape with InvalidJson: a text that is
// not one JSON value, a missing or repeated named key, a value of the wrong type,
// an integer outside the signed 64-bit range or with a fraction or exponent.
Result<SyncableRecord, MergeError> record_from_json(std::string_view text);
// A JSON array of envelopes; an envelope is an object or a three-element array
// [schemaId, schemaVersion, record]; other envelope keys are dropped.
Result<EnvelopeList, MergeError> envelopes_from_json(std::string_view text);
// A JSON array of envelope arrays.
Result<std::vector<EnvelopeList>, MergeError> envelope_lists_from_json(std::string_view text);

// Compact output: "id", "createdAt", "updatedAt", "deletedAt" (null when absent),
// "deviceId" and "lamport" (left out when absent), then the extra keys.
std::string record_to_json(const SyncableRecord& record);
std::string envelopes_to_json(const EnvelopeList& envelopes);
std::string plan_to_json(const ReplicaMergePlan& plan);

// Canonical text of a version: every object's keys in ascending byte order, the
// record's own keys among them; two versions agree in every field exactly when
// their canonical texts are equal.
std::string stable_repr(const SyncableRecord& record);

}  // namespace ostrel::sync
