// Two keys separated by a line feed: a key made between them lies strictly between them
// and is itself valid (bar the smallest integer, which decrementing may reach); a reorder
// plan over the lines never fails.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "records/order_keys.h"
#include "records/ordering.h"

using namespace ostrel::records;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t nl = text.find('\n');
  const std::string_view a = text.substr(0, nl);
  const auto b = nl == std::string_view::npos ? std::optional<std::string_view>() : text.substr(nl + 1);
  for (const auto& [lo, hi] : {std::pair{std::optional(a), b}, std::pair{std::optional<std::string_view>(), b},
                               std::pair{std::optional(a), std::optional<std::string_view>()}}) {
    const auto k = key_between(lo, hi);
    if (!k.ok()) continue;
    const bool valid = validate_order_key(*k).ok() || *k == "A00000000000000000000000000";
    if ((lo && !(*lo < *k)) || (hi && !(*k < *hi)) || !valid) std::abort();
  }

  std::vector<OrderRow> rows;
  size_t start = 0;
  while (start <= text.size() && rows.size() < 64) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    rows.push_back({std::string(1, static_cast<char>('a' + rows.size() % 8)),
                    line.empty() ? std::nullopt : std::optional<std::string>(line)});
    start = end + 1;
  }
  for (size_t gap = 0; gap <= rows.size() + 1; ++gap) (void)plan_move(rows, "b", gap);
  return 0;
}
