/*
 * Turns millisecond instants into local date-time texts and reads RFC 3339 texts back into
 * instants. Both directions meet at a day number plus a second of the day: floor_div makes that
 * split, and the chrono calendar maps day numbers to dates and back. The local texts go through
 * at_offset, which clamps its input, while the parsers and format_utc_millis return nullopt for
 * what they do not accept.
 */
#include "markdown/local_time.h"

#include <algorithm>
#include <cstdio>

namespace ostrel::markdown {
namespace {

using namespace std::chrono;

// -9999-01-03T00:00:00Z and 9999-12-31T00:00:00Z: any offset keeps the local date within
// -9999-01-02 and 9999-12-31.
constexpr std::int64_t kMinMs = -377'704'944'000'000;
constexpr std::int64_t kMaxMs = 253'402'214'400'000;
constexpr std::int32_t kMaxOffset = 23 * 60 + 59;

// Rounds towards minus infinity where plain division truncates, so times before 1970 keep a
// non-negative second of the day: -1 by 1000 has quotient 0 and remainder -1, and gives -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Year with at least four characters, a minus sign counting among them.
void append_year(std::string& out, int year) {
  char buf[16];
  int n = year < 0 ? std::snprintf(buf, sizeof buf, "-%03d", -year) : std::snprintf(buf, sizeof buf, "%04d", year);
  out.append(buf, static_cast<std::size_t>(n));
}

void append2(std::string& out, unsigned v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

void append_date(std::string& out, const year_month_day& d) {
  append_year(out, static_cast<int>(d.year()));
  out += '-';
  append2(out, static_cast<unsigned>(d.month()));
  out += '-';
  append2(out, static_cast<unsigned>(d.day()));
}

// Bounds are tested before any character is read. On failure `value` may be unset or hold a
// partial number, so it is usable only after true.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

LocalDateTime at_offset(std::int64_t ms, std::int32_t offset_minutes) {
  ms = std::clamp(ms, kMinMs, kMaxMs);
  const std::int32_t offset = std::clamp(offset_minutes, -kMaxOffset, kMaxOffset);
  // Both inputs are clamped by now, so the sum cannot overflow. For ms -1 at offset 60, the
  // seconds are -1 + 3600 = 3599, which is day 0 at 00:59:59, and the millisecond below is -1 +
  // 1000 = 999.
  const std::int64_t secs = floor_div(ms, 1000) + std::int64_t{offset} * 60;
  const std::int64_t day = floor_div(secs, 86400);
  const std::int64_t sod = secs - day * 86400;
  LocalDateTime t;
  t.date = year_month_day{sys_days{days{day}}};
  t.hour = static_cast<int>(sod / 3600);
  t.minute = static_cast<int>(sod / 60 % 60);
  t.second = static_cast<int>(sod % 60);
  t.millisecond = static_cast<int>(ms - floor_div(ms, 1000) * 1000);
  t.offset_minutes = offset;
  return t;
}

std::string to_local_iso(std::int64_t ms, std::int32_t offset_minutes) {
  const LocalDateTime t = at_offset(ms, offset_minutes);
  std::string out;
  out.reserve(29);
  append_date(out, t.date);
  out += 'T';
  append2(out, t.hour);
  out += ':';
  append2(out, t.minute);
  out += ':';
  append2(out, t.second);
  out += '.';
  out += static_cast<char>('0' + t.millisecond / 100);
  append2(out, t.millisecond % 100);
  // The sign is written apart because append2 takes unsigned values: -90 gives "-01:30", and 0
  // gives "+00:00".
  out += t.offset_minutes < 0 ? '-' : '+';
  const int abs = t.offset_minutes < 0 ? -t.offset_minutes : t.offset_minutes;
  append2(out, abs / 60);
  out += ':';
  append2(out, abs % 60);
  return out;
}

std::string local_day_key(std::int64_t ms, std::int32_t offset_minutes) {
  std::string out;
  append_date(out, at_offset(ms, offset_minutes).date);
  return out;
}

std::optional<year_month_day> parse_date(std::string_view s) {
  int y, m, d;
  // The size test comes first so that the indexing after it stays in bounds, and y, m and d are
  // read only once all three digits calls have set them.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4, y) || !digits(s, 5, 2, m) ||
      !digits(s, 8, 2, d)) {
    return std::nullopt;
  }
  const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<Instant> parse_rfc3339(std::string_view s) {
  if (s.size() < 20) return std::nullopt;
  const auto date = parse_date(s.substr(0, 10));
  if (!date || static_cast<unsigned char>(s[10]) >= 0x80) return std::nullopt;
  int hh, mm, ss;
  // A second of 60 is refused, so leap seconds do not parse.
  if (!digits(s, 11, 2, hh) || s[13] != ':' || !digits(s, 14, 2, mm) || s[16] != ':' || !digits(s, 17, 2, ss) ||
      hh > 23 || mm > 59 || ss > 59) {
    return std::nullopt;
  }
  std::size_t i = 19;
  std::uint32_t nanos = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    const std::size_t first = i;
    // Value of the next fraction digit in nanoseconds: ".25" adds 200,000,000 and 50,000,000.
    // After nine digits it is 0, so further digits are accepted but add nothing.
    std::uint32_t scale = 100'000'000;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      nanos += static_cast<std::uint32_t>(s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
    if (i == first) return std::nullopt;
  }
  if (i >= s.size()) return std::nullopt;
  std::int64_t offset_secs = 0;
  if (s[i] == 'Z' || s[i] == 'z') {
    if (i + 1 != s.size()) return std::nullopt;
  } else if (s[i] == '+' || s[i] == '-') {
    int oh, om;
    // The exact length test keeps the later indexes in bounds and also rejects text after the
    // offset.
    if (i + 6 != s.size() || !digits(s, i + 1, 2, oh) || s[i + 3] != ':' || !digits(s, i + 4, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    offset_secs = (oh * 3600 + om * 60) * (s[i] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const std::int64_t day = sys_days{*date}.time_since_epoch().count();
  // Local time minus offset is UTC: 1970-01-01T00:00:00+01:00 gives -3600 seconds and
  // offset_minutes 60.
  return Instant{day * 86400 + hh * 3600 + mm * 60 + ss - offset_secs, nanos, static_cast<std::int32_t>(offset_secs / 60)};
}

std::optional<std::string> format_utc_millis(const Instant& instant) {
  const std::int64_t day = floor_div(instant.seconds, 86400);
  const std::int64_t sod = instant.seconds - day * 86400;
  const year_month_day date{sys_days{days{day}}};
  const int y = static_cast<int>(date.year());
  // An offset can push a four-digit local year out of range: 0000-01-01T00:00:00+01:00 falls in
  // year -1 in UTC.
  if (y < 0 || y > 9999) return std::nullopt;
  std::string out;
  out.reserve(24);
  append_date(out, date);
  out += 'T';
  append2(out, static_cast<unsigned>(sod / 3600));
  out += ':';
  append2(out, static_cast<unsigned>(sod / 60 % 60));
  out += ':';
  append2(out, static_cast<unsigned>(sod % 60));
  out += '.';
  const unsigned ms = instant.nanos / 1'000'000;
  out += static_cast<char>('0' + ms / 100);
  append2(out, ms % 100);
  out += 'Z';
  return out;
}

}  // namespace ostrel::markdown
