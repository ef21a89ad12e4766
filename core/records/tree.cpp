#include "records/tree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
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

// Ids are short: read eight bytes at a time, then mixed so both the slot bits (low) and the
// tag (high) vary with every byte.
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

// Texts one after the other in one block, each behind its size in groups of seven bits, low
// first: a text is known by where it starts, and a node's title follows its id. An id has four
// more bytes in front for the number the table gives it.
class TextBlock {
 public:
  explicit TextBlock(size_t expected) { bytes_.reserve(expected); }

  uint64_t add(std::string_view text) {
    const uint64_t where = bytes_.size();
    size_t size = text.size();
    for (; size >= 0x80; size >>= 7) bytes_ += static_cast<char>(0x80 | (size & 0x7F));
    bytes_ += static_cast<char>(size);
    bytes_ += text;
    return where;
  }

  std::string_view at(uint64_t where) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + where);
    size_t size = 0;
    for (int shift = 0;; shift += 7) {
      size |= size_t{*p & 0x7Fu} << shift;
      if ((*p++ & 0x80) == 0) break;
    }
    return {reinterpret_cast<const char*>(p), size};
  }
  uint64_t after(uint64_t where) const {
    const std::string_view text = at(where);
    return static_cast<uint64_t>(text.data() + text.size() - bytes_.data());
  }
  uint64_t add_keyed(std::string_view text, uint32_t key) {
    bytes_.append(reinterpret_cast<const char*>(&key), sizeof key);
    return add(text);
  }
  uint32_t key(uint64_t where) const {
    uint32_t key;
    std::memcpy(&key, bytes_.data() + where - sizeof key, sizeof key);
    return key;
  }
  void set_key(uint64_t where, uint32_t key) { std::memcpy(bytes_.data() + where - sizeof key, &key, sizeof key); }
  void fetch(uint64_t where) const { __builtin_prefetch(bytes_.data() + where); }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

// Every text among the ids and parent ids in one slot of an open-addressing table, numbered from 1
// as first met. The number keys a family from then on: nodes of one id share their children, and
// a parent id no node holds has a family no node expands; 0 keys the roots. Numbers rather than
// slots keep the arrays indexed by family as short as the texts are many. A slot packs where its
// text lies in the block (the low 40 bits: no block held in memory reaches a terabyte) with 24
// bits of the hash, so a probe reads a text, and with it its number, only on a likely match.
class TextTable {
 public:
  static constexpr uint64_t kEmpty = ~uint64_t{0};

  explicit TextTable(size_t capacity) : slots_(capacity, kEmpty) {}
  // Beyond this many texts the probes grow long: the table is built again, twice as large.
  bool crowded() const { return used_ * 4 > slots_.size() * 3; }
  size_t size() const { return used_; }
  void fetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

  // The number of `text`; a new text takes the next one, and `place(number)` says where it put
  // the text, behind that number, in the block.
  template <class Place>
  uint32_t add(uint64_t hash, std::string_view text, const TextBlock& texts, Place place) {
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = hash >> 40 << 40;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      uint64_t& slot = slots_[i];
      if (slot == kEmpty) {
        const auto key = static_cast<uint32_t>(++used_);
        slot = tag | place(key);
        return key;
      }
      if ((slot & ~kWhere) == tag && texts.at(slot & kWhere) == text) return texts.key(slot & kWhere);
    }
  }

 private:
  static constexpr uint64_t kWhere = (uint64_t{1} << 40) - 1;
  std::vector<uint64_t> slots_;
  size_t used_ = 0;
};

// A node as the later passes need it: its id's number keys its children, its parent's the family
// it belongs to, and its id and title are where `text` says in the block, in input order.
struct NodeEntry {
  int64_t position;
  uint64_t text;
  uint32_t own;
  uint32_t parent;
};

struct NodeEntries {
  std::vector<NodeEntry> list;
  uint32_t keys;  // family keys run below this
};

// Every node read once, in order: its texts copied to the block and its ids resolved to
// numbers. Nothing when the table grew crowded.
std::optional<NodeEntries> read_nodes(const std::vector<TreeNode>& nodes, size_t capacity, TextBlock& texts) {
  TextTable table(capacity);
  NodeEntries r{{}, 0};
  r.list.reserve(nodes.size());
  // A node's slots are asked for a few nodes before its turn, so the table's misses overlap.
  constexpr size_t kAhead = 8;
  uint64_t hashes[kAhead][2] = {};
  const auto hash_ahead = [&](size_t k) {
    if (k >= nodes.size()) return;
    uint64_t* h = hashes[k % kAhead];
    table.fetch(h[0] = hash_of(nodes[k].id));
    if (nodes[k].parent) table.fetch(h[1] = hash_of(*nodes[k].parent));
  };
  for (size_t k = 0; k < kAhead; ++k) hash_ahead(k);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TreeNode& node = nodes[i];
    const uint64_t own_hash = hashes[i % kAhead][0], parent_hash = hashes[i % kAhead][1];
    hash_ahead(i + kAhead);
    const uint64_t text = texts.add_keyed(node.id, 0);
    texts.add(node.title);
    const uint32_t own = table.add(own_hash, node.id, texts, [&](uint32_t key) {
      texts.set_key(text, key);
      return text;
    });
    uint32_t parent = 0;
    if (node.parent) {
      parent = table.add(parent_hash, *node.parent, texts,
                         [&](uint32_t key) { return texts.add_keyed(*node.parent, key); });
    }
    if (table.crowded()) return std::nullopt;
    r.list.push_back({node.position, text, own, parent});
  }
  r.keys = static_cast<uint32_t>(table.size() + 1);
  return r;
}

