// The header and blocks of a day file derived from its entries as the journal holds them: local
// times, revisions and hashtags made here, so that a day costs one crossing of the boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "markdown/dayfile.h"

namespace ostrel::markdown {

struct DayEntry {
  std::string id;
  std::int64_t created_ms = 0;
  std::int32_t offset_minutes = 0;  // east of UTC at created_ms
  std::string body;
  bool operator==(const DayEntry&) const = default;
};

struct DayEntriesInput {
  std::int64_t day_ms = 0;  // an instant of the day, which names the file's date
  std::int32_t day_offset_minutes = 0;
  std::int64_t generated_ms = 0;
  std::int32_t generated_offset_minutes = 0;
  std::vector<DayEntry> entries;
  bool operator==(const DayEntriesInput&) const = default;
};

// The day's date and generation time, and the block of each entry in the order given: created and
// updated at its local time, its revision (empty when the time cannot be read back), its hashtags.
// The input of serialize_day_file, with no tombstones.
SerializeDayFileInput derive_day_file(DayEntriesInput input);

}  // namespace ostrel::markdown
