/*
 * Pins down the value behind the search field: free text and a list of chips over a set of facets,
 * without a widget. The last token of the text drives the suggestions, and accepting one either
 * replaces that token with a chip or completes it to the start of an operator. Whole queries go in
 * through hydrate(), and crystallize() moves operators from the text into chips. Some results are
 * compared with the core functions themselves, so this layer has to pass their answers on
 * unchanged.
 */
#include "OstrelShell/Search/chip_search_state.h"

#include <gtest/gtest.h>

#include "OstrelShell/Search/tests/chip_search_fixture.h"

using namespace ostrel::shell;
using ostrel::shell::testing::chipTestFacets;
using ostrel::shell::testing::tagChip;
namespace core = ostrel::binding::search;

TEST(ChipSearchState, TrailingTokenPrefixAndSuggestionsFollowTheText) {
  ChipSearchState state{chipTestFacets({"project"}), "meeting #pro", {}};
  EXPECT_EQ(state.trailingToken(), "#pro");
  EXPECT_EQ(state.tagSuggestionPrefix(), "pro");
  EXPECT_EQ(state.suggestions(6), core::suggestionsFor(state.facets, "#pro", {}, 6));
  EXPECT_FALSE(state.suggestions(6).empty());

  // The space ends the last token, so there is no prefix at all. That differs from an empty
  // prefix, which a lone "#" gives.
  state.text = "meeting ";
  EXPECT_EQ(state.trailingToken(), "");
  EXPECT_TRUE(state.suggestions(6).empty());
  EXPECT_EQ(state.tagSuggestionPrefix(), std::nullopt);
}

TEST(ChipSearchState, TagPrefixDropsOneNegationMarkAndOneHash) {
  // One mark, hyphen or U+2212, is taken off first, then one hash, which has to be there.
  // "--#work" leaves "-#work", which does not start with a hash, so there is no prefix; "##x"
  // loses one hash and gives "#x".
  const struct {
    const char* token;
    std::optional<std::string> prefix;
  } cases[] = {{"-#work", "work"},       {"\u2212#work", "work"}, {"#", ""},          {"--#work", std::nullopt},
               {"work", std::nullopt},   {"-work", std::nullopt}, {"##x", "#x"},      {"notes -#wo", "wo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    ChipSearchState state{chipTestFacets(), c.token, {}};
    EXPECT_EQ(state.tagSuggestionPrefix(), c.prefix);
  }
}

TEST(ChipSearchState, HydrateIgnoresSpacesAndTabsAroundTheSameQuery) {
  ChipSearchState state{chipTestFacets(), "meeting", {tagChip("work")}};
  const std::string composed = state.composedQuery();
  // The whole state is kept for comparison, so a hydrate that rebuilt the same chips but shifted a
  // space in the text would fail.
  const ChipSearchState before = state;
  state.hydrate(" \t" + composed + "\t ");
  EXPECT_EQ(state, before);

  // A different query replaces both parts: the chip "work" and the word "meeting" are gone
  // afterwards.
  state.hydrate("#home walk");
  const core::CrystallizeResult split = core::hydrateChips(state.facets, "#home walk");
  EXPECT_EQ(state.chips, split.chips);
  EXPECT_EQ(state.text, split.text);
  EXPECT_EQ(state.chips, std::vector<SearchChip>{tagChip("home")});
}

TEST(ChipSearchState, CrystallizeTurnsOperatorTokensIntoChips) {
  ChipSearchState state{chipTestFacets(), "has:title meeting", {}};
  state.crystallize();
  EXPECT_EQ(state.chips, (std::vector<SearchChip>{{"has", "title", false}}));
  // Trimmed because the space left where the operator stood is no part of this check.
  EXPECT_EQ(trimSpacesAndTabs(state.text), "meeting");
}

TEST(ChipSearchState, OnlyNegatableChipsCycleIncludedExcludedGone) {
  // One chip is negatable, one belongs to a facet that is not, and one has a key that no facet
  // carries.
  ChipSearchState state{chipTestFacets(), "", {tagChip("work"), {"has", "title", false}, {"mood", "ok", false}}};
  state.cycleNegation(0);
  EXPECT_EQ(state.chips[0], tagChip("work", true));
  state.cycleNegation(0);
  // The second call removes the excluded chip, so "has" moves from index 1 to 0 and "mood" from 2
  // to 1. The loop below uses these new positions.
  ASSERT_EQ(state.chips.size(), 2u);
  EXPECT_EQ(state.chips[0].key, "has");

  const ChipSearchState before = state;
  for (int64_t index : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{-1}, int64_t{1} << 40}) {
    SCOPED_TRACE(index);
    state.cycleNegation(index);  // "has" not negatable, "mood" matches no facet, the rest out of range
    EXPECT_EQ(state, before);
  }
}

