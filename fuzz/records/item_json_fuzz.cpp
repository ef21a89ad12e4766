// Any text either fails to read or reads as an item that survives a write and re-read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "records/item_json.h"

using namespace ostrel::records;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto item = item_from_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!item.ok()) return 0;
  const auto again = item_from_json(item_to_json(*item));
  if (!again.ok() || *again != *item) std::abort();
  return 0;
}
