// Facets shaped like the sidebar's: a negatable tag facet with a sigil, "has" with one value, a date facet.
#pragma once

#include <string>
#include <vector>

#include "OstrelShell/Search/chip_search_state.h"

namespace ostrel::shell::testing {

inline std::vector<SearchFacet> chipTestFacets(const std::vector<std::string>& tags = {}) {
  std::vector<binding::search::SearchFacetValue> tagValues;
  for (const std::string& tag : tags) tagValues.push_back({tag, std::nullopt, std::nullopt});
  return {
      {"tag", "Tag", std::nullopt, "#", tagValues, true, true},
      {"has", "Has title", std::nullopt, std::nullopt, std::vector<binding::search::SearchFacetValue>{{"title", {}, {}}},
       std::nullopt, std::nullopt},
      {"after", "After", "YYYY-MM-DD", std::nullopt, std::nullopt, true, std::nullopt},
  };
}

inline SearchChip tagChip(const std::string& value, bool negated = false) { return {"tag", value, negated}; }

}  // namespace ostrel::shell::testing
