/*
 * Keeps a search field's free text and chips in step and joins them into one query string.
 * ChipSearchState holds the facets, text and chips; its methods read the facets but never change
 * them, and those that turn text into chips replace both parts from a single result. The parsing
 * itself is done by the core functions, which the state calls directly or through
 * SearchQueryModel. That stateless layer forwards its arguments and checks signed limits and
 * indexes before narrowing them to 32 bits.
 */
#include "OstrelShell/Search/chip_search_state.h"

#include <limits>
#include <variant>

namespace ostrel::shell {
namespace core = binding::search;

namespace {

constexpr int64_t kMaxU32 = std::numeric_limits<uint32_t>::max();
// Several bytes long in UTF-8, so it is matched and removed as a string, not as one char.
constexpr std::string_view kMinusSign = "\u2212";

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string trimSpacesAndTabs(std::string_view text) {
  // For text that is all blanks, begin reaches end, the second loop does not run and the result is
  // empty.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isSpaceOrTab(text[begin])) ++begin;
  while (end > begin && isSpaceOrTab(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

namespace SearchQueryModel {

std::string composeSearchQuery(const std::vector<SearchFacet>& facets, const std::vector<SearchChip>& chips,
                               std::string_view text) {
  return core::composeSearchQuery(facets, chips, text);
}
SplitText splitTrailingToken(std::string_view text) { return core::splitTrailingToken(text); }
std::vector<SearchSuggestion> suggestions(const std::vector<SearchFacet>& facets, std::string_view token,
                                          const std::vector<SearchChip>& chips, int64_t limit) {
  if (limit > kMaxU32) return {};
  return core::suggestionsFor(facets, token, chips, static_cast<uint32_t>(limit < 0 ? 0 : limit));
}
std::vector<SearchChip> addChip(const std::vector<SearchChip>& chips, const SearchChip& chip) {
  return core::addChip(chips, chip);
}
CrystallizeResult crystallizeTokens(const std::vector<SearchFacet>& facets, std::string_view text,
                                    const std::vector<SearchChip>& chips) {
  return core::crystallizeTokens(facets, text, chips);
}
std::vector<SearchChip> removeChipAt(const std::vector<SearchChip>& chips, int64_t index) {
  // Checked before the cast, which would wrap: 4294967296 would become 0 and remove the first
  // chip.
  if (index < 0 || index > kMaxU32) return chips;
  return core::removeChipAt(chips, static_cast<uint32_t>(index));
}
CrystallizeResult hydrateChips(const std::vector<SearchFacet>& facets, std::string_view query) {
  return core::hydrateChips(facets, query);
}
std::string chipKeyLabel(const std::vector<SearchFacet>& facets, const SearchChip& chip) {
  return core::chipKeyLabel(facets, chip);
}
std::string chipToken(const std::vector<SearchFacet>& facets, const SearchChip& chip) {
  return core::chipToken(facets, chip);
}
std::optional<SearchChip> parseOperatorToken(const std::vector<SearchFacet>& facets, std::string_view token) {
  return core::parseOperatorToken(facets, token);
}
std::vector<SearchChip> toggleChip(const std::vector<SearchChip>& chips, const SearchChip& chip) {
  return core::toggleChip(chips, chip);
}

}  // namespace SearchQueryModel

// Both sides of the comparison are trimmed, so a query that differs only by blanks at its ends
// leaves chips and text as they are.
void ChipSearchState::hydrate(std::string_view query) {
  if (composedQuery() == trimSpacesAndTabs(query)) return;  // already says this, whatever the split
  CrystallizeResult split = core::hydrateChips(facets, query);
  chips = std::move(split.chips);
  text = std::move(split.text);
}

void ChipSearchState::crystallize() {
  // The present chips go in as well, because the result replaces the whole list and is not
  // appended to it.
  CrystallizeResult split = core::crystallizeTokens(facets, text, chips);
  chips = std::move(split.chips);
  text = std::move(split.text);
}

void ChipSearchState::clear() {
  text.clear();
  chips.clear();
}

void ChipSearchState::cycleNegation(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(chips.size())) return;
  SearchChip& chip = chips[static_cast<size_t>(index)];
  for (const SearchFacet& facet : facets) {
    // The first facet with the chip's key decides. If none has it, the loop ends and the chip
    // stays as it was.
    if (facet.key != chip.key) continue;
    if (facet.negatable != true) return;
    if (!chip.negated) {
      chip.negated = true;
    } else {
      // Replaces the vector that `chip` refers into, so the reference must not be used after this;
      // the return below sees to that.
      chips = SearchQueryModel::removeChipAt(chips, index);
    }
    return;
  }
}

void ChipSearchState::removeChip(int64_t index) { chips = SearchQueryModel::removeChipAt(chips, index); }

// Replaces the token being typed. A value becomes a chip and its token leaves the text; a facet
// puts its completion in the token's place, directly after the head, so typing can go on from
// there.
void ChipSearchState::accept(const SearchSuggestion& suggestion) {
  SplitText split = core::splitTrailingToken(text);
  if (const auto* value = std::get_if<core::search_suggestion::Value>(&suggestion)) {
    chips = core::addChip(chips, value->chip);
    text = std::move(split.head);
  } else {
    text = split.head + std::get<core::search_suggestion::Facet>(suggestion).completion;
  }
}

std::vector<SearchSuggestion> ChipSearchState::suggestions(int64_t limit) const {
  const std::string token = trailingToken();
  // With no token at the end of the text there is nothing to complete, and the core is not asked.
  if (token.empty()) return {};
  return SearchQueryModel::suggestions(facets, token, chips, limit);
}

std::string ChipSearchState::composedQuery() const {
  return trimSpacesAndTabs(core::composeSearchQuery(facets, chips, text));
}

bool ChipSearchState::isEmpty() const { return chips.empty() && trimSpacesAndTabs(text).empty(); }

// "#wo" and "-#wo" both give "wo", and a lone "#" gives an empty prefix, which is not the same as
// none. "wo" gives none, and so does "--#wo", since just one mark is taken off.
std::optional<std::string> ChipSearchState::tagSuggestionPrefix() const {
  const std::string whole = trailingToken();
  // The view points into `whole`, which therefore has to be a named local; the result is copied
  // out before it goes.
  std::string_view token = whole;
  if (token.starts_with('-')) {
    token.remove_prefix(1);
  } else if (token.starts_with(kMinusSign)) {
    token.remove_prefix(kMinusSign.size());
  }
  if (!token.starts_with('#')) return std::nullopt;
  return std::string(token.substr(1));
}

std::string ChipSearchState::trailingToken() const { return core::splitTrailingToken(text).token; }

}  // namespace ostrel::shell
