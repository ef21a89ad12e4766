/*
 * Lays out a page tree as relative file paths, and takes such paths apart to find titles, folders
 * and hidden pages. compute_page_paths groups the nodes by parent and walks down from the roots,
 * asking claim for each folder and file name; claim cleans the title with sanitize_page_segment
 * and compares it, in lower case, with the names already in the level's `taken` set. The hiding
 * functions cut a path into pieces and run each against lowered patterns through one matcher.
 * Apart from the regexes, which are built on first use and then reused, nothing is kept between
 * calls.
 */
#include "markdown/page_paths.h"

#include <algorithm>
#include <unordered_map>

#include "markdown/page_text.h"
#include "text/regex.h"

namespace ostrel::markdown {

using text::Regex;

namespace {

const Regex& whitespace_re() {
  static const Regex re(R"(\p{White_Space}+)");
  return re;
}

const Regex& control_re() {
  static const Regex re(R"([\x{0}-\x{1f}\x{7f}])");
  return re;
}

// The trailing run of dots and spaces. The lookbehind lets only the start of
// a run begin a match, so a long run not at the end is scanned once, not once
// per character.
const Regex& trailing_dots_spaces_re() {
  static const Regex re(R"((?<![. ])[. ]+$)");
  return re;
}

// `text` with the first match of `re`, or every match, replaced by `with`. `re` never matches
// the empty text.
std::string replaced(const Regex& re, std::string_view text, std::string_view with, bool all) {
  // `pos` is the end of the last match, and text between matches is copied unchanged. An empty
  // match would leave `pos` where it is and the loop would not end, hence the rule above.
  std::string out;
  std::size_t pos = 0;
  for (auto m = re.find(text); m; m = all ? re.find(text, pos) : std::nullopt) {
    out.append(text.substr(pos, m->begin() - pos));
    out.append(with);
    pos = m->end();
  }
  out.append(text.substr(pos));
  return out;
}

bool is_reserved_device_stem(std::string_view stem) {
  const std::u32string lower = page_text::lower_scalars(stem);
  if (lower == U"con" || lower == U"prn" || lower == U"aux" || lower == U"nul") return true;
  // Just one digit from 1 to 9 counts: "COM1" is reserved, "com0" and "com10" are not. The size
  // test also guards the read of lower[3].
  return lower.size() == 4 && (lower.starts_with(U"com") || lower.starts_with(U"lpt")) &&
         lower[3] >= U'1' && lower[3] <= U'9';
}

// The id as it appears between brackets in a name: separators would split
// the name into several path pieces, so they become "-" as in titles.
std::string bracket_id(std::string_view id, std::size_t max_scalars) {
  std::string storage;
  const std::string_view valid = page_text::valid_utf8(id, storage);
  std::size_t end = 0;
  // Counting scalars rather than bytes keeps the cut from splitting a UTF-8 sequence. A limit of
  // npos takes the whole id, because the loop also stops at the end of the text.
  for (std::size_t n = 0; n < max_scalars && end < valid.size(); ++n) {
    page_text::next_scalar(valid, end);
  }
  std::string out(valid.substr(0, end));
  std::replace(out.begin(), out.end(), '/', '-');
  std::replace(out.begin(), out.end(), '\\', '-');
  return out;
}

bool glob_match_scalars(const std::u32string& pattern, const std::u32string& text) {
  std::size_t p = 0, t = 0;
  std::optional<std::size_t> star;
  std::size_t star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      star_t = t;
    } else if (star) {
      // Mismatch after a star: let that star take one more character and retry the pattern behind
      // it. With "*ab" on "aab", the "b" fails at position 1, so the star takes the first "a" and
      // "ab" then matches from position 1. Only the latest star is ever retried.
      p = *star + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

// Gives at least one piece, even for an empty path, and callers rely on that for back() and
// pop_back(). "a//b" gives "a", "" and "b". The pieces are views, so the text behind `path` must
// outlive them.
std::vector<std::string_view> split_slashes(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  for (std::size_t slash; (slash = path.find('/', pos)) != std::string_view::npos;
       pos = slash + 1) {
    pieces.push_back(path.substr(pos, slash - pos));
  }
  pieces.push_back(path.substr(pos));
  return pieces;
}

}  // namespace

std::string sanitize_page_segment(std::optional<std::string_view> title) {
  std::string storage;
  std::string s(page_text::valid_utf8(title.value_or(std::string_view()), storage));
  std::replace(s.begin(), s.end(), '/', '-');
  std::replace(s.begin(), s.end(), '\\', '-');
  // White space goes before control characters because tabs and line breaks are both: "a\tb"
  // becomes "a b", where the other order would give "ab".
  s = replaced(whitespace_re(), s, " ", /*all=*/true);
  s = replaced(control_re(), s, "", /*all=*/true);
  // Trimming waits until control characters are gone, since removing one at an edge can expose a
  // space. A title of only dots and spaces ends up empty here and so becomes "Untitled".
  s = replaced(trailing_dots_spaces_re(), page_text::trim_white_space(s), "", /*all=*/false);
  if (s.empty()) return "Untitled";
  const std::size_t dot = s.find('.');
  const std::string_view stem = std::string_view(s).substr(0, dot);
  if (is_reserved_device_stem(stem)) {
    return std::string(stem) + "_" + (dot == std::string::npos ? "" : s.substr(dot));
  }
  return s;
}

std::string claim(std::unordered_set<std::string>& taken, const PagePathNode& node,
                  std::string_view suffix) {
  // The suffix keeps folder and file names apart in one set: "notes/" and "notes.md" do not
  // collide.
  const auto key = [&](const std::string& name) {
    return page_text::lower_case(name) + std::string(suffix);
  };
  const std::string base = sanitize_page_segment(node.title);
  std::string name = base;
  if (taken.contains(key(name))) {
    // Three nodes titled "Notes" with ids "abcdefgh1", "abcdefgh2" and "abcdefgh3", claimed in
    // that order, get "Notes", "Notes [abcdefgh]" and "Notes [abcdefgh3]".
    name = base + " [" + bracket_id(node.id, 8) + "]";
    if (taken.contains(key(name))) {
      name = base + " [" + bracket_id(node.id, std::string::npos) + "]";
    }
  }
  taken.insert(key(name));
  return name;
}

std::vector<PagePathEntry> compute_page_paths(const std::vector<PagePathNode>& nodes,
                                              const std::vector<std::string>& reserved_root_dirs) {
  using Group = std::vector<const PagePathNode*>;
  // Groups hold pointers into `nodes`, which therefore must not change during the call.
  Group roots;
  std::unordered_map<std::string, Group> groups;
  for (const PagePathNode& node : nodes) {
    (node.parent_id ? groups[*node.parent_id] : roots).push_back(&node);
  }
  // Sorting by id makes the names independent of input order when ids are unique: of several nodes
  // with the same title, the lowest id keeps the plain one.
  const auto by_id = [](const PagePathNode* a, const PagePathNode* b) { return a->id < b->id; };
  std::stable_sort(roots.begin(), roots.end(), by_id);
  for (auto& [parent, group] : groups) std::stable_sort(group.begin(), group.end(), by_id);

  // Explicit stack rather than recursion: trees may be deep.
  struct Frame {
    std::string prefix;                 // folder of the parent, "" or ending in "/"
    std::optional<std::string> parent;  // absent for the root level
  };
  std::vector<Frame> stack = {Frame{"", std::nullopt}};
  std::unordered_set<std::string> visited;
  std::vector<PagePathEntry> result;
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    const Group* group = &roots;
    std::unordered_set<std::string> taken;
    if (frame.parent) {
      // A parent is expanded once, so repeated ids cannot lay out the same children twice or loop.
      if (!visited.insert(*frame.parent).second) continue;
      const auto it = groups.find(*frame.parent);
      if (it == groups.end()) continue;
      group = &it->second;
    } else {
      for (const std::string& dir : reserved_root_dirs) {
        // Only folder keys are reserved. With "Daily" reserved, a root page "daily" with id "p1"
        // keeps the file "daily.md", but its children go into "daily [p1]/".
        taken.insert(page_text::lower_case(dir) + "/");
      }
    }

    std::unordered_map<std::string, std::string> folder;
    // Every node claims a folder name, with or without children and whatever its kind, so a
    // sibling's folder name does not change when a node gains its first child.
    for (const PagePathNode* child : *group) folder[child->id] = claim(taken, *child, "/");
    for (const PagePathNode* child : *group) {
      if (child->kind == "page") {
        // All pages of a level come out before anything deeper: roots a and b with a child a1
        // under a give a, b, a1.
        result.push_back({child->id, frame.prefix + claim(taken, *child, ".md") + ".md"});
      }
    }
    // The stack pops the last frame pushed, so pushing in reverse visits the lowest id's children
    // first.
    for (auto it = group->rbegin(); it != group->rend(); ++it) {
      stack.push_back(Frame{frame.prefix + folder[(*it)->id] + "/", (*it)->id});
    }
  }
  return result;
}

std::vector<std::string> expand_dirty_with_descendants(const std::vector<std::string>& dirty,
                                                       const std::vector<PageParentEdge>& nodes) {
  std::unordered_map<std::string, std::vector<const std::string*>> children;
  for (const PageParentEdge& edge : nodes) {
    if (edge.parent_id) children[*edge.parent_id].push_back(&edge.id);
  }
  std::vector<std::string> result = dirty;
  std::unordered_set<std::string> seen(dirty.begin(), dirty.end());
  // `result` is also the work queue and grows inside the loop. An index stays valid when push_back
  // reallocates, where an iterator would not.
  for (std::size_t i = 0; i < result.size(); ++i) {
    const auto it = children.find(result[i]);
    if (it == children.end()) continue;
    for (const std::string* child : it->second) {
      // `seen` begins with the dirty ids, so a descendant is added once and a parent cycle ends.
      if (seen.insert(*child).second) result.push_back(*child);
    }
  }
  return result;
}

std::vector<std::string> page_dir_segments(std::string_view path) {
  std::vector<std::string_view> pieces = split_slashes(path);
  pieces.pop_back();
  return std::vector<std::string>(pieces.begin(), pieces.end());
}

std::string page_basename_title(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only ASCII letters lower-case to "m" and "d", so a byte test is enough.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (name.size() >= 3 && name[name.size() - 3] == '.' && lower(name[name.size() - 2]) == 'm' &&
      lower(name.back()) == 'd') {
    name.remove_suffix(3);
  }
  return std::string(name);
}

bool is_hidden_page_path(std::string_view path, const std::vector<std::string>& patterns) {
  std::vector<std::u32string> lowered;
  lowered.reserve(patterns.size());
  for (const std::string& p : patterns) lowered.push_back(page_text::lower_scalars(p));
  std::vector<std::string_view> segments = split_slashes(path);
  const std::string title = page_basename_title(segments.back());
  // Patterns are tested against the title, so "notes" hides "Notes.md". `title` is a named local
  // because the segment is a view into it.
  segments.back() = title;
  for (std::string_view segment : segments) {
    if (segment.starts_with('.')) return true;
    const std::u32string text = page_text::lower_scalars(segment);
    for (const std::u32string& pattern : lowered) {
      if (glob_match_scalars(pattern, text)) return true;
    }
  }
  return false;
}

std::vector<std::string> parse_hidden_patterns(std::string_view body) {
  std::vector<std::string> patterns;
  std::size_t pos = 0;
  // With `<=`, a final line without a line break needs no special case. A body ending in a line
  // break gives one more empty line, which is skipped, and then `pos` passes the size and ends the
  // loop.
  while (pos <= body.size()) {
    std::size_t nl = body.find('\n', pos);
    if (nl == std::string_view::npos) nl = body.size();
    const std::string_view line = page_text::trim_white_space(body.substr(pos, nl - pos));
    if (!line.empty() && !line.starts_with('#')) patterns.emplace_back(line);
    pos = nl + 1;
  }
  return patterns;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  return glob_match_scalars(page_text::lower_scalars(pattern), page_text::lower_scalars(text));
}

}  // namespace ostrel::markdown
