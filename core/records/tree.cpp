#include "records/tree.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>

namespace ostrel::records {
namespace {

// Later nodes win when an id repeats.
std::unordered_map<std::string_view, const TreeNode*> index_by_id(const std::vector<TreeNode>& nodes) {
  std::unordered_map<std::string_view, const TreeNode*> by_id;
  for (const TreeNode& n : nodes) by_id[n.id] = &n;
  return by_id;
}

}  // namespace

namespace {

constexpr uint32_t kNoNode = std::numeric_limits<uint32_t>::max();
// How many nodes ahead memory is fetched, so the waits of several nodes overlap.
constexpr size_t kAhead = 48;

size_t hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Every node's id, title and parent id copied once, node after node, into one block: the
// passes after the first read these few bytes instead of the scattered nodes.
class Texts {
 public:
  explicit Texts(const std::vector<TreeNode>& nodes) {
    at_.reserve(nodes.size() + 1);
    bytes_.reserve(nodes.size() * 24);
    for (const TreeNode& n : nodes) {
      at_.push_back({bytes_.size(), n.id.size(), n.title.size()});
      bytes_ += n.id;
      bytes_ += n.title;
      if (n.parent) bytes_ += *n.parent;
    }
    at_.push_back({bytes_.size(), 0, 0});
  }

  std::string_view id(uint32_t node) const { return {bytes_.data() + at_[node].at, at_[node].id_len}; }
  std::string_view title(uint32_t node) const {
    const At& a = at_[node];
    return {bytes_.data() + a.at + a.id_len, a.title_len};
  }
  std::string_view parent(uint32_t node) const {
    const At& a = at_[node];
    const size_t from = a.at + a.id_len + a.title_len;
    return {bytes_.data() + from, at_[node + 1].at - from};
  }
  // Fetches the bytes of a node ahead of their use.
  void fetch(uint32_t node) const { __builtin_prefetch(bytes_.data() + at_[node].at); }
  void fetch_at(uint32_t node) const { __builtin_prefetch(&at_[node]); }

 private:
  struct At {
    size_t at;
    size_t id_len;
    size_t title_len;
  };
  std::string bytes_;
  std::vector<At> at_;
};

// What the passes after the first need of a node, so they do not read the nodes again.
struct Key {
  size_t id_hash;
  size_t parent_hash;
  int64_t position;
  bool has_parent;
};

// The nodes' ids resolved once. A node's group is the first node holding its id: all nodes
// of that id share its children. Open addressing keeps the probes in one array; the hashes
// are known before, so each probe's slot is fetched ahead of its use.
class Groups {
 public:
  Groups(const Texts& texts, const std::vector<Key>& keys) : texts_(texts), keys_(keys) {
    const size_t n = keys.size();
    size_t capacity = 16;
    while (capacity < n * 2) capacity *= 2;
    slots_.assign(capacity, Slot{0, kNoNode});
    group_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(&slot_of(keys[i + kAhead].id_hash));
      Slot& slot = slots_[probe(keys[i].id_hash, texts.id(i))];
      if (slot.node == kNoNode) slot = {tag_of(keys[i].id_hash), i};
      group_[i] = slot.node;
    }
  }

  uint32_t of(uint32_t node) const { return group_[node]; }

  // The group of the node's parent, or kNoNode when no node is its parent.
  uint32_t of_parent(uint32_t node) const {
    return slots_[probe(keys_[node].parent_hash, texts_.parent(node))].node;
  }

  // Fetches what of_parent(node) will read, one step after the other as each arrives: its
  // slot, where the id found there lies, and the id's bytes.
  void fetch_for_parent(uint32_t node, int step) const {
    const Slot& slot = slot_of(keys_[node].parent_hash);
    if (step == 0) __builtin_prefetch(&slot);
    else if (slot.node == kNoNode) return;
    else if (step == 1) texts_.fetch_at(slot.node);
    else texts_.fetch(slot.node);
  }

 private:
  struct Slot {
    uint32_t tag;  // the hash's upper half
    uint32_t node;
  };

  static uint32_t tag_of(size_t hash) { return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32); }
  const Slot& slot_of(size_t hash) const { return slots_[hash & (slots_.size() - 1)]; }

  // The slot of `id`, or the empty slot where it would go.
  size_t probe(size_t hash, std::string_view id) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.node == kNoNode || (slot.tag == tag_of(hash) && texts_.id(slot.node) == id)) return i;
    }
  }

  const Texts& texts_;
  const std::vector<Key>& keys_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> group_;
};

// A node among its siblings with what ordering and expanding it take, so neither reads the
// node itself but to break a tie of positions.
struct Sibling {
  int64_t position;
  uint32_t node;
  uint32_t first;  // its children are children[first .. first + count)
  uint32_t count;
};

