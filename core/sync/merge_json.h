// The merge library's operations over JSON text, as the C ABI offers them.
#pragma once

#include <string>
#include <string_view>

#include "result/result.h"
#include "sync/record.h"

namespace ostrel::sync {

// Each reads its first argument, then its second (the first unreadable text gives
// InvalidJson), computes, and returns compact JSON.

// `a`, `b`: one record each; returns the merged record.
Result<std::string, MergeError> merge_records_json(std::string_view a, std::string_view b);

// `local`, `remote`: envelope arrays; returns the merged array in output order.
Result<std::string, MergeError> merge_envelope_lists_json(std::string_view local, std::string_view remote);

// `local`: an envelope array; `siblings`: an array of envelope arrays, one per
// sibling replica. Returns {"merged":[...],"toUpsert":[...]}.
Result<std::string, MergeError> plan_replica_merge_json(std::string_view local, std::string_view siblings);

}  // namespace ostrel::sync
