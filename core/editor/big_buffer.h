// Room for the formatter's large buffers. A fresh buffer costs a page fault
// on each small page it first writes, and on some machines (virtual ones
// most) a fault costs tens of microseconds: a document of tens of megabytes
// then spends more time faulting than working. Huge pages take 512 times
// fewer faults.
#pragma once

#include <cstddef>
#include <vector>

namespace ostrel::editor {

// Asks that the untouched buffer at `data` be backed by huge pages where the
// system offers them; a hint only, ignored where it cannot apply.
void prefer_huge_pages(const void* data, size_t bytes);

// Reserves room for `n` elements, asking for huge pages before any is written.
template <class Container>
void reserve_big(Container& c, size_t n) {
  c.reserve(n);
  prefer_huge_pages(c.data(), c.capacity() * sizeof(*c.data()));
}

// Gives a buffer's room back now, where clearing it would keep the room.
template <class T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace ostrel::editor
