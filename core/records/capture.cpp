/*
 * Turns a line of free text into a body plus optional due date, defer date, time estimate and
 * energy. parse_capture looks for words that start with a sigil after white space and hands each
 * to the reader for that sigil; a word its reader accepts is taken out, and anything else stays in
 * the text. Dates go through resolve_date, which tries the relative forms before the ISO one. The
 * readers answer none instead of failing, and that answer is what keeps an unrecognised word in
 * the body.
 */
#include "records/capture.h"

#include <array>

#include "records/calendar.h"
#include "records/heatmap.h"
#include "text/utf8.h"

namespace ostrel::records {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Digits only, fitting in T; none otherwise.
template <class T>
std::optional<T> read_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  T v = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    if (__builtin_mul_overflow(v, T{10}, &v) || __builtin_add_overflow(v, T(c - '0'), &v)) return std::nullopt;
  }
  return v;
}

// The upper bound is a midnight, which suits the callers' values: they are day starts, not
// arbitrary times.
std::optional<int64_t> in_date_range(std::optional<int64_t> t) {
  if (t && (*t < kMinDateMs || *t > kMaxDateMs)) return std::nullopt;
  return t;
}

// Guards only against integer overflow; the calendar range is checked later, in resolve_date.
std::optional<int64_t> add_days(int64_t day0, int64_t days) {
  int64_t ms = 0, out = 0;
  if (__builtin_mul_overflow(days, kDayMs, &ms) || __builtin_add_overflow(day0, ms, &out)) return std::nullopt;
  return out;
}

// Today counts as a match, so the result is 0 to 6 days ahead. Adding 7 keeps the remainder from
// going negative: from Wednesday (3) to Monday (1) is (1 - 3 + 7) % 7 = 5 days.
std::optional<int64_t> next_weekday(int64_t day0, int weekday) {
  const auto today = utc_weekday_sun0(day0);
  if (!today) return std::nullopt;
  return add_days(day0, (weekday - *today + 7) % 7);
}

std::optional<int> month_index(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kShort = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  static constexpr std::array<std::string_view, 12> kLong = {"january", "february", "march",     "april",
                                                              "may",     "june",     "july",      "august",
                                                              "september", "october", "november", "december"};
  for (size_t k = 0; k < 12; ++k) {
    if (kShort[k] == name || kLong[k] == name) return static_cast<int>(k) + 1;
  }
  return std::nullopt;
}

// "<month name>[-]<d or dd>": the first such date from day0's year on (nine years in all)
// that is not before day0. Falls through (nullopt in `matched`) when the letters name no month.
std::optional<int64_t> month_day(std::string_view w, int64_t day0, bool& matched) {
  matched = false;
  size_t letters = 0;
  while (letters < w.size() && is_lower(w[letters])) ++letters;
  if (letters == 0) return std::nullopt;
  size_t digits_at = letters;
  if (digits_at < w.size() && w[digits_at] == '-') ++digits_at;
  const std::string_view digits = w.substr(digits_at);
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  const auto day = read_number<int64_t>(digits);
  const auto month = month_index(w.substr(0, letters));
  if (!day || !month) return std::nullopt;
  // Set before the search, so a word such as "feb-30" counts as matched although no year has that
  // date.
  matched = true;
  const auto start = ymd_of(day0);
  if (!start) return std::nullopt;
  // Nine years are enough for February 29 across a century without a leap day: from March 1896 the
  // next one is in 1904, the ninth year tried.
  for (int64_t year = start->year; year < start->year + 9; ++year) {
    const auto t = utc_ymd_ms(year, *month, *day);
    if (t && *t >= day0) return t;
  }
  return std::nullopt;
}

std::optional<int64_t> resolve_relative(const std::string& w, int64_t day0) {
  if (w == "today") return day0;
  if (w == "tomorrow") return add_days(day0, 1);
  // "eom" is the last day of the current month and "som" the first day of the next one, even when
  // today is itself a first.
  if (w == "eom" || w == "som") {
    const auto ymd = ymd_of(day0);
    if (!ymd) return std::nullopt;
    if (w == "eom") return utc_ymd_ms(ymd->year, ymd->month, days_in_month(ymd->year, ymd->month));
    const auto first = utc_ymd_ms(ymd->year, ymd->month, 1);
    return first ? add_months(*first, 1) : std::nullopt;
  }
  if (const auto wd = weekday_index(w)) return next_weekday(day0, *wd);
  // A full week beyond the plain weekday: on a Wednesday "next-mon" is 5 + 7 = 12 days ahead, and
  // on a Monday it is 7.
  if (w.starts_with("next-")) {
    const auto wd = weekday_index(std::string_view(w).substr(5));
    if (!wd) return std::nullopt;
    const auto day = next_weekday(day0, *wd);
    return day ? add_days(*day, 7) : std::nullopt;
  }
  if (w.size() >= 2 && (w.back() == 'd' || w.back() == 'w' || w.back() == 'm')) {
    if (const auto n = read_number<int64_t>(std::string_view(w).substr(0, w.size() - 1))) {
      // A zero count is refused, so "0d" does not mean today.
      if (*n == 0) return std::nullopt;
      if (w.back() == 'd') return add_days(day0, *n);
      if (w.back() == 'm') return add_months(day0, *n);
      int64_t days = 0;
      if (__builtin_mul_overflow(*n, int64_t{7}, &days)) return std::nullopt;
      return add_days(day0, days);
    }
  }
  bool matched = false;
  const auto md = month_day(w, day0, matched);
  if (matched) return md;
  return std::nullopt;
}