// Siblings by position, then title, then input order. Titles are read only where positions
// tie, each run of equal positions on its own, so their nodes are fetched once.
void sort_family(const Texts& texts, Sibling* first, Sibling* last) {
  if (last - first < 2) return;
  std::sort(first, last, [](const Sibling& a, const Sibling& b) {
    return a.position != b.position ? a.position < b.position : a.node < b.node;
  });
  const auto by_title = [&](const Sibling& a, const Sibling& b) {
    const int order = texts.title(a.node).compare(texts.title(b.node));
    return order != 0 ? order < 0 : a.node < b.node;
  };
  for (Sibling* run = first; run != last;) {
    Sibling* end = run + 1;
    while (end != last && end->position == run->position) ++end;
    if (end - run > 1) std::sort(run, end, by_title);
    run = end;
  }
}

// Siblings by parent, each family contiguous and in sibling order.
struct Families {
  std::vector<Sibling> roots;
  std::vector<Sibling> children;
};

Families families(const std::vector<TreeNode>& nodes, const Texts& texts) {
  const uint32_t n = static_cast<uint32_t>(nodes.size());
  std::vector<Key> keys(n);
  for (uint32_t i = 0; i < n; ++i) {
    const TreeNode& node = nodes[i];
    keys[i] = {hash_of(node.id), node.parent ? hash_of(*node.parent) : 0, node.position, node.parent.has_value()};
  }
  const Groups groups(texts, keys);

  // Group g's children are children[begin[g] .. begin[g + 1]), in input order at first. A
  // parent no node holds leaves its subtree out.
  std::vector<uint32_t> begin(n + 1, 0);
  std::vector<uint32_t> parent_group(n, kNoNode);
  for (uint32_t i = 0; i < n; ++i) {
    for (int step = 0; step < 3; ++step) {
      const size_t ahead = i + kAhead * (3 - step) / 3;
      if (ahead < n && keys[ahead].has_parent) groups.fetch_for_parent(static_cast<uint32_t>(ahead), step);
    }
    if (!keys[i].has_parent) continue;
    parent_group[i] = groups.of_parent(i);
    if (parent_group[i] != kNoNode) ++begin[parent_group[i] + 1];
  }
  for (uint32_t g = 0; g < n; ++g) begin[g + 1] += begin[g];
  const auto sibling = [&](uint32_t i) {
    const uint32_t g = groups.of(i);
    return Sibling{keys[i].position, i, begin[g], begin[g + 1] - begin[g]};
  };
  Families f;
  f.children.resize(begin[n]);
  std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    if (!keys[i].has_parent) f.roots.push_back(sibling(i));
    else if (parent_group[i] != kNoNode) f.children[fill[parent_group[i]]++] = sibling(i);
  }

  for (uint32_t g = 0; g < n; ++g) sort_family(texts, f.children.data() + begin[g], f.children.data() + begin[g + 1]);
  sort_family(texts, f.roots.data(), f.roots.data() + f.roots.size());
  return f;
}

// One step of the depth-first walk: a node, how many children follow it, and how many nodes its
// subtree holds.
struct Visit {
  uint32_t node;
  uint32_t children;
  uint32_t size;
};

// The walk over indices alone. Each family is expanded once at most, so repeated ids and
// loops cannot make the result larger than the input or the walk endless.
std::vector<Visit> walk(const Families& f, size_t n) {
  struct Frame {
    const Sibling* next;
    const Sibling* end;
    uint32_t parent;  // the visit whose children these are
  };
  std::vector<Visit> visits;
  visits.reserve(n);
  std::vector<bool> expanded(n, false);
  std::vector<Frame> stack{{f.roots.data(), f.roots.data() + f.roots.size(), kNoNode}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.end) {
      if (top.parent != kNoNode) visits[top.parent].size = static_cast<uint32_t>(visits.size() - top.parent);
      stack.pop_back();
      continue;
    }
    const Sibling& s = *top.next++;
    // The next sibling's children are read once this one's subtree is done.
    if (top.next != top.end) __builtin_prefetch(f.children.data() + top.next->first);
    const uint32_t count = s.count == 0 || expanded[s.first] ? 0 : s.count;
    visits.push_back({s.node, count, 1});
    if (count == 0) continue;
    expanded[s.first] = true;
    stack.push_back({f.children.data() + s.first, f.children.data() + s.first + count,
                     static_cast<uint32_t>(visits.size() - 1)});
  }
  return visits;
}

}  // namespace

std::vector<AssembledNode> assemble(const std::vector<TreeNode>& nodes) {
  if (nodes.size() >= kNoNode) return {};  // beyond any workspace; indices must fit
  const Texts texts(nodes);
  const std::vector<Visit> visits = walk(families(nodes, texts), nodes.size());

  // The nodes in walk order, each fetched a few steps ahead of its copy.
  std::vector<AssembledNode> result;
  result.reserve(visits.size());
  for (size_t k = 0; k < visits.size(); ++k) {
    if (k + kAhead < visits.size()) texts.fetch_at(visits[k + kAhead].node);
    if (k + kAhead / 2 < visits.size()) texts.fetch(visits[k + kAhead / 2].node);
    const uint32_t node = visits[k].node;
    AssembledNode& out = result.emplace_back();  // filled in place: each text copied once
    out.id = texts.id(node);
    out.title = texts.title(node);
    out.children = visits[k].children;
    out.size = visits[k].size;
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
