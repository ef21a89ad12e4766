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

struct AssembledNode {
  std::string id;
  std::string title;
  std::vector<AssembledNode> children;

  AssembledNode(std::string id, std::string title, std::vector<AssembledNode> children = {});
  AssembledNode(const AssembledNode&) = default;
  AssembledNode(AssembledNode&&) noexcept = default;
  AssembledNode& operator=(const AssembledNode&) = default;
  AssembledNode& operator=(AssembledNode&&) noexcept = default;
  // Tears deep trees down without recursion.
  ~AssembledNode();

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
