// The model behind a chip search field: facets, the free text with the token being typed at its end,
// and the chips made so far. A plain value; every operation is a thin synchronous layer over the
// core's query functions, which own the grammar and the chip and suggestion rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OstrelBinding/ostrel_search.h"

namespace ostrel::shell {

using binding::search::CrystallizeResult;
using binding::search::SearchChip;
using binding::search::SearchFacet;
using binding::search::SearchSuggestion;
using binding::search::SplitText;

// `text` without leading and trailing spaces and tabs; line breaks stay.
std::string trimSpacesAndTabs(std::string_view text);

struct ChipSearchState {
  std::vector<SearchFacet> facets;
  std::string text;
  std::vector<SearchChip> chips;

  bool operator==(const ChipSearchState&) const = default;

  // Rebuilds chips and text from `query` unless the composed query already says the same.
  void hydrate(std::string_view query);
  // Typed operator tokens become chips.
  void crystallize();
  // Empty text, no chips; the facets stay.
  void clear();
  // A chip of a negatable facet goes including → excluding → gone; any other is left alone.
  void cycleNegation(int64_t index);
  void removeChip(int64_t index);
  void accept(const SearchSuggestion& suggestion);
  std::vector<SearchSuggestion> suggestions(int64_t limit) const;

  std::string composedQuery() const;
  bool isEmpty() const;
  // The word after one optional negation mark and one "#" of the trailing token; absent without "#".
  std::optional<std::string> tagSuggestionPrefix() const;
  std::string trailingToken() const;
};

// The core's query functions with the host's signed integers: a negative limit asks for none, a
// negative index removes nothing, and values past 32 bits are refused (no suggestions, no removal).
namespace SearchQueryModel {
std::string composeSearchQuery(const std::vector<SearchFacet>& facets, const std::vector<SearchChip>& chips,
                               std::string_view text);
SplitText splitTrailingToken(std::string_view text);
std::vector<SearchSuggestion> suggestions(const std::vector<SearchFacet>& facets, std::string_view token,
                                          const std::vector<SearchChip>& chips, int64_t limit);
std::vector<SearchChip> addChip(const std::vector<SearchChip>& chips, const SearchChip& chip);
CrystallizeResult crystallizeTokens(const std::vector<SearchFacet>& facets, std::string_view text,
                                    const std::vector<SearchChip>& chips);
std::vector<SearchChip> removeChipAt(const std::vector<SearchChip>& chips, int64_t index);
CrystallizeResult hydrateChips(const std::vector<SearchFacet>& facets, std::string_view query);
std::string chipKeyLabel(const std::vector<SearchFacet>& facets, const SearchChip& chip);
std::string chipToken(const std::vector<SearchFacet>& facets, const SearchChip& chip);
std::optional<SearchChip> parseOperatorToken(const std::vector<SearchFacet>& facets, std::string_view token);
std::vector<SearchChip> toggleChip(const std::vector<SearchChip>& chips, const SearchChip& chip);
}  // namespace SearchQueryModel

}  // namespace ostrel::shell
