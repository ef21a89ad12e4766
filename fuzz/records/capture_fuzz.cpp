// Any text and time parse; dates are UTC midnights inside the calendar range.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "records/calendar.h"
#include "records/capture.h"
#include "records/heatmap.h"

using namespace ostrel::records;

namespace {

void check_date(const std::optional<int64_t>& t) {
  // A missing date passes. The remainder test also works before 1970, since a negative multiple of
  // kDayMs leaves 0 as well.
  if (t && (*t % kDayMs != 0 || *t < kMinDateMs || *t > kMaxDateMs)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t now = 0;
  if (size >= sizeof now) {
    // Copied rather than read through a cast pointer, because data need not be aligned for
    // int64_t. Inputs under eight bytes keep now at 0 and are all text.
    std::memcpy(&now, data, sizeof now);
    data += sizeof now;
    size -= sizeof now;
  }
  const CaptureResult r = parse_capture(std::string_view(reinterpret_cast<const char*>(data), size), now);
  check_date(r.due_at_ms);
  check_date(r.defer_at_ms);
  if (r.time_estimate_minutes == 0u) std::abort();
  return 0;
}
