#include "records/tree.h"

#include <algorithm>
#include <limits>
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

std::vector<AssembledNode> assemble(const std::vector<TreeNode>& nodes) {
  struct Group {
    std::vector<const TreeNode*> members;
    bool built = false;
  };
  Group roots;
  std::unordered_map<std::string_view, Group> groups;
  groups.reserve(nodes.size());
  for (const TreeNode& n : nodes) (n.parent ? groups[*n.parent] : roots).members.push_back(&n);
  const auto order = [](const TreeNode* a, const TreeNode* b) {
    return a->position != b->position ? a->position < b->position : a->title < b->title;
  };
  std::stable_sort(roots.members.begin(), roots.members.end(), order);
  for (auto& [parent, g] : groups) std::stable_sort(g.members.begin(), g.members.end(), order);

  // Each group is expanded once at most, so repeated ids and loops cannot make the
  // result larger than the input or the walk endless.
  struct Frame {
    std::vector<AssembledNode>* out;
    const Group* group;
    size_t next;
  };
  std::vector<AssembledNode> result;
  result.reserve(roots.members.size());
  roots.built = true;
  std::vector<Frame> stack{{&result, &roots, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.group->members.size()) {
      stack.pop_back();
      continue;
    }
    const TreeNode* n = f.group->members[f.next++];
    f.out->emplace_back(n->id, n->title);
    std::vector<AssembledNode>* children = &f.out->back().children;
    const auto it = groups.find(n->id);
    if (it != groups.end() && !it->second.built) {
      it->second.built = true;
      children->reserve(it->second.members.size());
      stack.push_back({children, &it->second, 0});
    }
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
