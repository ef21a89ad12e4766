// The model behind a chip search field: recognised operators become chips (key, value,
// include/exclude), the rest stays text. The host keeps the state and describes the operators
// as facets; every function here is pure and never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::search {

struct SearchChip {
  std::string key{};
  std::string value{};
  bool negated = false;
  bool operator==(const SearchChip&) const = default;
};

struct SearchFacetValue {
  std::string value{};
  std::optional<std::string> label{};
  std::optional<std::uint32_t> count{};
  bool operator==(const SearchFacetValue&) const = default;
};

struct SearchFacet {
  std::string key{};  // chip key, and the operator name in key:value form
  std::string label{};  // shown in suggestions
  std::optional<std::string> hint{};
  std::optional<std::string> sigil{};  // introduces the operator instead of key + ":"
  std::optional<std::vector<SearchFacetValue>> values{};
  std::optional<bool> freeform{};   // any value accepted, not only listed ones
  std::optional<bool> negatable{};  // may be negated
  bool operator==(const SearchFacet&) const = default;
};

struct FacetSuggestion {
  SearchFacet facet{};
  bool negated = false;
  std::string completion{};  // replaces the typed token
  bool operator==(const FacetSuggestion&) const = default;
};

struct ValueSuggestion {
  SearchFacet facet{};
  SearchChip chip{};  // the chip that accepting adds
  std::optional<std::uint32_t> count{};
  bool operator==(const ValueSuggestion&) const = default;
};

// Wire case index = variant index + 1.
using SearchSuggestion = std::variant<FacetSuggestion, ValueSuggestion>;

struct CrystallizeResult {
  std::vector<SearchChip> chips{};
  std::string text{};
  bool operator==(const CrystallizeResult&) const = default;
};

struct SplitText {
  std::string head{};   // up to and including the last white space
  std::string token{};  // the token being typed
  bool operator==(const SplitText&) const = default;
};

// Values are the wire indices.
enum class SearchRevealState : std::int32_t { rest = 1, active = 2, results = 3 };

std::string chip_token(const std::vector<SearchFacet>& facets, const SearchChip& chip);
std::string chip_key_label(const std::vector<SearchFacet>& facets, const SearchChip& chip);

std::vector<SearchChip> add_chip(std::vector<SearchChip> chips, const SearchChip& chip);
std::vector<SearchChip> toggle_chip(std::vector<SearchChip> chips, const SearchChip& chip);
std::vector<SearchChip> remove_chip_at(std::vector<SearchChip> chips, std::uint32_t index);

SplitText split_trailing_token(std::string_view text);
std::optional<SearchChip> parse_operator_token(const std::vector<SearchFacet>& facets, std::string_view token);
CrystallizeResult crystallize_tokens(const std::vector<SearchFacet>& facets, std::string_view text,
                                     std::vector<SearchChip> chips);
CrystallizeResult hydrate_chips(const std::vector<SearchFacet>& facets, std::string_view query);
std::string compose_search_query(const std::vector<SearchFacet>& facets, const std::vector<SearchChip>& chips,
                                 std::string_view text);
std::vector<SearchSuggestion> suggestions_for(const std::vector<SearchFacet>& facets, std::string_view token,
                                              const std::vector<SearchChip>& chips, std::uint32_t limit);
SearchRevealState reveal_state(std::string_view text, const std::vector<SearchChip>& chips, bool has_results);

}  // namespace ostrel::search
