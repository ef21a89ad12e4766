// A page tree crosses node by node with explicit stacks, so that no depth of nesting exhausts
// the call stack: each node's id, title and child count, its children in full following it.
#include "OstrelBinding/ostrel_records.h"

#include <vector>

namespace ostrel::binding {

records::TreeNodeOut Wire<abi::records::TreeNodeOut>::read(Reader& r) {
  struct Open {
    records::TreeNodeOut* node;
    std::size_t childrenLeft;
  };
  std::vector<Open> open;
  auto start = [&](records::TreeNodeOut& node) {
    node.id = r.get<abi::String>();
    node.title = r.get<abi::String>();
    const std::size_t n = r.readLength();
    node.children.reserve(n < r.remaining() ? n : r.remaining());
    open.push_back({&node, n});
  };
  records::TreeNodeOut root;
  start(root);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.childrenLeft == 0) {
      open.pop_back();
      continue;
    }
    --top.childrenLeft;
    // Only the top node's children grow, so the nodes deeper in `open` never move.
    start(top.node->children.emplace_back());
  }
  return root;
}

void Wire<abi::records::TreeNodeOut>::write(Writer& w, const records::TreeNodeOut& root) {
  std::vector<const records::TreeNodeOut*> pending{&root};
  while (!pending.empty()) {
    const records::TreeNodeOut* node = pending.back();
    pending.pop_back();
    w.put<abi::String>(node->id);
    w.put<abi::String>(node->title);
    w.writeLength(node->children.size());
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) pending.push_back(&*child);
  }
}

}  // namespace ostrel::binding