// The nodes read with a table of at least two slots a node, larger where many parent ids are
// no node's.
NodeEntries read_all(const std::vector<TreeNode>& nodes, TextBlock& texts) {
  size_t capacity = 16;
  while (capacity < nodes.size() * 2) capacity *= 2;
  for (;; capacity *= 2) {
    if (std::optional<NodeEntries> r = read_nodes(nodes, capacity, texts)) return std::move(*r);
    texts.clear();
  }
}

// A node among its siblings with what ordering and expanding it take.
struct Sibling {
  union {
    int64_t position;  // while its family is sorted
    uint64_t first;    // then: where its children start
  };
  uint64_t text;
  uint32_t own;
  uint32_t children;  // how many nodes have its id for parent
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

// Siblings by position, then title, then input order (the order of their texts, and the order a
// family arrives in). Titles are read only where positions tie, each run of equal positions on its
// own.
void sort_family(const TextBlock& texts, Sibling* first, Sibling* last) {
  if (last - first < 2) return;
  // Below this many, comparing is as quick as counting.
  constexpr ptrdiff_t kCountedFamily = 64;
  if (last - first < kCountedFamily || !sort_by_position_bytes(first, last)) {
    std::sort(first, last, [](const Sibling& a, const Sibling& b) {
      return a.position != b.position ? a.position < b.position : a.text < b.text;
    });
  }
  const auto by_title = [&](const Sibling& a, const Sibling& b) {
    const int order = texts.at(texts.after(a.text)).compare(texts.at(texts.after(b.text)));
    return order != 0 ? order < 0 : a.text < b.text;
  };
  for (Sibling* run = first; run != last;) {
    Sibling* end = run + 1;
    while (end != last && end->position == run->position) ++end;
    if (end - run > 1) std::sort(run, end, by_title);
    run = end;
  }
}

// Every family contiguous and in sibling order, laid out by a counting sort on the family key,
// each sibling knowing where its own children are. The roots, key 0, come first.
struct Families {
  std::unique_ptr<Sibling[]> siblings;
  uint32_t roots;  // the roots are siblings[0 .. roots)
  uint32_t keys;
};

// Takes the records by value: they are gone before the walk needs its memory.
Families families(NodeEntries r, const TextBlock& texts) {
  auto siblings = std::make_unique_for_overwrite<Sibling[]>(r.list.size());
  // Key k's siblings are siblings[begin[k] .. begin[k + 1]).
  std::vector<uint32_t> begin(r.keys + 1, 0);
  for (const NodeEntry& rec : r.list) ++begin[rec.parent];
  for (uint32_t k = 1; k < begin.size(); ++k) begin[k] += begin[k - 1];
  // Filled from the back, each family's end counting down to its start: input order is kept
  // without a second array of places. A place is asked for a few nodes before it is written.
  constexpr size_t kAhead = 16;
  for (size_t i = r.list.size(); i-- > 0;) {
    if (i >= kAhead) __builtin_prefetch(&siblings[begin[r.list[i - kAhead].parent] - 1], 1);
    const NodeEntry& rec = r.list[i];
    siblings[--begin[rec.parent]] = {{rec.position}, rec.text, rec.own, 0};
  }
  for (uint32_t k = 0; k < r.keys; ++k) sort_family(texts, &siblings[begin[k]], &siblings[begin[k + 1]]);
  // Where each node's children lie, in one pass along the siblings: the walk reads nothing else.
  for (size_t i = 0; i < r.list.size(); ++i) {
    Sibling& s = siblings[i];
    s.first = begin[s.own];
    s.children = begin[s.own + 1] - begin[s.own];
  }
  return {std::move(siblings), begin[1], r.keys};
}

// One step of the depth-first walk: a node's texts, how many children follow it, and how many
// nodes its subtree holds.
struct Visit {
  uint64_t text;
  uint32_t children;
  uint32_t size;
};

// The walk over keys alone. Each family is expanded once at most, so repeated ids and loops
// cannot make the result larger than the input or the walk endless.
std::vector<Visit> walk(const Families& f, std::vector<Visit> visits) {
  struct Frame {
    const Sibling* next;
    const Sibling* end;
    uint32_t parent;  // the visit whose children these are
  };
  const Sibling* siblings = f.siblings.get();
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
    if (top.next != top.end) __builtin_prefetch(siblings + top.next->first);
    const uint32_t count = expanded[s.own] ? 0 : s.children;
    visits.push_back({s.text, count, 1});
    if (count == 0) continue;
    expanded[s.own] = true;
    stack.push_back({siblings + s.first, siblings + s.first + count, static_cast<uint32_t>(visits.size() - 1)});
  }
  return visits;
}

}  // namespace

std::vector<AssembledNode> assemble(const std::vector<TreeNode>& nodes) {
  if (nodes.size() >= (size_t{1} << 28)) return {};  // beyond any workspace; table sizes and keys must fit 32 bits
  TextBlock texts(nodes.size() * 24);
  // Taken before the passes' memory, so it lies below theirs and what they free joins up.
  std::vector<Visit> visits;
  visits.reserve(nodes.size());
  {
    const Families f = families(read_all(nodes, texts), texts);
    visits = walk(f, std::move(visits));
  }

  // The nodes in walk order, each node's texts fetched a few steps ahead of their copy.
  constexpr size_t kAhead = 16;
  std::vector<AssembledNode> result;
  result.reserve(visits.size());
  for (size_t k = 0; k < visits.size(); ++k) {
    if (k + kAhead < visits.size()) texts.fetch(visits[k + kAhead].text);
    const uint64_t text = visits[k].text;
    result.push_back({std::string(texts.at(text)), std::string(texts.at(texts.after(text))), visits[k].children,
                      visits[k].size});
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
