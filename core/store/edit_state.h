// Settings and recent documents of the editor-state database (the `edit` schema).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace ostrel::store {

struct RecentDoc {
  std::string id;
  std::string title;
  std::int64_t last_opened_ms = 0;
  Blob handle;  // opaque to the store
  bool operator==(const RecentDoc&) const = default;
};

StoreResult<std::optional<std::string>> get_setting(Store& store, std::string_view key);
StoreStatus set_setting(Store& store, std::string_view key, std::string_view value);
// Newest first; documents opened at the same millisecond by ascending id.
StoreResult<std::vector<RecentDoc>> list_recents(Store& store, std::uint32_t limit);
// Inserts the document, or replaces title, time and handle of a known id.
StoreStatus touch_recent(Store& store, const RecentDoc& doc);
StoreStatus remove_recent(Store& store, std::string_view id);

}  // namespace ostrel::store
