// The rules every stored record goes through: SQL identifiers, the body check, the facts
// derived from a body, and the creation-time texts that revision ids are hashed with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/records_error.h"
#include "result/result.h"

namespace ostrel::records {

using RecordsStatus = Result<void, RecordsError>;

// The seconds of -9999-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the instants a date-time text holds.
inline constexpr int64_t kMinSeconds = -377'705'116'800;
inline constexpr int64_t kMaxSeconds = 253'402'300'799;

// An ASCII letter or "_", then ASCII letters, digits or "_"; else InvalidIdentifier.
RecordsStatus validate_identifier(std::string_view name);

// BodyEmpty when nothing but Unicode white space; TooLarge when the untrimmed body is
// longer than `limit` UTF-16 code units.
RecordsStatus validate_body(std::string_view body, uint32_t limit);

struct Derived {
  std::optional<std::string> title;
  std::vector<std::string> tags;
};

// Title and hashtags of the untrimmed body.
Derived derive(std::string_view body);

// RFC 3339 in UTC to the second, then ".fraction" without trailing zeros when the
// milliseconds are not zero, then "Z". Fails with Store outside the years 0 to 9999.
Result<std::string, RecordsError> epoch_ms_to_iso(int64_t ms);

// The instant `ms` as an RFC 3339 text: at `offset_minutes` east of UTC when given (never "Z"),
// else as epoch_ms_to_iso writes it.
Result<std::string, RecordsError> epoch_ms_to_iso_at(int64_t ms, std::optional<int64_t> offset_minutes);

// The zone offset, in minutes east of UTC, an RFC 3339 date-time is written in ("Z": 0); none
// when the text is not one.
std::optional<int64_t> iso_offset_minutes(std::string_view text);

// The revision of an entry's `body` created at `created_at`, as every write of it hashes it.
Result<std::string, RecordsError> entry_rev(const std::string& id, int64_t created_at, const std::string& body);

// The instant of an RFC 3339 date-time with a zone, sub-milliseconds cut toward zero.
Result<int64_t, RecordsError> iso_to_epoch_ms(std::string_view text);

}  // namespace ostrel::records
