/*
 * Wraps the typed merge operations in JSON: each function parses both arguments, merges, and
 * serialises the result, returning at the first failure.
 */
#include "sync/merge_json.h"

#include "sync/codec.h"
#include "sync/merge.h"

namespace ostrel::sync {

Result<std::string, MergeError> merge_records_json(std::string_view a, std::string_view b) {
  auto ra = record_from_json(a);
  if (!ra) return err(std::move(ra).error());
  // `b` is parsed before the ids are compared, so a malformed `b` gives InvalidJson, not
  // DifferentRecords.
  auto rb = record_from_json(b);
  if (!rb) return err(std::move(rb).error());
  auto merged = merge_records(*ra, *rb);
  if (!merged) return err(std::move(merged).error());
  return record_to_json(*merged);
}

Result<std::string, MergeError> merge_envelope_lists_json(std::string_view local, std::string_view remote) {
  auto l = envelopes_from_json(local);
  if (!l) return err(std::move(l).error());
  auto r = envelopes_from_json(remote);
  if (!r) return err(std::move(r).error());
  EnvelopeMap by_id;
  merge_list_by_id(by_id, *l);
  // Folded second, so `remote` is the incoming side against entries held from `local` and supplies
  // the schema fields on a full tie.
  merge_list_by_id(by_id, *r);
  return envelopes_to_json(sorted_envelopes(std::move(by_id)));
}

Result<std::string, MergeError> plan_replica_merge_json(std::string_view local, std::string_view siblings) {
  auto l = envelopes_from_json(local);
  if (!l) return err(std::move(l).error());
  auto s = envelope_lists_from_json(siblings);
  if (!s) return err(std::move(s).error());
  return plan_to_json(plan_replica_merge_with(*l, *s));
}

}  // namespace ostrel::sync
