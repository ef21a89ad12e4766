/*
 * Each search function here hands its arguments, in the order given, to its library entry through
 * call<fn::...> and returns the decoded result. No chips, facets or query are kept between calls.
 * Chip lists come in by const reference and edits come back as new vectors, so the caller holds
 * the state and passes the current lists each time.
 */
#include "OstrelCore/ostrel_search.h"

OSTREL_DEFINE_BINDING(search, OSTREL_SEARCH_INTERFACE)

namespace ostrel::binding::search {

namespace fn = abi::search::fn;

// The list passed in stays unchanged; an edit takes effect only once the caller stores the
// returned list, as with removeChipAt and toggleChip.
std::vector<SearchChip> addChip(const std::vector<SearchChip>& chips, const SearchChip& chip) {
  return call<fn::add_chip>(chips, chip);
}
std::string chipKeyLabel(const std::vector<SearchFacet>& facets, const SearchChip& chip) {
  return call<fn::chip_key_label>(facets, chip);
}
std::string chipToken(const std::vector<SearchFacet>& facets, const SearchChip& chip) {
  return call<fn::chip_token>(facets, chip);
}
std::string composeSearchQuery(const std::vector<SearchFacet>& facets, const std::vector<SearchChip>& chips,
                               std::string_view text) {
  return call<fn::compose_search_query>(facets, chips, text);
}
CrystallizeResult crystallizeTokens(const std::vector<SearchFacet>& facets, std::string_view text,
                                    const std::vector<SearchChip>& chips) {
  return call<fn::crystallize_tokens>(facets, text, chips);
}
// Query times are UTC instants, so the offset in minutes has to come with each call, here and in
// parseQuery.
std::string formatQuery(const ParsedQuery& query, int32_t tzOffsetMinutes) {
  return call<fn::format_query>(query, tzOffsetMinutes);
}
// Takes no existing chips, unlike crystallizeTokens, so the result rests on the query and the
// facets alone.
CrystallizeResult hydrateChips(const std::vector<SearchFacet>& facets, std::string_view query) {
  return call<fn::hydrate_chips>(facets, query);
}
// An empty optional is an ordinary answer, so test it before reading the chip.
std::optional<SearchChip> parseOperatorToken(const std::vector<SearchFacet>& facets, std::string_view token) {
  return call<fn::parse_operator_token>(facets, token);
}
ParsedQuery parseQuery(std::string_view input, int32_t tzOffsetMinutes) {
  return call<fn::parse_query>(input, tzOffsetMinutes);
}
// The index is unsigned: a -1 meaning "no chip" would arrive as 4294967295, so test for it before
// the call.
std::vector<SearchChip> removeChipAt(const std::vector<SearchChip>& chips, uint32_t index) {
  return call<fn::remove_chip_at>(chips, index);
}
SearchRevealState revealState(std::string_view text, const std::vector<SearchChip>& chips, bool hasResults) {
  return call<fn::reveal_state>(text, chips, hasResults);
}
SplitText splitTrailingToken(std::string_view text) { return call<fn::split_trailing_token>(text); }
std::vector<SearchSuggestion> suggestionsFor(const std::vector<SearchFacet>& facets, std::string_view token,
                                             const std::vector<SearchChip>& chips, uint32_t limit) {
  return call<fn::suggestions_for>(facets, token, chips, limit);
}
std::vector<SearchChip> toggleChip(const std::vector<SearchChip>& chips, const SearchChip& chip) {
  return call<fn::toggle_chip>(chips, chip);
}

void ensureSearchInitialized() { ensureInitialized(bindingOf<abi::search::Library>()); }

}  // namespace ostrel::binding::search
