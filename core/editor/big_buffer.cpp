#include "editor/big_buffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ostrel::editor {

void prefer_huge_pages(const void* data, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the buffer: the advice covers address
  // ranges, and a neighbour's memory must keep its own.
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const auto at = reinterpret_cast<uintptr_t>(data);
  const uintptr_t from = (at + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = (at + bytes) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace ostrel::editor
