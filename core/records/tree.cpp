#include "records/tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ostrel::records {
namespace {

// Later nodes win when an id repeats.
std::unordered_map<std::string_view, const TreeNode*> index_by_id(const std::vector<TreeNode>& nodes) {
  std::unordered_map<std::string_view, const TreeNode*> by_id;
  for (const TreeNode& n : nodes) by_id[n.id] = &n;
  return by_id;
}

uint64_t load_bytes(const char* at, size_t bytes) {
  uint64_t word = 0;
  std::memcpy(&word, at, bytes);
  return word;
}

// Ids are short: read eight bytes at a time, then mixed so both the slot bits (high) and the
// tag (low) vary with every byte.
uint64_t hash_of(std::string_view text) {
  const char* at = text.data();
  const size_t size = text.size();
  uint64_t h = size * 0x9E3779B97F4A7C15ull;
  size_t i = 0;
  for (; i + 8 < size; i += 8) {
    h = (h ^ load_bytes(at + i, 8)) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
  }
  // The last one to eight bytes; a word may overlap the one before, the size tells them apart.
  uint64_t last = 0;
  if (size >= 8) last = load_bytes(at + size - 8, 8);
  else if (size >= 4) last = load_bytes(at, 4) | load_bytes(at + size - 4, 4) << 32;
  else
    for (size_t k = 0; k < size; ++k) last |= uint64_t{static_cast<unsigned char>(at[k])} << (8 * k);
  h = (h ^ last) * 0xBF58476D1CE4E5B9ull;
  h ^= h >> 31;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

// What the copy at the end takes from a node, side by side in one cache line. The copy runs in walk
// order, which jumps about the input: it reads this line, not the node. An id as the app makes it
// and a short title are kept here whole; a longer text is pointed at, its size beside.
struct alignas(64) NodeTexts {
  static constexpr size_t kIdRoom = 40, kTitleRoom = 16;

  uint32_t id_size;
  uint32_t title_size;
  char id[kIdRoom];
  char title[kTitleRoom];
};
static_assert(sizeof(NodeTexts) == 64);

// The size of a text too long even to point at with a 32-bit size: the copy reads the node.
constexpr uint32_t kElsewhere = UINT32_MAX;

// `text` in `room` bytes at `to` when it fits, else where the input holds it; its size.
uint32_t keep(const std::string& text, char* to, size_t room) {
  if (text.size() <= room) {
    std::memcpy(to, text.data(), text.size());
  } else {
    if (text.size() >= kElsewhere) return kElsewhere;
    const char* at = text.data();
    std::memcpy(to, &at, sizeof at);
  }
  return static_cast<uint32_t>(text.size());
}

// Where a text kept by keep() lies when it is not in its room, else null.
const char* pointed_at(uint32_t size, const char* kept, size_t room) {
  if (size <= room || size == kElsewhere) return nullptr;
  const char* at;
  std::memcpy(&at, kept, sizeof at);
  return at;
}

// The text keep() kept, or the input's own `text` when it was too long.
std::string_view kept_view(uint32_t size, const char* kept, size_t room, const std::string& text) {
  if (size == kElsewhere) return text;
  const char* at = pointed_at(size, kept, room);
  return {at != nullptr ? at : kept, size};
}

// Every text among the ids and parent ids, numbered from 1 as first met. The number keys a family
// from then on: nodes of one id share their children, and a parent id no node holds has a family
// no node expands; 0 keys the roots. A slot names the node whose id or parent id its text is, in
// twelve bytes with the number and 32 bits of the hash: the table stays small enough to be mostly
// in cache, and a probe reads a text only on a likely match. The id's text is read where it is
// kept beside the node, so a node's texts must be kept before its id is added.
class TextTable {
 public:
  TextTable(size_t capacity, const std::vector<TreeNode>& nodes, const NodeTexts* texts)
      : slots_(std::make_unique<Slot[]>(capacity)), capacity_(capacity), nodes_(nodes), texts_(texts) {}
  // Beyond this many texts the probes grow long: the table is built again, twice as large.
  bool crowded() const { return size_t{used_} * 4 > capacity_ * 3; }
  uint32_t size() const { return used_; }
  void fetch(uint64_t hash) const { __builtin_prefetch(&slots_[home(hash)]); }

  // Asks for the text that looking `hash` up would compare with, before the lookup needs it.
  void fetch_text(uint64_t hash) const {
    for (size_t i = home(hash); slots_[i].key != 0; i = next(i)) {
      if (slots_[i].tag == static_cast<uint32_t>(hash)) {
        const uint32_t ref = slots_[i].ref;
        if (ref % 2 == 0) __builtin_prefetch(&texts_[ref / 2]);
        else __builtin_prefetch(&nodes_[ref / 2].parent);
        return;
      }
    }
  }

  // The number of `text`, a new one for a text not met before: the id (`ref` = 2 × node) or the
  // parent id (2 × node + 1) of a node.
  uint32_t add(uint64_t hash, std::string_view text, uint32_t ref) {
    const auto tag = static_cast<uint32_t>(hash);
    for (size_t i = home(hash);; i = next(i)) {
      Slot& slot = slots_[i];
      if (slot.key == 0) {
        slot = {tag, ++used_, ref};
        return used_;
      }
      if (slot.tag == tag && text_of(slot.ref) == text) return slot.key;
    }
  }

 private:
  struct Slot {
    uint32_t tag;
    uint32_t key;  // 0: empty
    uint32_t ref;
  };
  // The hash's high bits scaled to the capacity, which need not be a power of two.
  size_t home(uint64_t hash) const {
    return static_cast<size_t>((static_cast<unsigned __int128>(hash) * capacity_) >> 64);
  }
  size_t next(size_t i) const { return i + 1 == capacity_ ? 0 : i + 1; }
  std::string_view text_of(uint32_t ref) const {
    const TreeNode& node = nodes_[ref / 2];
    return ref % 2 == 0 ? kept_view(texts_[ref / 2].id_size, texts_[ref / 2].id, NodeTexts::kIdRoom, node.id)
                        : std::string_view(*node.parent);
  }

  std::unique_ptr<Slot[]> slots_;
  size_t capacity_;
  const std::vector<TreeNode>& nodes_;
  const NodeTexts* texts_;
  uint32_t used_ = 0;
};

// `count` objects of a type that needs no constructing, from `memory`.
template <class T>
T* take(std::pmr::memory_resource& memory, size_t count) {
  return static_cast<T*>(memory.allocate(count * sizeof(T), alignof(T)));
}

// A node as the later passes need it: its id's number keys its children, its parent's the family
// it belongs to. Nodes are known by their place in the input.
struct NodeKeys {
  int64_t position;
  uint32_t own;
  uint32_t parent;
};

struct NodeEntries {
  std::pmr::vector<NodeKeys> list;  // in input order
  uint32_t keys;                    // family keys run below this
};

// Every node read once, in order, its ids resolved to numbers and its texts kept. Nothing when the
// table grew crowded.
std::optional<NodeEntries> read_nodes(const std::vector<TreeNode>& nodes, size_t capacity, NodeTexts* texts,
                                      std::pmr::memory_resource& memory) {
  TextTable table(capacity, nodes, texts);
  NodeEntries r{std::pmr::vector<NodeKeys>(&memory), 0};
  r.list.reserve(nodes.size());
  // A node's slots are asked for well before its turn, and the text its parent id will be
  // compared with a few nodes later, once the slot is there: the misses overlap.
  constexpr size_t kAhead = 16, kTextAhead = 6;
  uint64_t hashes[kAhead][2] = {};
  const auto hash_ahead = [&](size_t k) {
    uint64_t* h = hashes[k % kAhead];
    table.fetch(h[0] = hash_of(nodes[k].id));
    if (nodes[k].parent) table.fetch(h[1] = hash_of(*nodes[k].parent));
  };
  for (size_t k = 0; k < std::min(kAhead, nodes.size()); ++k) hash_ahead(k);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TreeNode& node = nodes[i];
    const uint64_t own_hash = hashes[i % kAhead][0], parent_hash = hashes[i % kAhead][1];
    if (i + kAhead < nodes.size()) hash_ahead(i + kAhead);
    if (i + kTextAhead < nodes.size() && nodes[i + kTextAhead].parent)
      table.fetch_text(hashes[(i + kTextAhead) % kAhead][1]);
    NodeTexts& t = texts[i];
    t.id_size = keep(node.id, t.id, NodeTexts::kIdRoom);
    t.title_size = keep(node.title, t.title, NodeTexts::kTitleRoom);
    const auto ref = static_cast<uint32_t>(2 * i);
    const uint32_t own = table.add(own_hash, node.id, ref);
    const uint32_t parent = node.parent ? table.add(parent_hash, *node.parent, ref + 1) : 0;
    if (table.crowded()) return std::nullopt;
    r.list.push_back({node.position, own, parent});
  }
  r.keys = table.size() + 1;
  return r;
}

// The nodes read with a table of about two slots a node, larger where many parent ids are no
// node's.
NodeEntries read_all(const std::vector<TreeNode>& nodes, NodeTexts* texts, std::pmr::memory_resource& memory) {
  for (size_t capacity = std::max<size_t>(16, nodes.size() * 2);; capacity *= 2) {
    if (std::optional<NodeEntries> r = read_nodes(nodes, capacity, texts, memory)) return std::move(*r);
  }
}

// A node among its siblings with what ordering and expanding it take.
struct Sibling {
  union {
    int64_t position;     // while its family is sorted
    uint64_t title_head;  // while a run of equal positions is sorted by title
    struct {
      uint32_t first;     // then: where its children start
      uint32_t children;  // and how many nodes have its id for parent
    } below;
  };
  uint32_t node;  // its place in the input
  uint32_t own;
};

// A family in input order sorted by position a byte at a time, lowest first, over the span its
// positions cover: each pass keeps the order of the one before, so equal positions stay in input
// order, and no step waits on a comparison the processor may have guessed wrong. False, the
// family untouched, when the positions span more than four bytes.
bool sort_by_position_bytes(Sibling* first, Sibling* last) {
  const auto [low, high] = std::minmax_element(
      first, last, [](const Sibling& a, const Sibling& b) { return a.position < b.position; });
  const auto base = static_cast<uint64_t>(low->position);
  const uint64_t span = static_cast<uint64_t>(high->position) - base;
  if (span >> 32 != 0) return false;
  const auto n = static_cast<size_t>(last - first);
  const auto spare = std::make_unique_for_overwrite<Sibling[]>(n);
  Sibling* from = first;
  Sibling* to = spare.get();
  for (int shift = 0; shift < 32 && span >> shift != 0; shift += 8) {
    const auto byte = [&](const Sibling& s) { return (static_cast<uint64_t>(s.position) - base) >> shift & 0xFF; };
    size_t starts[257] = {};
    for (size_t i = 0; i < n; ++i) ++starts[byte(from[i]) + 1];
    for (size_t b = 1; b < 257; ++b) starts[b] += starts[b - 1];
    for (size_t i = 0; i < n; ++i) to[starts[byte(from[i])]++] = from[i];
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + n, first);
  return true;
}

// The first eight bytes of `text`, zeros past its end, as a number ordered as the bytes are.
uint64_t head_of(std::string_view text) {
  uint64_t head = 0;
  for (size_t i = 0; i < 8; ++i) head = head << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return head;
}

// A run of siblings at one position by title, then input order. Each title is read once for its
// first bytes, kept in the position's place; titles are read whole only where those tie. Titles are
// read where they are kept beside their nodes.
void sort_by_title(const std::vector<TreeNode>& nodes, const NodeTexts* texts, Sibling* first, Sibling* last) {
  const auto title = [&](const Sibling& s) {
    const NodeTexts& t = texts[s.node];
    return kept_view(t.title_size, t.title, NodeTexts::kTitleRoom, nodes[s.node].title);
  };
  const int64_t position = first->position;
  for (Sibling* s = first; s != last; ++s) s->title_head = head_of(title(*s));
  std::sort(first, last, [&](const Sibling& a, const Sibling& b) {
    if (a.title_head != b.title_head) return a.title_head < b.title_head;
    const int order = title(a).compare(title(b));
    return order != 0 ? order < 0 : a.node < b.node;
  });
  for (Sibling* s = first; s != last; ++s) s->position = position;
}

// Siblings by position, then title, then input order (the order a family arrives in). Titles are
// read only where positions tie, each run of equal positions on its own.
void sort_family(const std::vector<TreeNode>& nodes, const NodeTexts* texts, Sibling* first, Sibling* last) {
  if (last - first < 2) return;
  // Below this many, comparing is as quick as counting.
  constexpr ptrdiff_t kCountedFamily = 64;
  if (last - first < kCountedFamily || !sort_by_position_bytes(first, last)) {
    std::sort(first, last, [](const Sibling& a, const Sibling& b) {
      return a.position != b.position ? a.position < b.position : a.node < b.node;
    });
  }
  for (Sibling* run = first; run != last;) {
    Sibling* end = run + 1;
    while (end != last && end->position == run->position) ++end;
    if (end - run > 1) sort_by_title(nodes, texts, run, end);
    run = end;
  }
}

// Every family contiguous and in sibling order, laid out by a counting sort on the family key,
// each sibling knowing where its own children are. The roots, key 0, come first.
struct Families {
  const Sibling* siblings;
  uint32_t roots;  // the roots are siblings[0 .. roots)
  uint32_t keys;
};

Families families(const NodeEntries& r, const std::vector<TreeNode>& nodes, const NodeTexts* texts,
                  std::pmr::memory_resource& memory) {
  const size_t count = r.list.size();
  Sibling* siblings = take<Sibling>(memory, count);
  // Key k's siblings are siblings[begin[k] .. begin[k + 1]).
  std::pmr::vector<uint32_t> begin(r.keys + 1, 0, &memory);
  for (const NodeKeys& e : r.list) ++begin[e.parent];
  for (uint32_t k = 1; k < begin.size(); ++k) begin[k] += begin[k - 1];
  // Filled from the back, each family's end counting down to its start: input order is kept
  // without a second array of places. A place is asked for a few nodes before it is written.
  constexpr size_t kAhead = 16;
  for (size_t i = count; i-- > 0;) {
    if (i >= kAhead) __builtin_prefetch(&siblings[begin[r.list[i - kAhead].parent] - 1], 1);
    const NodeKeys& e = r.list[i];
    Sibling& s = siblings[--begin[e.parent]];
    s.position = e.position;
    s.node = static_cast<uint32_t>(i);
    s.own = e.own;
  }
  for (uint32_t k = 0; k < r.keys; ++k) sort_family(nodes, texts, &siblings[begin[k]], &siblings[begin[k + 1]]);
  // Where each node's children lie, in one pass along the siblings: the walk reads nothing else.
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(&begin[siblings[i + kAhead].own]);
    Sibling& s = siblings[i];
    s.below = {begin[s.own], begin[s.own + 1] - begin[s.own]};
  }
  return {siblings, begin[1], r.keys};
}

