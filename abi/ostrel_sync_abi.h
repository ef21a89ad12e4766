// Interface of ostrel_sync, the replica merge: JSON text in, JSON text out.
#pragma once

#include "ostrel_declare.h"

namespace ostrel::abi::sync {

// The ids keep the order of the arguments, a before b; as both are Strings, a swap would not show
// up in the type check.
struct MergeError
    : Enum<"MergeError",
           Case<"DifferentRecords", Field<"a", String, "the first argument's id">,
                Field<"b", String, "the second argument's id">>,
           Case<"InvalidJson", Field<"message", String, "the JSON reader's description">>> {};

}  // namespace ostrel::abi::sync

// Records cross as JSON inside String arguments, so their fields are not declared here, and
// malformed text is found only at run time, as InvalidJson.
#define OSTREL_SYNC_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                              \
  FUNC(sync, merge_envelope_lists, "Merges two JSON lists of record envelopes; the merged list as JSON text.",        \
       String, MergeError, Arg<"local", String>, Arg<"remote", String>)                                               \
  FUNC(sync, merge_records, "Merges two versions of one record (JSON); the winner as JSON text.", String, MergeError, \
       Arg<"a", String>, Arg<"b", String>)                                                                            \
  FUNC(sync, plan_replica_merge, "The merge plan of a local replica against its siblings, as JSON text.", String,     \
       MergeError, Arg<"local", String>, Arg<"siblings", String>)

// All three entries are plain functions, so no object lives between calls.
OSTREL_ABI_LIBRARY(sync, OSTREL_SYNC_INTERFACE)
