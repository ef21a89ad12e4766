/*
 * Checks bodies and identifiers, and converts creation times between epoch milliseconds and RFC
 * 3339 text. The conversions split an instant into whole seconds and a rest, rounding so that
 * times before 1970 come out right. entry_rev builds on the UTC form, so a revision id depends on
 * the entry's id, instant and body, and not on the zone the entry was written in.
 */
#include "records/record_rules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include "markdown/derive.h"
#include "markdown/local_time.h"
#include "markdown/rev.h"
#include "text/utf8.h"
#include "store/migrate.h"

namespace ostrel::records {
namespace {

// C++ division cuts toward zero, which would put instants before 1970 in the wrong second or day.
// This rounds down instead: floor_div(-1, 1000) is -1, not 0.
int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

RecordsStatus validate_identifier(std::string_view name) {
  if (!store::validate_identifier(name)) return err(RecordsError::invalid_identifier(std::string(name)));
  return {};
}

RecordsStatus validate_body(std::string_view body, uint32_t limit) {
  if (text::trim_white_space(body).empty()) return err(RecordsError::body_empty());
  uint64_t units = 0;
  // A scalar above U+FFFF takes a surrogate pair in UTF-16 and so counts 2; next_scalar moves i
  // past the bytes it read.
  for (size_t i = 0; i < body.size();) units += text::next_scalar(body, i) > 0xFFFF ? 2 : 1;
  if (units > limit) {
    // The error holds 32 bits, so a larger count is reported as the largest value that fits.
    const uint64_t max = std::numeric_limits<uint32_t>::max();
    return err(RecordsError::too_large(static_cast<uint32_t>(units < max ? units : max), limit));
  }
  return {};
}

Derived derive(std::string_view body) { return {markdown::extract_title(body), markdown::extract_hashtags(body)}; }

Result<std::string, RecordsError> epoch_ms_to_iso(int64_t ms) {
  using namespace std::chrono;
  const int64_t seconds = floor_div(ms, 1000);
  // The rest matching the floored seconds, from 0 to 999: for ms = -1 the seconds are -1 and the
  // rest is 999, which prints as 1969-12-31T23:59:59.999Z.
  const int64_t millis = ms % 1000 < 0 ? ms % 1000 + 1000 : ms % 1000;
  if (seconds < kMinSeconds || seconds > kMaxSeconds) {
    return err(RecordsError::store("timestamp " + std::to_string(ms) +
                                   " out of range: the date-time lies outside the years -9999 to 9999"));
  }
  const int64_t day = floor_div(seconds, 86400);
  const int64_t second_of_day = seconds - day * 86400;
  const year_month_day date{sys_days{days{day}}};
  // The range check above lets negative years through; they are refused here with a message of
  // their own.
  if (static_cast<int>(date.year()) < 0) {
    return err(RecordsError::store("timestamp " + std::to_string(ms) +
                                   " \xE2\x86\x92 ISO: a year before 0000 has no RFC 3339 form"));
  }
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                        static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                        static_cast<int>(second_of_day % 60));
  std::string out(buf, static_cast<size_t>(n));
  // 120 ms gives ".120" and then ".12". As millis is not zero, the trimming stops at a digit
  // before it reaches the point.
  if (millis != 0) {
    n = std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(millis));
    std::string fraction(buf, static_cast<size_t>(n));
    while (fraction.back() == '0') fraction.pop_back();
    out += fraction;
  }
  out += 'Z';
  return out;
}

Result<int64_t, RecordsError> iso_to_epoch_ms(std::string_view text) {
  const auto instant = markdown::parse_rfc3339(text);
  if (!instant) {
    return err(RecordsError::store("created_at " + quoted(std::string(text)) +
                                   " not a tz-bearing instant: expected an RFC 3339 date-time with a zone"));
  }
  // Toward zero: an instant before 1970 with a sub-millisecond rest rounds up.
  int64_t ms = instant->seconds * 1000 + instant->nanos / 1'000'000;
  // For seconds = -1 and nanos = 998'500'000 the sum is -1000 + 998 = -2; adding 1 gives -1, the
  // cut of -1.5 ms toward zero.
  if (instant->seconds < 0 && instant->nanos % 1'000'000 != 0) ms += 1;
  return ms;
}

Result<std::string, RecordsError> epoch_ms_to_iso_at(int64_t ms, std::optional<int64_t> offset_minutes) {
  if (!offset_minutes) return epoch_ms_to_iso(ms);
  auto utc = epoch_ms_to_iso(ms);  // the same range of years as any other creation time
  if (!utc) return utc;
  // The UTC text above serves only to fail on the same instants; the offset is held to one minute
  // short of a day either way.
  return markdown::to_local_iso(ms, static_cast<std::int32_t>(std::clamp<int64_t>(*offset_minutes, -1439, 1439)));
}

std::optional<int64_t> iso_offset_minutes(std::string_view text) {
  const auto instant = markdown::parse_rfc3339(text);
  return instant ? std::optional<int64_t>(instant->offset_minutes) : std::nullopt;
}

Result<std::string, RecordsError> entry_rev(const std::string& id, int64_t created_at, const std::string& body) {
  auto created_iso = epoch_ms_to_iso(created_at);
  if (!created_iso) return err(std::move(created_iso).error());
  auto rev = markdown::compute_rev({id, *created_iso, body});
  if (!rev) return err(RecordsError::store("rev hash: " + rev.error().message()));
  return std::move(*rev);
}

}  // namespace ostrel::records
