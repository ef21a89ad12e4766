// What a sidebar search field needs for chip mode: the facets it starts with and where tag names
// come from. The tag source answers through the callback it is handed, at once or later, with the
// names or why there are none.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "OstrelShell/Search/chip_search_state.h"
#include "result/result.h"

class QLabel;

namespace ostrel::shell {

struct SidebarSearchChips {
  // The tag names, or why they could not be listed.
  using TagNames = ostrel::Result<std::vector<std::string>, QString>;
  using Answer = std::function<void(TagNames tags)>;
  // Tag names beginning with `prefix` (which has no "#"); an empty prefix asks for any.
  using TagSource = std::function<void(const std::string& prefix, Answer answer)>;
  using ScopedTagSource = std::function<void(const std::string& prefix, const std::string& scope, Answer answer)>;

  std::vector<SearchFacet> facets;
  TagSource suggestTags;

  // The base facets without tag names, asking `suggestTags` with the prefix and `scope`.
  static SidebarSearchChips standard(const std::string& scope, ScopedTagSource suggestTags);
  // "tag" (sigil "#", the given names as values, freeform, negatable), "has" (value "title"),
  // and the date facets "after", "before" and "on".
  static std::vector<SearchFacet> baseFacets(const std::vector<std::string>& tags);

  // The note under a chip search field that says why the tag names typed could not be listed, so
  // that no names is not taken for no tags: plain, wrapped and hidden until shown.
  static QLabel* makeTagNote();
  // Sets the note's text: why `tags` failed, or empty when the names came. Its caller shows it.
  static void showTagNote(QLabel& note, const TagNames& tags);
};

}  // namespace ostrel::shell
