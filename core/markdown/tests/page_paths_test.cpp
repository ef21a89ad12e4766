/*
 * Checks how page titles become file paths, how those paths are read back, and which of them are
 * hidden. compute_page_paths is tested on whole trees, where cleaned titles, sibling clashes and
 * reserved root names meet, while sanitize_page_segment is tested alone on single titles. The
 * remaining tables cover the spread of changes to descendants, the splitting of a path into
 * folders and title, and the glob patterns that hide pages. Large inputs at the end of the tree
 * and title tests rule out recursion and repeated rescanning.
 */
#include "markdown/page_paths.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::markdown {
namespace {

using Strings = std::vector<std::string>;

TEST(PagePaths, SanitizesTitlesIntoOneSegment) {
  struct Case {
    std::optional<std::string> title;
    std::string segment;
  };
  // Slashes and backslashes become dashes, white space runs shrink to one space, and other control
  // characters vanish. Dots and spaces are then cut from the end, and "Untitled" stands in if
  // nothing is left. Windows device names get an underscore before the first dot, whatever their
  // case, so "Nul.tar.gz" turns into "Nul_.tar.gz", but "com10" and "com0" are not device names
  // here.
  const Case cases[] = {
      {std::nullopt, "Untitled"},
      {"", "Untitled"},
      {"   ", "Untitled"},
      {"...", "Untitled"},
      {"..", "Untitled"},
      {"\t", "Untitled"},
      {". . .", "Untitled"},
      {"a/b\\c", "a-b-c"},
      {"../etc/passwd", "..-etc-passwd"},
      {"/abs", "-abs"},
      {"Plan  B ", "Plan B"},
      {"a\n\tb\xc2\xa0\xe2\x80\x83" "c", "a b c"},
      {"a\xe1\xa0\x8e" "b", "a\xe1\xa0\x8e" "b"},  // U+180E is not white space
      {"a\x01\x7f" "b\x1f", "ab"},
      {"Report. . .", "Report"},
      {"v1.2. x", "v1.2. x"},
      {".hidden", ".hidden"},
      {"aux.txt", "aux_.txt"},
      {"CON", "CON_"},
      {"Nul.tar.gz", "Nul_.tar.gz"},
      {"lpt1.notes", "lpt1_.notes"},
      {"COM1", "COM1_"},
      {"com10", "com10"},
      {"com0", "com0"},
      {"console", "console"},
      {"\xff" "a", "\xef\xbf\xbd" "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitize_page_segment(c.title), c.segment) << c.title.value_or("<none>");
  }
}

// Builds a node of kind "page"; folder nodes are written out in full in the tables.
PagePathNode page(std::string id, std::optional<std::string> parent,
                  std::optional<std::string> title) {
  return {std::move(id), "page", std::move(parent), std::move(title)};
}

TEST(PagePaths, LaysOutTrees) {
  struct Case {
    const char* name;
    std::vector<PagePathNode> nodes;
    Strings reserved;
    std::vector<PagePathEntry> paths;
  };
  // Siblings are named in byte order of their ids, so the input order does not decide who keeps
  // the plain name. A later clash gets the first eight characters of its id in brackets, or the
  // whole id if that name is taken as well. Entries for one level come out together before the
  // walk goes down into the first sibling's subtree, which is why "b" precedes "a1". A page's own
  // file and the folder for its children can differ, as with a reserved "Journal".
  const Case cases[] = {
      {"same title, ids in byte order",
       {page("b2", std::nullopt, "Notes"), page("a1", std::nullopt, "Notes")},
       {},
       {{"a1", "Notes.md"}, {"b2", "Notes [b2].md"}}},
      {"long id shortened to eight characters",
       {page("x1234567890", std::nullopt, "Notes"), page("a", std::nullopt, "Notes")},
       {},
       {{"a", "Notes.md"}, {"x1234567890", "Notes [x1234567].md"}}},
      {"names collide ignoring case",
       {page("1", std::nullopt, "Notes"), page("2", std::nullopt, "notes"),
        page("3", std::nullopt, "\xc3\x84rger"), page("4", std::nullopt, "\xc3\xa4RGER")},
       {},
       {{"1", "Notes.md"},
        {"2", "notes [2].md"},
        {"3", "\xc3\x84rger.md"},
        {"4", "\xc3\xa4RGER [4].md"}}},
      {"whole id when the short one is taken too",
       {page("a", std::nullopt, "Notes"), page("b", std::nullopt, "Notes [x1234567]"),
        page("x123456789", std::nullopt, "Notes")},
       {},
       {{"a", "Notes.md"}, {"b", "Notes [x1234567].md"}, {"x123456789", "Notes [x123456789].md"}}},
      {"depth-first pre-order, each level by id",
       {page("b", std::nullopt, "B"), page("a1", "a", "X"), page("a", std::nullopt, "A"),
        page("b1", "b", "Y"), page("a2", "a1", "Z")},
       {},
       {{"a", "A.md"}, {"b", "B.md"}, {"a1", "A/X.md"}, {"a2", "A/X/Z.md"}, {"b1", "B/Y.md"}}},
      {"reserved root folder renames only the folder",
       {page("j123456789", std::nullopt, "journal"), page("c", "j123456789", "Child"),
        {"f", "folder", std::nullopt, "JOURNAL"}, page("g", "f", "Other")},
       {"Journal"},
       {{"j123456789", "journal.md"}, {"g", "JOURNAL [f]/Other.md"},
        {"c", "journal [j1234567]/Child.md"}}},
      {"reserved names bind only at the root",
       {{"w", "folder", std::nullopt, "Work"}, page("j", "w", "Journal")},
       {"Journal"},
       {{"j", "Work/Journal.md"}}},
      {"folders get no entry; a page and its folder share a name",
       {{"f", "folder", std::nullopt, "Work"}, page("p", "f", "Plan"), page("q", "p", "Sub"),
        page("r", "f", "Plan")},
       {},
       {{"p", "Work/Plan.md"}, {"r", "Work/Plan [r].md"}, {"q", "Work/Plan/Sub.md"}}},
      {"unreachable nodes get no path",
       {page("o", "missing", "Orphan"), page("c1", "c2", "C1"), page("c2", "c1", "C2"),
        page("r", std::nullopt, std::nullopt)},
       {},
       {{"r", "Untitled.md"}}},
      {"separators in ids never split a name",
       {page("a", std::nullopt, "Notes"), page("b/../../x", std::nullopt, "Notes")},
       {},
       {{"a", "Notes.md"}, {"b/../../x", "Notes [b-..-..-].md"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compute_page_paths(c.nodes, c.reserved), c.paths) << c.name;
  }
}

TEST(PagePaths, DeepChainsNeedNoRecursion) {
  // One page per level makes the tree as deep as it is large, so a walk that recursed would use a
  // stack frame for each level.
  constexpr int kDepth = 2000;
  std::vector<PagePathNode> nodes;
  for (int i = 0; i < kDepth; ++i) {
    const auto parent = i ? std::optional(std::to_string(i - 1)) : std::nullopt;
    nodes.push_back(page(std::to_string(i), parent, "a"));
  }
  const auto paths = compute_page_paths(nodes, {});
  // Stops the test on a wrong size, since back() on an empty vector is undefined.
  ASSERT_EQ(paths.size(), static_cast<size_t>(kDepth));
  // The last page has 1999 ancestors at two bytes each, plus the four bytes of "a.md", which makes
  // 4002.
  EXPECT_EQ(paths.back().path.size(), 2u * (kDepth - 1) + 4);  // "a/" per level, then "a.md"
}

TEST(PagePaths, ExpandsDirtyPagesWithDescendants) {
  struct Case {
    Strings dirty;
    std::vector<PageParentEdge> edges;
    Strings expanded;
  };
  // Edges run from child to parent, and the root "a" has no parent.
  const std::vector<PageParentEdge> tree = {
      {"b", "a"}, {"c", "b"}, {"d", "a"}, {"a", std::nullopt}};
  // The dirty ids come first, unchanged and with repeats, then descendants breadth first, one time
  // each. From "a" the queue yields "b" and "d" before "c", the child of "b". An id already seen
  // is not queued again, which ends the walk on the cycle between "x" and "y".
  const Case cases[] = {
      {{"a"}, tree, {"a", "b", "d", "c"}},
      {{"b", "a"}, tree, {"b", "a", "c", "d"}},
      {{"a", "a"}, tree, {"a", "a", "b", "d", "c"}},
      {{"x"}, tree, {"x"}},
      {{}, tree, {}},
      {{"x"}, {{"y", "x"}, {"x", "y"}}, {"x", "y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand_dirty_with_descendants(c.dirty, c.edges), c.expanded);
  }
}

TEST(PagePaths, ReadsPathsBack) {
  struct Case {
    std::string path;
    Strings dirs;
    std::string title;
  };
  // Everything before the last slash is split into folders, and empty parts are kept, so "a//b.md"
  // gives "a" and "". One ".md" in any case is dropped from the title, so "x.md.md" keeps the
  // inner one.
  const Case cases[] = {
      {"a.md", {}, "a"},
      {"A/B/Plan.MD", {"A", "B"}, "Plan"},
      {"a//b.md", {"a", ""}, "b"},
      {"/a.md", {""}, "a"},
      {"../x.md", {".."}, "x"},
      {"folder/", {"folder"}, ""},
      {"x.md.md", {}, "x.md"},
      {"n.mD", {}, "n"},
      {".md", {}, ""},
      {"notes.txt", {}, "notes.txt"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_dir_segments(c.path), c.dirs) << c.path;
    EXPECT_EQ(page_basename_title(c.path), c.title) << c.path;
  }
}

TEST(PagePaths, DecidesHiddenPaths) {
  struct Case {
    std::string path;
    Strings patterns;
    bool hidden;
  };
  const Case cases[] = {
      {"a/b.md", {}, false},
      {"a/.git/b.md", {}, true},
      {".notes.md", {}, true},
      {"../a.md", {}, true},
      {"Drafts/x.md", {"drafts"}, true},
      {"a/Secret.md", {"secret"}, true},
      {"a/b.md", {"b.md"}, false},
      {"a/b.md", {"a/*"}, false},
      {"a/b.md", {"*"}, true},
      {"x/tmp1/y.md", {"zzz", "tmp?"}, true},
      {"x/tmp12/y.md", {"tmp?"}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_hidden_page_path(c.path, c.patterns), c.hidden) << c.path;
  }
}

TEST(PagePaths, ParsesHiddenPatterns) {
  // Lines are trimmed before the comment check, so an indented "#x" is dropped, while a hash
  // further along stays part of the pattern.
  const std::pair<std::string, Strings> cases[] = {
      {"\n# comment\n  tmp*  \n", {"tmp*"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"  #x\n x # y\n\xe2\x80\x83z", {"x # y", "z"}},
      {"", {}},
  };
  for (const auto& [body, patterns] : cases) {
    EXPECT_EQ(parse_hidden_patterns(body), patterns) << body;
  }
}

TEST(PagePaths, MatchesGlobs) {
  struct Case {
    std::string pattern;
    std::string text;
    bool match;
  };
  // The pattern must cover the whole text. A question mark takes one character rather than one
  // byte, brackets are literal, and a star may cross a slash.
  const Case cases[] = {
      {"*.md", "Notes.MD", true},
      {"a?c", "abc", true},
      {"", "", true},
      {"**", "", true},
      {"a*", "", false},
      {"*a", "*ba", false},  // the pattern's star meets the text's star as a literal
      {"*", "a/b", true},
      {"a*b*c", "aXbYc", true},
      {"*x", "abcx", true},
      {"a*a", "a", false},
      {"?", "\xc3\xa9", true},
      {"?", "", false},
      {"a", "ab", false},
      {"\xc3\x84RGER*", "\xc3\xa4rger.md", true},
      {"[ab]", "a", false},
      {"\xff", "\xfe", true},  // both read as U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
  }
}

TEST(PagePaths, HugeTitlesAreHandledInLinearTime) {
  std::string runs;
  for (int i = 0; i < 200000; ++i) runs += ". \t/";
  // Each ". \t/" shrinks to ". -", three bytes, so 200000 rounds plus the final "x" give 600001.
  // The dots inside are not trailing and must survive.
  EXPECT_EQ(sanitize_page_segment(runs + "x").size(), 600001u);
  const std::string dots(1 << 20, '.');
  EXPECT_EQ(sanitize_page_segment(dots + "x"), dots + "x");
  // Without the "x" the same dots are all trailing, so nothing remains and the fallback name is
  // used.
  EXPECT_EQ(sanitize_page_segment(dots), "Untitled");
  std::string as_then_x(1 << 20, 'a');
  as_then_x.push_back('x');  // built in place: GCC 12 warns falsely on a temporary's operator+
  // The star has to give way step by step until the last character, which must not restart the
  // match from the beginning.
  EXPECT_TRUE(glob_match("*x", as_then_x));
}

}  // namespace
}  // namespace ostrel::markdown
