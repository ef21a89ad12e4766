/*
 * Decides between versions of a record, combines them, and applies that pairwise merge to whole
 * lists. Lists are folded one after another into a map keyed by record id, which is then flattened
 * into a sorted list, so the map's unspecified iteration order does not reach the output. Planning
 * runs the same fold over the local list and its siblings, then compares each merged envelope with
 * the local one to find what has to be written back.
 */
#include "sync/merge.h"

#include <algorithm>
#include <string_view>

#include "sync/codec.h"

namespace ostrel::sync {

namespace {

std::string_view device_of(const SyncableRecord& r) {
  return r.device_id ? std::string_view(*r.device_id) : std::string_view();
}

// Both versions are of one record; `a_wins` is the winner test's outcome.
SyncableRecord merge_versions(const SyncableRecord& a, const SyncableRecord& b, bool a_wins) {
  // updatedAt and the extra keys come from the winner, even if the loser was updated later. With a
  // = {lamport 5, createdAt 20} and b = {lamport 3, createdAt 10, deletedAt 7}, the result is a's
  // fields with createdAt 10 and deletedAt 7, so it can differ from both inputs.
  SyncableRecord out = a_wins ? a : b;
  out.created_at = std::min(a.created_at, b.created_at);
  if (a.deleted_at && b.deleted_at) out.deleted_at = std::max(*a.deleted_at, *b.deleted_at);
  else out.deleted_at = a.deleted_at ? a.deleted_at : b.deleted_at;
  return out;
}

RecordEnvelope merge_envelopes(const RecordEnvelope& held, const RecordEnvelope& incoming) {
  bool held_wins = a_is_newer(held.record, incoming.record);
  const RecordEnvelope& winner = held_wins ? held : incoming;
  return RecordEnvelope{winner.schema_id, winner.schema_version,
                        merge_versions(held.record, incoming.record, held_wins)};
}

}  // namespace

bool a_is_newer(const SyncableRecord& a, const SyncableRecord& b) {
  int64_t la = a.lamport.value_or(0), lb = b.lamport.value_or(0);
  if (la != lb) return la > lb;
  std::string_view da = device_of(a), db = device_of(b);
  if (da != db) return da > db;
  // Reached only on equal lamport and device id; serialising both records is the costly step, so
  // it comes last.
  return stable_repr(a) > stable_repr(b);
}

Result<SyncableRecord, MergeError> merge_records(const SyncableRecord& a, const SyncableRecord& b) {
  if (a.id != b.id) return err(DifferentRecords{a.id, b.id});
  return merge_versions(a, b, a_is_newer(a, b));
}

Result<RecordEnvelope, MergeError> merge_record_envelopes(const RecordEnvelope& held,
                                                          const RecordEnvelope& incoming) {
  if (held.record.id != incoming.record.id) return err(DifferentRecords{held.record.id, incoming.record.id});
  return merge_envelopes(held, incoming);
}

void merge_list_by_id(EnvelopeMap& by_id, const EnvelopeList& list) {
  for (const RecordEnvelope& incoming : list) {
    // try_emplace leaves an existing entry untouched, so the held version is still there to be
    // merged with the incoming one.
    auto [it, added] = by_id.try_emplace(incoming.record.id, incoming);
    if (!added) it->second = merge_envelopes(it->second, incoming);
  }
}

EnvelopeList sorted_envelopes(EnvelopeMap by_id) {
  EnvelopeList out;
  out.reserve(by_id.size());
  for (auto& entry : by_id) out.push_back(std::move(entry.second));
  std::stable_sort(out.begin(), out.end(), [](const RecordEnvelope& x, const RecordEnvelope& y) {
    if (x.record.created_at != y.record.created_at) return x.record.created_at > y.record.created_at;
    return x.record.id < y.record.id;
  });
  return out;
}

bool records_converged(const SyncableRecord& local, const SyncableRecord& merged) {
  // These field tests are shortcuts that avoid building two texts. They treat an absent lamport
  // like 0 and an absent device id like an empty one; the final text comparison tells those apart.
  if (local.lamport.value_or(0) != merged.lamport.value_or(0)) return false;
  if (device_of(local) != device_of(merged)) return false;
  if (local.deleted_at != merged.deleted_at) return false;
  if (local.created_at != merged.created_at) return false;
  return stable_repr(local) == stable_repr(merged);
}

ReplicaMergePlan plan_replica_merge_with(const EnvelopeList& local, const std::vector<EnvelopeList>& siblings) {
  EnvelopeMap by_id;
  merge_list_by_id(by_id, local);
  for (const EnvelopeList& sibling : siblings) merge_list_by_id(by_id, sibling);

  ReplicaMergePlan plan;
  plan.merged = sorted_envelopes(std::move(by_id));

  // A repeated local id is represented by its last occurrence.
  std::unordered_map<std::string_view, const SyncableRecord*> local_by_id;
  // The map's keys are views of ids inside `local`, which outlives it. If `local` holds r with
  // lamport 2 and then r with lamport 1, the merge keeps 2 but the comparison uses 1, so r goes
  // into to_upsert.
  for (const RecordEnvelope& e : local) local_by_id[e.record.id] = &e.record;

  for (const RecordEnvelope& e : plan.merged) {
    auto it = local_by_id.find(e.record.id);
    if (it == local_by_id.end() || !records_converged(*it->second, e.record)) plan.to_upsert.push_back(e);
  }
  return plan;
}

}  // namespace ostrel::sync
