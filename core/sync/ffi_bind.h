// How ostrel_sync meets its C interface: its error mapped onto the library's, and each function
// the JSON form of the merge of its name.
#pragma once

#include "ffi/call.h"
#include "ostrel_sync_abi.h"
#include "sync/merge_json.h"
#include "sync/record.h"

namespace ostrel::ffi {
template <>
struct Wire<abi::sync::MergeError>
    : abi::VariantOf<abi::sync::MergeError, sync::MergeError,
                     abi::Members<&sync::DifferentRecords::a, &sync::DifferentRecords::b>,
                     abi::Members<&sync::InvalidJson::message>> {};
}  // namespace ostrel::ffi

namespace ostrel::sync::entry {

using namespace ::ostrel::sync;

inline auto merge_envelope_lists(std::string_view local, std::string_view remote) {
  return merge_envelope_lists_json(local, remote);
}
inline auto merge_records(std::string_view a, std::string_view b) { return merge_records_json(a, b); }
inline auto plan_replica_merge(std::string_view local, std::string_view siblings) {
  return plan_replica_merge_json(local, siblings);
}

}  // namespace ostrel::sync::entry