// One step of the depth-first walk: the node, how many children follow it, and how many nodes its
// subtree holds.
struct Visit {
  uint32_t node;
  uint32_t children;
  uint32_t size;
};

// The walk over keys alone. Each family is expanded once at most, so repeated ids and loops
// cannot make the result larger than the input or the walk endless.
std::pmr::vector<Visit> walk(const Families& f, std::pmr::vector<Visit> visits) {
  struct Frame {
    const Sibling* next;
    const Sibling* end;
    uint32_t parent;  // the visit whose children these are
  };
  const Sibling* siblings = f.siblings;
  std::vector<bool> expanded(f.keys, false);
  std::vector<Frame> stack{{siblings, siblings + f.roots, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.end) {
      if (stack.size() > 1) visits[top.parent].size = static_cast<uint32_t>(visits.size() - top.parent);
      stack.pop_back();
      continue;
    }
    const Sibling& s = *top.next++;
    // The next sibling's children are read once this one's subtree is done.
    if (top.next != top.end) __builtin_prefetch(siblings + top.next->below.first);
    const uint32_t count = expanded[s.own] ? 0 : s.below.children;
    visits.push_back({s.node, count, 1});
    if (count == 0) continue;
    expanded[s.own] = true;
    const Sibling* children = siblings + s.below.first;
    stack.push_back({children, children + count, static_cast<uint32_t>(visits.size() - 1)});
  }
  return visits;
}

}  // namespace

