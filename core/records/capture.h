// Quick capture: facet tokens among the words of a captured text (a due date after "!", a
// defer date after ">", an estimate after "~", an energy level after "*"), resolved against
// now in UTC days and cut out of the body. Never fails: an unresolved token stays as typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/items.h"

namespace ostrel::records {

struct CaptureResult {
  std::string body;
  std::optional<int64_t> due_at_ms;
  std::optional<int64_t> defer_at_ms;
  std::optional<uint32_t> time_estimate_minutes;
  std::optional<Energy> energy;
  bool operator==(const CaptureResult&) const = default;
};

CaptureResult parse_capture(std::string_view text, int64_t now);

// A date word (the text after "!" or ">") as a UTC midnight, or none.
std::optional<int64_t> resolve_date(std::string_view word, int64_t now);

// Sunday 0 .. Saturday 6 for "sun".."sat" and "sunday".."saturday" (lower case), else none.
std::optional<int> weekday_index(std::string_view word);

}  // namespace ostrel::records
