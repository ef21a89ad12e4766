// What a sidebar search field needs for chip mode: the facets it starts with and where tag names
// come from. The tag source answers through the callback it is handed, at once or later.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OstrelShell/Search/chip_search_state.h"

namespace ostrel::shell {

struct SidebarSearchChips {
  using Answer = std::function<void(std::vector<std::string> tags)>;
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
};

}  // namespace ostrel::shell