std::vector<AssembledNode> assemble(const std::vector<TreeNode>& nodes) {
  if (nodes.size() >= (size_t{1} << 28)) return {};  // beyond any workspace; table sizes and keys must fit 32 bits
  // The passes' memory in one block, given back at once. It is the call's largest allocation and
  // taken at least as large as the forest it yields (its nodes, and room for an id's and a title's
  // text apiece): an allocator that hands freed memory back to the system beyond twice the largest
  // block it saw freed, as glibc's does, then keeps a call's memory for the next one instead of
  // returning it, to be faulted in again page by page. What is taken and never touched costs no
  // memory. The table, which may have to grow, is taken on its own.
  const size_t n = nodes.size();
  const size_t needed = n * (sizeof(NodeTexts) + sizeof(NodeKeys) + sizeof(Sibling) + sizeof(Visit)) +
                        (2 * n + 2) * sizeof(uint32_t) + 8 * alignof(NodeTexts);
  const size_t forest = n * (sizeof(AssembledNode) + 2 * sizeof(NodeTexts));
  const size_t block = std::max(needed, forest);
  const auto bytes = std::make_unique_for_overwrite<std::byte[]>(block);
  std::pmr::monotonic_buffer_resource memory(bytes.get(), block);
  NodeTexts* texts = take<NodeTexts>(memory, n);
  std::pmr::vector<Visit> visits(&memory);
  visits.reserve(n);
  {
    const NodeEntries r = read_all(nodes, texts, memory);
    visits = walk(families(r, nodes, texts, memory), std::move(visits));
  }

  // The nodes in walk order, copied from their kept texts: each asked for well ahead, and a text
  // kept elsewhere once where it lies is known.
  constexpr size_t kAhead = 16, kFarAhead = 8;
  std::vector<AssembledNode> result;
  result.reserve(visits.size());
  for (size_t k = 0; k < visits.size(); ++k) {
    if (k + kAhead < visits.size()) __builtin_prefetch(&texts[visits[k + kAhead].node]);
    if (k + kFarAhead < visits.size()) {
      const NodeTexts& ahead = texts[visits[k + kFarAhead].node];
      if (const char* at = pointed_at(ahead.id_size, ahead.id, NodeTexts::kIdRoom)) __builtin_prefetch(at);
      if (const char* at = pointed_at(ahead.title_size, ahead.title, NodeTexts::kTitleRoom)) __builtin_prefetch(at);
    }
    const Visit& v = visits[k];
    const NodeTexts& t = texts[v.node];
    const TreeNode& node = nodes[v.node];
    result.push_back({std::string(kept_view(t.id_size, t.id, NodeTexts::kIdRoom, node.id)),
                      std::string(kept_view(t.title_size, t.title, NodeTexts::kTitleRoom, node.title)), v.children,
                      v.size});
  }
  return result;
}

