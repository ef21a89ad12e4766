/*
 * Checks how flat, parent-linked nodes are built into a sorted forest, and the queries for a
 * node's path, the next free sibling position and whether a move would close a loop. The forest is
 * one array in depth-first order: a node's first child follows it directly, and its next sibling
 * lies `size` entries further on. show turns that layout into a bracketed string, so expected
 * forests can be written as text. The random test compares that string with one from a simple
 * nested build made only of standard containers.
 */
#include "records/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>

namespace ostrel::records {
namespace {

// `{}` as the parent makes a root. An empty string instead names a parent whose id is empty, which
// one assemble case relies on.
TreeNode node(std::string id, std::optional<std::string> parent, int64_t position, std::string title = "") {
  return TreeNode{std::move(id), std::move(parent), position, std::move(title)};
}

// Compact picture of the siblings in forest[i, end): "id(child child) id". Checks on the way
// that each subtree holds as many children as its node says and ends inside its parent's.
std::string show(const std::vector<AssembledNode>& forest, size_t i, size_t end) {
  std::string out;
  for (; i < end; i += forest[i].size) {
    const AssembledNode& n = forest[i];
    if (!out.empty()) out += ' ';
    out += n.id;
    EXPECT_GE(n.size, 1u) << n.id;
    EXPECT_LE(i + n.size, end) << n.id;
    size_t children = 0;
    // Hops over whole subtrees, so grandchildren aren't counted: for a(b(c) d) the sizes are 4, 2,
    // 1, 1, and the index goes 1, 3, 4, giving two children.
    for (size_t c = i + 1; c < i + n.size; c += forest[c].size) ++children;
    EXPECT_EQ(children, n.children) << n.id;
    if (n.children != 0) out += "(" + show(forest, i + 1, i + n.size) + ")";
  }
  return out;
}
std::string show(const std::vector<AssembledNode>& forest) { return show(forest, 0, forest.size()); }

std::string join(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : "/") + s;
  return out;
}

// Siblings sort by position, then by title as unsigned bytes, then by input order. Only what a
// root reaches is kept, so orphans and closed loops vanish with all below them. Where an id
// repeats, its children hang under the first node met depth first: in "r(x(a(c))) a" the nested a
// is reached before the root a and takes c, leaving the root a bare.
TEST(Tree, Assemble) {
  struct Case {
    const char* name;
    std::vector<TreeNode> nodes;
    std::string want;
  } cases[] = {
      {"empty", {}, ""},
      {"position then title",
       {node("a", {}, 2, "B"), node("b", {}, 1, "Z"), node("c", "a", 0, "x"), node("d", "a", 0, "w")},
       "b a(d c)"},
      {"full ties keep input order", {node("p", {}, 0, "T"), node("q", {}, 0, "T")}, "p q"},
      {"upper case title first", {node("p", {}, 0, "b"), node("q", {}, 0, "B")}, "q p"},
      {"orphan and its subtree dropped", {node("r", {}, 0), node("o", "gone", 0), node("oc", "o", 0)}, "r"},
      {"loop unreachable", {node("r", {}, 0), node("l1", "l2", 0), node("l2", "l1", 0)}, "r"},
      {"self parent below root", {node("r", {}, 0), node("r", "r", 1)}, "r(r)"},
      {"repeated id expands once", {node("r", {}, 0), node("a", "r", 0), node("a", "r", 1), node("c", "a", 0)},
       "r(a(c) a)"},
      {"titles alike in their first eight bytes",
       {node("a", {}, 0, "abcdefghZ"), node("b", {}, 0, "abcdefghA"), node("c", {}, 0, "abcdefgh")}, "c b a"},
      {"a title before the same with a zero byte after",
       {node("p", {}, 0, std::string("ab\0", 3)), node("q", {}, 0, "ab")}, "q p"},
      {"title bytes above 127 after the ASCII ones", {node("p", {}, 0, "\xc3\xa9"), node("q", {}, 0, "z")}, "q p"},
      {"ties by title within each position, then input order",
       {node("a", {}, 1, "b"), node("b", {}, 0, "z"), node("c", {}, 1, "a"), node("d", {}, 0, "z"),
        node("e", {}, 1, "a")},
       "b d c e a"},
      {"repeated id expands where depth first meets it first",
       {node("r", {}, 0), node("x", "r", 0), node("a", "x", 0), node("a", {}, 1), node("c", "a", 0)},
       "r(x(a(c))) a"},
      {"extreme positions", {node("p", {}, INT64_MAX), node("q", {}, INT64_MIN), node("s", {}, 0)}, "q s p"},
      {"parent listed after its children", {node("c2", "p", 1), node("c1", "p", 0), node("p", {}, 0)}, "p(c1 c2)"},
      {"full ties listed before their parent keep input order",
       {node("c2", "p", 0, "T"), node("c1", "p", 0, "T"), node("p", {}, 0), node("c0", "p", 0, "T")}, "p(c2 c1 c0)"},
      {"many parent ids no node holds",
       {node("r", {}, 0), node("o1", "m1", 0), node("o2", "m2", 0), node("o3", "m3", 0), node("o4", "m4", 0),
        node("o5", "m5", 0), node("o6", "m6", 0), node("c", "r", 0)},
       "r(c)"},
      {"ids alike up to their last byte",
       {node("abc", {}, 0), node("abd", "abc", 0), node("abcdefgh", {}, 1), node("abcdefgi", "abcdefgh", 0),
        node("abcdefghijklmnopq", {}, 2), node("abcdefghijklmnopr", "abcdefghijklmnopq", 0), node("", {}, 3),
        node("e", "", 0)},
       "abc(abd) abcdefgh(abcdefgi) abcdefghijklmnopq(abcdefghijklmnopr) (e)"},
  };
  for (const Case& c : cases) {
    // show makes checks of its own, and their failures name only a node id; the trace adds the
    // case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(assemble(c.nodes)), c.want);
  }
}

TEST(Tree, AssembleKeepsLongTextsWhole) {
  const std::string id(300, 'i'), title(200, 't'), child = id + "c";
  // The two ids differ only in the last of 301 bytes, and the child comes before its parent in the
  // input.
  const auto forest = assemble({node(child, id, 0, title + "c"), node(id, {}, 0, title)});
  ASSERT_EQ(forest.size(), 2u);
  EXPECT_EQ(forest[0], (AssembledNode{id, title, 1, 2}));
  EXPECT_EQ(forest[1], (AssembledNode{child, title + "c", 0, 1}));
}

TEST(Tree, AssembleCopiesIdsAndTitlesOfEveryLength) {
  // Lengths on both sides of what the assembly keeps beside each node, and far beyond. Each text's
  // bytes differ along it, so a text cut, shifted or taken from its neighbour shows.
  const auto text = [](size_t size, char first) {
    std::string out(size, ' ');
    // A cycle of 23 bytes doesn't line up with steps of 8 or 16, so a text shifted by such a step
    // reads differently.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(first + i % 23);
    return out;
  };
  const size_t lengths[] = {0, 1, 15, 16, 17, 36, 40, 41, 300};
  std::vector<TreeNode> nodes;
  for (size_t i = 0; i < std::size(lengths); ++i) {
    for (size_t j = 0; j < std::size(lengths); ++j) {
      // Positions count up with the input and every node is a root, so forest[k] must match
      // nodes[k]. The count is taken from the list, so skipped pairs leave no gap.
      const auto k = static_cast<int64_t>(nodes.size());
      // The id's first byte tells it from the others of its length; the one empty id is unique.
      if (lengths[i] == 0 && j != 0) continue;
      nodes.push_back(node(text(lengths[i], static_cast<char>('!' + j)), {}, k, text(lengths[j], 'A')));
    }
  }
  const auto forest = assemble(nodes);
  ASSERT_EQ(forest.size(), nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    SCOPED_TRACE(std::to_string(nodes[k].id.size()) + " " + std::to_string(nodes[k].title.size()));
    EXPECT_EQ(forest[k], (AssembledNode{nodes[k].id, nodes[k].title, 0, 1}));
  }
}

// The checks read the flat array directly, because show calls itself once per level and would go
// 100,000 calls deep on this chain.
TEST(Tree, AssembleDeepChainWithoutRecursion) {
  std::vector<TreeNode> nodes{node("n0", {}, 0)};
  for (int k = 1; k < 100000; ++k) nodes.push_back(node("n" + std::to_string(k), "n" + std::to_string(k - 1), 0));
  const auto forest = assemble(nodes);
  ASSERT_EQ(forest.size(), nodes.size());
  for (size_t k = 0; k < forest.size(); ++k) {
    ASSERT_EQ(forest[k].id, nodes[k].id);
    ASSERT_EQ(forest[k].children, k + 1 < nodes.size() ? 1u : 0u);
    // Node k holds itself and all after it: n0 has size 100,000 and the last node 1.
    ASSERT_EQ(forest[k].size, nodes.size() - k);
  }
}

// The grouping read plainly: every parent's nodes sorted stably, nested from the roots down.
// Ids are unique here, so the nesting cannot loop.
std::string plain_assemble(const std::vector<TreeNode>& nodes) {
  std::map<std::optional<std::string>, std::vector<const TreeNode*>> groups;
  // Groups fill in input order, which the stable sort then keeps for full ties. Roots gather under
  // the empty optional.
  for (const TreeNode& n : nodes) groups[n.parent].push_back(&n);
  for (auto& [parent, group] : groups)
    std::stable_sort(group.begin(), group.end(), [](const TreeNode* a, const TreeNode* b) {
      return a->position != b->position ? a->position < b->position : a->title < b->title;
    });
  const auto build = [&](const auto& self, const std::optional<std::string>& parent) -> std::string {
    std::string out;
    // Looking up a leaf adds an empty group in the middle of the walk. std::map leaves its other
    // entries in place, so the vectors that outer calls are looping over stay valid.
    for (const TreeNode* n : groups[parent]) {
      if (!out.empty()) out += ' ';
      out += n->id;
      const std::string inner = self(self, n->id);
      if (!inner.empty()) out += "(" + inner + ")";
    }
    return out;
  };
  return build(build, std::nullopt);
}

TEST(Tree, AssembleMatchesPlainGrouping) {
  // Few titles, so ties are common; parents may be missing, later in the list, or loop among
  // themselves. Root families often reach a hundred nodes, their positions narrow, spread over
  // several bytes, or over the whole range.
  struct Positions {
    const char* name;
    // 70,000 distinct values are more than the 65,536 two bytes can hold, hence "three bytes"; the
    // four-byte kind covers exactly the int32_t range.
    int64_t (*draw)(std::mt19937_64&);
  } kinds[] = {
      {"few", [](std::mt19937_64& rng) { return static_cast<int64_t>(rng() % 4) - 1; }},
      {"three bytes", [](std::mt19937_64& rng) { return static_cast<int64_t>(rng() % 70000) - 35000; }},
      {"four bytes", [](std::mt19937_64& rng) { return static_cast<int64_t>(rng() % (uint64_t{1} << 32)) + INT32_MIN; }},
      {"five bytes", [](std::mt19937_64& rng) { return static_cast<int64_t>(rng() % (uint64_t{1} << 40)); }},
      {"whole range", [](std::mt19937_64& rng) { return static_cast<int64_t>(rng()); }},
  };
  // One generator with a fixed seed feeds all rounds, so a round's nodes depend on every draw
  // before it; reordering the kinds or adding a draw changes them all.
  std::mt19937_64 rng(7);
  for (const Positions& kind : kinds) {
    for (int round = 0; round < 100; ++round) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(round));
      const int count = static_cast<int>(rng() % 600);
      std::vector<TreeNode> nodes;
      for (int i = 0; i < count; ++i) {
        std::optional<std::string> parent;
        // The range runs ten past the last id, so some parents don't exist, and a node may draw
        // itself or one of its descendants.
        if (rng() % 5 != 0) parent = "n" + std::to_string(rng() % (count + 10));
        nodes.push_back(node("n" + std::to_string(i), parent, kind.draw(rng),
                             std::string(1, static_cast<char>('a' + rng() % 3))));
      }
      // Puts children before their parents and makes input order, which settles full ties, differ
      // from id order.
      std::shuffle(nodes.begin(), nodes.end(), rng);
      EXPECT_EQ(show(assemble(nodes)), plain_assemble(nodes));
    }
  }
}

