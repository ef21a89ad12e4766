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

AssembledNode::AssembledNode(std::string id, std::string title, std::vector<AssembledNode> children)
    : id(std::move(id)), title(std::move(title)), children(std::move(children)) {}

AssembledNode::~AssembledNode() {
  std::vector<AssembledNode> pending = std::move(children);
  while (!pending.empty()) {
    AssembledNode last = std::move(pending.back());
    pending.pop_back();
    for (AssembledNode& c : last.children) pending.push_back(std::move(c));
    last.children.clear();
  }
}

namespace {

constexpr uint32_t kNoNode = std::numeric_limits<uint32_t>::max();

// For every node, the index of the first node holding the same id: the one group its children
// share. An open-addressing table keyed by hash keeps the probes in one array, so resolving
// n ids touches the nodes' strings only on a hash match.
class FirstOfId {
 public:
  explicit FirstOfId(const std::vector<TreeNode>& nodes) : nodes_(nodes) {
    size_t capacity = 16;
    while (capacity < nodes.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{0, kNoNode});
    first_.reserve(nodes.size());
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      const size_t hash = std::hash<std::string_view>{}(nodes[i].id);
      Slot& slot = slots_[probe(nodes[i].id, hash)];
      if (slot.node == kNoNode) slot = {hash, i};
      first_.push_back(slot.node);
    }
  }

  uint32_t first(uint32_t node) const { return first_[node]; }
  // The group of the nodes called `id`, or kNoNode when no node is.
  uint32_t find(std::string_view id) const {
    return slots_[probe(id, std::hash<std::string_view>{}(id))].node;
  }

 private:
  struct Slot {
    size_t hash;
    uint32_t node;
  };

  // The slot of `id`, or the empty slot where it would go.
  size_t probe(std::string_view id, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.node == kNoNode || (slot.hash == hash && nodes_[slot.node].id == id)) return i;
    }
  }

  const std::vector<TreeNode>& nodes_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> first_;
};

}  // namespace

std::vector<AssembledNode> assemble(const std::vector<TreeNode>& nodes) {
  if (nodes.size() >= kNoNode) return {};  // beyond any workspace; indices must fit
  const uint32_t n = static_cast<uint32_t>(nodes.size());
  FirstOfId ids(nodes);

  // Children by group, stored contiguously in input order: group g's are
  // children[begin[g] .. begin[g + 1]). A parent no node holds leaves its subtree out.
  std::vector<uint32_t> group_of_parent(n, kNoNode);
  std::vector<uint32_t> begin(n + 1, 0);
  std::vector<uint32_t> roots;
  for (uint32_t i = 0; i < n; ++i) {
    if (!nodes[i].parent) {
      roots.push_back(i);
      continue;
    }
    group_of_parent[i] = ids.find(*nodes[i].parent);
    if (group_of_parent[i] != kNoNode) ++begin[group_of_parent[i] + 1];
  }
  for (uint32_t g = 0; g < n; ++g) begin[g + 1] += begin[g];
  std::vector<uint32_t> children(begin[n]);
  {
    std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
    for (uint32_t i = 0; i < n; ++i)
      if (group_of_parent[i] != kNoNode) children[fill[group_of_parent[i]]++] = i;
  }
  const auto order = [&](uint32_t a, uint32_t b) {
    const TreeNode& x = nodes[a];
    const TreeNode& y = nodes[b];
    return x.position != y.position ? x.position < y.position : x.title < y.title;
  };
  std::stable_sort(roots.begin(), roots.end(), order);
  for (uint32_t g = 0; g < n; ++g)
    if (begin[g + 1] - begin[g] > 1)
      std::stable_sort(children.begin() + begin[g], children.begin() + begin[g + 1], order);

  // Each group is expanded once at most, so repeated ids and loops cannot make the
  // result larger than the input or the walk endless.
  struct Frame {
    std::vector<AssembledNode>* out;
    const uint32_t* next;
    const uint32_t* end;
  };
  std::vector<bool> built(n, false);
  std::vector<AssembledNode> result;
  result.reserve(roots.size());
  std::vector<Frame> stack{{&result, roots.data(), roots.data() + roots.size()}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.end) {
      stack.pop_back();
      continue;
    }
    const uint32_t i = *f.next++;
    f.out->emplace_back(nodes[i].id, nodes[i].title);
    const uint32_t g = ids.first(i);
    if (built[g] || begin[g] == begin[g + 1]) continue;
    built[g] = true;
    std::vector<AssembledNode>* out = &f.out->back().children;
    out->reserve(begin[g + 1] - begin[g]);
    stack.push_back({out, children.data() + begin[g], children.data() + begin[g + 1]});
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