std::vector<std::string> path(const std::vector<TreeNode>& nodes, const std::string& id) {
  const auto by_id = index_by_id(nodes);
  std::vector<std::string> titles;
  std::unordered_set<std::string_view> seen;
  std::string_view current = id;
  for (;;) {
    const auto it = by_id.find(current);
    if (it == by_id.end() || !seen.insert(current).second) break;
    titles.push_back(it->second->title);
    if (!it->second->parent) break;
    current = *it->second->parent;
  }
  std::reverse(titles.begin(), titles.end());
  return titles;
}

int64_t next_position(const std::vector<TreeNode>& nodes, const std::optional<std::string>& parent) {
  std::optional<int64_t> largest;
  for (const TreeNode& n : nodes) {
    if (n.parent == parent && (!largest || n.position > *largest)) largest = n.position;
  }
  if (!largest) return 0;
  // The largest position has no successor; staying there keeps the order sound.
  return *largest == std::numeric_limits<int64_t>::max() ? *largest : *largest + 1;
}

bool would_cycle(const std::vector<TreeNode>& nodes, const std::string& moved_id,
                 const std::optional<std::string>& new_parent) {
  if (!new_parent) return false;
  if (*new_parent == moved_id) return true;
  const auto by_id = index_by_id(nodes);
  std::unordered_set<std::string_view> seen;
  std::string_view current = *new_parent;
  for (;;) {
    if (current == moved_id) return true;
    const auto it = by_id.find(current);
    if (it == by_id.end() || !it->second->parent) return false;
    // Already looping above the new parent: refuse the move like a cycle.
    if (!seen.insert(current).second) return true;
    current = *it->second->parent;
  }
}

}  // namespace ostrel::records
