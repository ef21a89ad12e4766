// Laying out a page tree as folders of page files, reading the layout back
// from paths, and deciding which paths are hidden. Paths are relative, use
// "/" as the only separator and name page files "<title>.md". Pure functions
// that never fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ostrel::markdown {

struct PagePathNode {
  std::string id;
  std::string kind;                      // "page" for a node with a page file
  std::optional<std::string> parent_id;  // absent for a root node
  std::optional<std::string> title;

  bool operator==(const PagePathNode&) const = default;
};

struct PagePathEntry {
  std::string id;
  std::string path;

  bool operator==(const PagePathEntry&) const = default;
};

struct PageParentEdge {
  std::string id;
  std::optional<std::string> parent_id;

  bool operator==(const PageParentEdge&) const = default;
};

// A title as one file or folder name, never empty: separators become "-",
// white space runs one space, control characters go, and so do surrounding
// white space and trailing dots and spaces; an empty result, "." or ".." is
// "Untitled", and a name that is a reserved device name before its first dot
// ("con", "lpt1", ...) gets "_" after that part. Invalid UTF-8 reads as U+FFFD.
std::string sanitize_page_segment(std::optional<std::string_view> title);

// The name of `node` among the names already `taken` at its level (held in
// lower case, each followed by its `suffix`: "/" for folders, ".md" for
// files): its sanitised title, else the title with " [" the first eight
// characters of its id "]", else with the whole id. Records the name in `taken`.
std::string claim(std::unordered_set<std::string>& taken, const PagePathNode& node,
                  std::string_view suffix);

// The path of every node of kind "page" that hangs from the root level, in
// depth-first pre-order, each level's pages by id (byte order). A page has the
// file "<name>.md" and its children live in the folder "<name>/"; names that
// collide at one level, ignoring case, are told apart by the id. Folder names
// at the root level avoid `reserved_root_dirs`. Ids are expected to be unique;
// nodes under an unknown parent or in a cycle get no path.
std::vector<PagePathEntry> compute_page_paths(const std::vector<PagePathNode>& nodes,
                                              const std::vector<std::string>& reserved_root_dirs);

// `dirty` as given, then every descendant of those ids not already listed,
// breadth first, each once.
std::vector<std::string> expand_dirty_with_descendants(const std::vector<std::string>& dirty,
                                                       const std::vector<PageParentEdge>& nodes);

// The folder names of a path: every "/"-separated piece but the last, empty
// pieces included.
std::vector<std::string> page_dir_segments(std::string_view path);

// The last piece of a path without a final ".md" (in any letter case).
std::string page_basename_title(std::string_view path);

// Whether a folder or the page of `path` begins with "." or matches one of
// `patterns` (glob_match, one piece at a time).
bool is_hidden_page_path(std::string_view path, const std::vector<std::string>& patterns);

// One pattern per line, trimmed; blank lines and lines beginning with "#"
// are skipped.
std::vector<std::string> parse_hidden_patterns(std::string_view body);

// Case-insensitive wildcard match of the whole text: "?" is one character,
// "*" any run of characters; nothing else is special.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace ostrel::markdown