TEST(ChipSearchState, RemoveChipIgnoresIndicesOutOfRange) {
  ChipSearchState state{chipTestFacets(), "", {tagChip("a"), tagChip("b")}};
  // The low 32 bits of 1 << 40 are 0, so an index narrowed before its range check would remove the
  // first chip.
  for (int64_t index : {int64_t{-1}, int64_t{2}, int64_t{1} << 40}) {
    SCOPED_TRACE(index);
    state.removeChip(index);
    EXPECT_EQ(state.chips.size(), 2u);
  }
  state.removeChip(0);
  EXPECT_EQ(state.chips, std::vector<SearchChip>{tagChip("b")});
}

TEST(ChipSearchState, AcceptingAValueConsumesTheTokenAndAddsTheChipOnce) {
  ChipSearchState state{chipTestFacets({"work"}), "notes #wo", {}};
  const core::SearchSuggestion value = core::search_suggestion::Value{state.facets[0], tagChip("work"), std::nullopt};
  state.accept(value);
  // The token goes but the space before it stays, so typing can go on from there.
  EXPECT_EQ(state.text, "notes ");
  state.text += "#wo";
  // The second time the token is consumed again, although the chip is already there and is not
  // added twice.
  state.accept(value);
  EXPECT_EQ(state.text, "notes ");
  EXPECT_EQ(state.chips, std::vector<SearchChip>{tagChip("work")});
}

TEST(ChipSearchState, AcceptingAFacetCompletesTheToken) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {{"notes aft", "notes after:"}, {"aft", "after:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ChipSearchState state{chipTestFacets(), c.text, {tagChip("work")}};
    // The typed "aft" is replaced, not extended, and no space follows the colon, so the value can
    // be typed right behind it.
    state.accept(core::search_suggestion::Facet{state.facets[2], false, "after:"});
    EXPECT_EQ(state.text, c.expected);
    EXPECT_EQ(state.chips, std::vector<SearchChip>{tagChip("work")});
  }
}

TEST(ChipSearchState, EmptinessAndClear) {
  ChipSearchState state{chipTestFacets({"work"}), " \t \t", {}};
  EXPECT_TRUE(state.isEmpty());
  state.text = "\n";
  EXPECT_FALSE(state.isEmpty());  // line breaks are not trimmed
  state.text = "  ";
  // A single chip is enough for a query, even with blank text.
  state.chips.push_back(tagChip("work"));
  EXPECT_FALSE(state.isEmpty());
  state.clear();
  EXPECT_TRUE(state.isEmpty());
  EXPECT_TRUE(state.text.empty());
  // clear() drops text and chips but keeps the facets, without which later suggestions would have
  // nothing to draw on.
  EXPECT_EQ(state.facets, chipTestFacets({"work"}));
}

TEST(SearchQueryModel, ConvertsSignedIntegersForTheCore) {
  const std::vector<SearchChip> chips{tagChip("a"), tagChip("b")};
  EXPECT_EQ(SearchQueryModel::removeChipAt(chips, -1), chips);
  // 1 << 32 cut to 32 bits is 0, which would remove "a".
  EXPECT_EQ(SearchQueryModel::removeChipAt(chips, int64_t{1} << 32), chips);
  EXPECT_EQ(SearchQueryModel::removeChipAt(chips, 1), std::vector<SearchChip>{tagChip("a")});
  const auto facets = chipTestFacets({"work", "world"});
  // A negative limit counts as 0. Converted straight to an unsigned 32-bit number, -3 would be
  // 4294967293 and let both tags through.
  EXPECT_TRUE(SearchQueryModel::suggestions(facets, "#wo", {}, -3).empty());
  EXPECT_EQ(SearchQueryModel::suggestions(facets, "#wo", {}, -3), core::suggestionsFor(facets, "#wo", {}, 0));
  // A limit beyond 32 bits gives an empty list, not an unlimited one.
  EXPECT_TRUE(SearchQueryModel::suggestions(facets, "#wo", {}, int64_t{1} << 32).empty());
  EXPECT_EQ(SearchQueryModel::suggestions(facets, "#wo", {}, 2).size(), 2u);
}
