// The C entry points of libostrel_sync.
#include "ffi/call.h"
#include "ostrel_sync_abi.h"
#include "sync/merge_json.h"
#include "sync/record.h"

namespace ostrel::ffi {
// The Members lists follow the order of the alternatives in sync::MergeError, DifferentRecords
// before InvalidJson, so a change to that variant has to be matched here.
template <>
struct Wire<abi::sync::MergeError>
    : abi::VariantOf<abi::sync::MergeError, sync::MergeError,
                     abi::Members<&sync::DifferentRecords::a, &sync::DifferentRecords::b>,
                     abi::Members<&sync::InvalidJson::message>> {};
}  // namespace ostrel::ffi

OSTREL_FFI_LIBRARY(sync, OSTREL_SYNC_INTERFACE)
OSTREL_FFI_BUFFER_FROM_BYTES(sync)

namespace fn = ostrel::abi::sync::fn;

// Swapping the buffers can change the result: when two envelopes tie completely, the schema fields
// come from `remote`.
extern "C" CoreBuffer ostrel_sync_fn_func_merge_envelope_lists(CoreBuffer local, CoreBuffer remote,
                                                               CoreCallStatus* status) {
  return ostrel::ffi::guarded<fn::merge_envelope_lists>(status, ostrel::sync::merge_envelope_lists_json, local,
                                                        remote);
}

// The merged record is the same for either argument order, but the ids in DifferentRecords follow
// `a`, then `b`.
extern "C" CoreBuffer ostrel_sync_fn_func_merge_records(CoreBuffer a, CoreBuffer b, CoreCallStatus* status) {
  return ostrel::ffi::guarded<fn::merge_records>(status, ostrel::sync::merge_records_json, a, b);
}

// `siblings` is nested one level deeper than `local`: even a single sibling list is passed as
// [[...]].
extern "C" CoreBuffer ostrel_sync_fn_func_plan_replica_merge(CoreBuffer local, CoreBuffer siblings,
                                                             CoreCallStatus* status) {
  return ostrel::ffi::guarded<fn::plan_replica_merge>(status, ostrel::sync::plan_replica_merge_json, local,
                                                      siblings);
}