std::optional<int64_t> resolve_iso(std::string_view w) {
  // The length is tested first, which keeps the fixed indexes and slices below within the word.
  if (w.size() != 10 || w[4] != '-' || w[7] != '-') return std::nullopt;
  const auto y = read_number<int64_t>(w.substr(0, 4));
  const auto m = read_number<int64_t>(w.substr(5, 2));
  const auto d = read_number<int64_t>(w.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  return utc_ymd_ms(*y, *m, *d);
}

// Takes one number and one unit, answering in minutes: "2h" gives 120 and "90m" gives 90. "1h30m"
// is refused because "1h30" is not all digits.
std::optional<uint32_t> read_estimate(std::string_view w) {
  if (w.size() < 2) return std::nullopt;
  const char unit = w.back();
  const bool hours = unit == 'h' || unit == 'H';
  if (!hours && unit != 'm' && unit != 'M') return std::nullopt;
  const auto n = read_number<uint32_t>(w.substr(0, w.size() - 1));
  if (!n || *n == 0) return std::nullopt;
  if (!hours) return n;
  uint32_t minutes = 0;
  if (__builtin_mul_overflow(*n, uint32_t{60}, &minutes)) return std::nullopt;
  return minutes;
}

std::optional<Energy> read_energy(std::string_view w) {
  const std::string lower = ascii_lower(w);
  if (lower == "low") return Energy::Low;
  if (lower == "med" || lower == "medium") return Energy::Medium;
  if (lower == "high") return Energy::High;
  return std::nullopt;
}

// Runs of white space other than a line feed become one space, spaces next to a line feed
// go, and the ends are trimmed.
std::string tidy(std::string_view s) {
  std::string out;
  // A space is held back until the next visible character, so one before a line feed or at the end
  // is never written: "a  \n b" becomes "a\nb". Line feeds are not merged, so blank lines inside
  // the text survive.
  bool pending_space = false;
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = i;
    const char32_t cp = text::next_scalar(s, i);
    if (cp == '\n') {
      pending_space = false;
      out += '\n';
      continue;
    }
    if (text::is_white_space(cp)) {
      pending_space = true;
      continue;
    }
    if (pending_space && !out.empty() && out.back() != '\n') out += ' ';
    pending_space = false;
    out.append(s.substr(at, i - at));
  }
  return std::string(text::trim_white_space(out));
}

}  // namespace

std::optional<int> weekday_index(std::string_view word) {
  static constexpr std::array<std::string_view, 7> kShort = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  static constexpr std::array<std::string_view, 7> kLong = {"sunday",   "monday", "tuesday", "wednesday",
                                                             "thursday", "friday", "saturday"};
  for (size_t k = 0; k < 7; ++k) {
    if (kShort[k] == word || kLong[k] == word) return static_cast<int>(k);
  }
  return std::nullopt;
}

std::optional<int64_t> resolve_date(std::string_view word, int64_t now) {
  const int64_t day0 = start_of_utc_day(now);
  // The relative forms are compared in lower case, and month_day accepts only lower-case letters.
  const std::string w = ascii_lower(word);
  // The "YYYY-MM-DD" shape overlaps no other form, so it can be tried last.
  if (const auto t = in_date_range(resolve_relative(w, day0))) return t;
  return resolve_iso(w);
}

// "Pay rent !tomorrow ~30m" gives a due date, an estimate of 30 and the body "Pay rent". When a
// sigil is used twice with readable words, the later one wins.
CaptureResult parse_capture(std::string_view text, int64_t now) {
  CaptureResult result;
  std::string kept;
  bool after_space = true;  // the start of the text counts as after white space
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    const char32_t cp = text::next_scalar(text, i);
    const bool sigil = cp == '!' || cp == '>' || cp == '~' || cp == '*';
    if (sigil && after_space) {
      size_t end = i;
      while (end < text.size()) {
        // Looks ahead with a copy, so end stops before the white space and the main loop still
        // sees it.
        size_t next = end;
        if (text::is_white_space(text::next_scalar(text, next))) break;
        end = next;
      }
      const std::string_view word = text.substr(i, end - i);
      bool recognised = false;
      if (!word.empty()) {
        if (cp == '!' || cp == '>') {
          if (const auto day = resolve_date(word, now)) {
            (cp == '!' ? result.due_at_ms : result.defer_at_ms) = day;
            recognised = true;
          }
        } else if (cp == '~') {
          if (const auto minutes = read_estimate(word)) {
            result.time_estimate_minutes = minutes;
            recognised = true;
          }
        } else if (const auto energy = read_energy(word)) {
          result.energy = energy;
          recognised = true;
        }
      }
      if (recognised) {
        i = end;
        // The next character, if there is one, is white space and sets this to true again.
        after_space = false;
        continue;
      }
    }
    // For an unrecognised word only the sigil is copied here, and scanning goes on inside the
    // word. A second sigil directly after it does not follow white space, so "!>today" stays text.
    kept.append(text.substr(at, i - at));
    after_space = text::is_white_space(cp);
  }
  result.body = tidy(kept);
  return result;
}

}  // namespace ostrel::records
