// The page tree over a flat list of nodes: nesting, paths, next positions, cycle checks.
// Pure and total: orphans, repeated ids and parent loops never make these fail or hang.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::records {

struct TreeNode {
  std::string id;
  std::optional<std::string> parent;  // absent: a root
  int64_t position = 0;               // order among siblings, smaller first
  std::string title;
};

// One node of an assembled forest. A forest lists its nodes in depth-first pre-order, each node
// followed by its children, each child by its own descendants: one array, no list per node.
struct AssembledNode {
  std::string id;
  std::string title;
  uint32_t children = 0;  // how many of the nodes after it are its children
  uint32_t size = 1;      // the node with all its descendants: its next sibling is this far on

  bool operator==(const AssembledNode&) const = default;
};

// The roots (nodes without parent), each with its descendants nested; siblings by position,
// then title byte-wise, then input order. Nodes not reachable from a root are left out.
std::vector<AssembledNode> assemble(const std::vector<TreeNode>& nodes);

// Titles from the top-most ancestor found down to the node; empty for an unknown id.
std::vector<std::string> path(const std::vector<TreeNode>& nodes, const std::string& id);

// One more than the largest position among the parent's children, or 0.
int64_t next_position(const std::vector<TreeNode>& nodes, const std::optional<std::string>& parent);

// True when placing moved_id under new_parent would make it its own ancestor.
bool would_cycle(const std::vector<TreeNode>& nodes, const std::string& moved_id,
                 const std::optional<std::string>& new_parent);

}  // namespace ostrel::records
