// Merging versions of records and whole replica lists. Pure: no state, no clock.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "result/result.h"
#include "sync/record.h"

namespace ostrel::sync {

// True when `a` wins over `b`: the larger lamport (absent = 0), then the larger
// device id (absent = empty, byte order), then the larger canonical text; on a
// full tie `b` wins.
bool a_is_newer(const SyncableRecord& a, const SyncableRecord& b);

// The winner's fields, except that createdAt is the earlier of the two and a
// deletion on either side survives (the later deletedAt). Fails with
// DifferentRecords when the ids differ.
Result<SyncableRecord, MergeError> merge_records(const SyncableRecord& a, const SyncableRecord& b);

// Merges the record of `held` with that of `incoming`; the schema fields come
// from the winner's envelope, from `incoming` on a full tie.
Result<RecordEnvelope, MergeError> merge_record_envelopes(const RecordEnvelope& held,
                                                          const RecordEnvelope& incoming);

using EnvelopeMap = std::unordered_map<std::string, RecordEnvelope>;

// Folds `list` into `by_id` in list order, merging envelopes that share a record id.
void merge_list_by_id(EnvelopeMap& by_id, const EnvelopeList& list);

// Newest createdAt first, equal createdAt by id in ascending byte order.
EnvelopeList sorted_envelopes(EnvelopeMap by_id);

// True when both are the same version (equal canonical texts).
bool records_converged(const SyncableRecord& local, const SyncableRecord& merged);

// Merges the local list with every sibling list; toUpsert holds the merged
// envelopes that the local list lacks or holds in another version.
ReplicaMergePlan plan_replica_merge_with(const EnvelopeList& local, const std::vector<EnvelopeList>& siblings);

}  // namespace ostrel::sync