TEST(Tree, Path) {
  // A path lists titles from the top down and ends at a parent that isn't there. The orphan that
  // assemble drops therefore still has a path, "Orphan", and its child "Orphan/Child".
  const std::vector<TreeNode> nodes = {node("r", {}, 0, "Root"), node("m", "r", 0, "Mid"), node("l", "m", 0, "Leaf"),
                                       node("o", "gone", 0, "Orphan"), node("oc", "o", 0, "Child"),
                                       node("x", "y", 0, "X"), node("y", "x", 0, "Y")};
  struct Case {
    std::string id, want;
  } cases[] = {
      {"l", "Root/Mid/Leaf"}, {"r", "Root"}, {"nope", ""}, {"o", "Orphan"}, {"oc", "Orphan/Child"},
      {"x", "Y/X"},  // a parent loop ends where it meets itself
  };
  for (const Case& c : cases) EXPECT_EQ(join(path(nodes, c.id)), c.want) << c.id;
  // Of two nodes sharing an id, the later one in the list gives the title.
  EXPECT_EQ(join(path({node("a", {}, 0, "first"), node("a", {}, 0, "last")}, "a")), "last");
}

TEST(Tree, NextPosition) {
  const std::vector<TreeNode> nodes = {node("r", {}, 4),  node("a", "r", 0), node("b", "r", 5),
                                       node("c", "r", 3), node("n", "q", -5), node("m", "q", -7),
                                       node("big", "z", INT64_MAX)};
  // One more than the largest sibling position, not the number of siblings: 0, 5 and 3 give 6. A
  // parent without children gives 0.
  EXPECT_EQ(next_position(nodes, "r"), 6);
  EXPECT_EQ(next_position(nodes, "a"), 0);
  EXPECT_EQ(next_position(nodes, std::nullopt), 5);
  // Zero is no lower bound once siblings exist: -5 and -7 give -4, even though no node has the id
  // q.
  EXPECT_EQ(next_position(nodes, "q"), -4);
  // Stays at the maximum, since one more would overflow; the new node then ties on position.
  EXPECT_EQ(next_position(nodes, "z"), INT64_MAX);
}

TEST(Tree, WouldCycle) {
  // The answer comes from the ancestors of the new parent: above c stand b and a, so a can't move
  // there, while e leads to d and a root. A parent no node holds, or none at all, is allowed.
  const std::vector<TreeNode> nodes = {node("a", {}, 0), node("b", "a", 0), node("c", "b", 0),
                                       node("d", {}, 1), node("e", "d", 0),
                                       node("l1", "l2", 0), node("l2", "l1", 0)};
  struct Case {
    std::string moved;
    std::optional<std::string> parent;
    bool want;
  } cases[] = {
      {"a", {}, false},  {"a", "a", true},    {"a", "c", true},   {"a", "e", false},
      {"a", "zz", false}, {"c", "a", false},  {"a", "l1", true},  // a loop above the new parent is refused
  };
  for (const Case& c : cases) EXPECT_EQ(would_cycle(nodes, c.moved, c.parent), c.want) << c.moved << " under " << c.parent.value_or("none");
}

}  // namespace
}  // namespace ostrel::records
