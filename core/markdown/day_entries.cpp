#include "markdown/day_entries.h"

#include "markdown/derive.h"
#include "markdown/local_time.h"
#include "markdown/rev.h"

namespace ostrel::markdown {

namespace {

ArchiveBlock block_of(DayEntry entry) {
  ArchiveBlock block;
  block.created_at = to_local_iso(entry.created_ms, entry.offset_minutes);
  block.updated_at = block.created_at;
  // A revision that cannot be made is left empty: the block is still written, and the next
  // reconcile compares bodies.
  if (auto rev = compute_rev({entry.id, block.created_at, entry.body})) block.rev = std::move(*rev);
  block.tags = extract_hashtags(entry.body);
  block.id = std::move(entry.id);
  block.body = std::move(entry.body);
  return block;
}

}  // namespace

SerializeDayFileInput derive_day_file(DayEntriesInput input) {
  SerializeDayFileInput day;
  day.date = local_day_key(input.day_ms, input.day_offset_minutes);
  day.generated_at = to_local_iso(input.generated_ms, input.generated_offset_minutes);
  day.blocks.reserve(input.entries.size());
  for (DayEntry& entry : input.entries) day.blocks.push_back(block_of(std::move(entry)));
  return day;
}

}  // namespace ostrel::markdown
