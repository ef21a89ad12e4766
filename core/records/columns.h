// Typed reads of result columns, and the parameter of an optional text column. A required column
// that is missing or of another type gives "column {name}: expected TEXT, got {value}" (or
// INTEGER), which each caller wraps in its own error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "result/result.h"
#include "store/value.h"

namespace ostrel::records {

Result<std::string, std::string> req_text(const store::Row& row, const char* name);
Result<int64_t, std::string> req_int(const store::Row& row, const char* name);

// The value when the column holds that type, else none.
std::optional<std::string> opt_text(const store::Row& row, const char* name);
std::optional<int64_t> opt_int(const store::Row& row, const char* name);

// The text, or NULL when there is none.
store::SqlValue text_or_null(const std::optional<std::string>& v);
store::SqlValue int_or_null(const std::optional<int64_t>& v);

}  // namespace ostrel::records
