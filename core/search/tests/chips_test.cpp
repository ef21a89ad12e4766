/*
 * Checks how typed search text and chips, the structured form of operators such as #work or
 * has:title, are turned into each other. Tokens are parsed against a list of facets, chip lists
 * are edited, whole queries are read into chips plus remaining text and written out again, and
 * suggestions are offered for the token being typed. Apart from the round trip, which also asks
 * parse_query, the tests share the one facet list below, so a change to it shifts many
 * expectations.
 */
#include "search/chips.h"

#include <gtest/gtest.h>

#include "search/query.h"

namespace ostrel::search {
namespace {

// The facets differ on purpose: tag has a sigil, takes any value and can be negated; has accepts
// only its listed value; after takes any value but lists none. Facet suggestions follow this
// order.
const std::vector<SearchFacet> kFacets = {
    {.key = "tag",
     .label = "Tag",
     .sigil = "#",
     .values = std::vector<SearchFacetValue>{{"work", std::nullopt, 7}, {"home", "Home", 2}},
     .freeform = true,
     .negatable = true},
    {.key = "has", .label = "Has title", .values = std::vector<SearchFacetValue>{{"title"}}},
    {.key = "after", .label = "After", .hint = "YYYY-MM-DD", .freeform = true},
};

SearchChip Tag(std::string v, bool neg = false) { return {"tag", std::move(v), neg}; }
const SearchChip kHasTitle{"has", "title", false};

// The value keeps its case, unlike in parse_query. One leading minus is accepted, also in its
// three-byte form, and only for a negatable facet. A facet with a sigil is not reachable by its
// key, so tag:work is no operator.
TEST(Chips, ParseOperatorToken) {
  struct Case {
    const char* token;
    std::optional<SearchChip> want;
  } cases[] = {
      {"#Work", Tag("Work")},
      {"-#x", Tag("x", true)},
      {"\xE2\x88\x92#x", Tag("x", true)},
      {"--#x", std::nullopt},
      {"#", std::nullopt},
      {"has:title", kHasTitle},
      {"has:body", std::nullopt},
      {"-has:title", std::nullopt},
      {"after:yesterday", SearchChip{"after", "yesterday", false}},
      {"after:", std::nullopt},
      {"tag:work", std::nullopt},
      {"foo:bar", std::nullopt},
      {":title", std::nullopt},
      {"plain", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_operator_token(kFacets, c.token), c.want) << c.token;
}

// Writing a token is more lenient than parsing one: it negates has:title although that facet is
// not negatable, and an unknown key falls back to key:value.
TEST(Chips, TokenAndKeyLabel) {
  EXPECT_EQ(chip_token(kFacets, {"has", "title", true}), "-has:title");
  EXPECT_EQ(chip_token(kFacets, Tag("a", true)), "-#a");
  EXPECT_EQ(chip_token(kFacets, {"k", "v", false}), "k:v");
  EXPECT_EQ(chip_key_label(kFacets, Tag("a")), "#");
  EXPECT_EQ(chip_key_label(kFacets, kHasTitle), "has:");
  EXPECT_EQ(chip_key_label(kFacets, {"k", "v", false}), "k:");
}

// Negation is part of a chip's identity, so #a and -#a can stand side by side. Toggling removes
// every equal chip, not just the first, and an index past the end changes nothing, even on an
// empty list.
TEST(Chips, AddToggleRemove) {
  using V = std::vector<SearchChip>;
  EXPECT_EQ(add_chip({Tag("a")}, Tag("a")), V{Tag("a")});
  EXPECT_EQ(add_chip({Tag("a")}, Tag("a", true)), (V{Tag("a"), Tag("a", true)}));
  EXPECT_EQ(toggle_chip({Tag("a"), Tag("b"), Tag("a")}, Tag("a")), V{Tag("b")});
  EXPECT_EQ(toggle_chip({Tag("b")}, Tag("a")), (V{Tag("b"), Tag("a")}));
  EXPECT_EQ(remove_chip_at({Tag("a"), Tag("b")}, 0), V{Tag("b")});
  EXPECT_EQ(remove_chip_at({Tag("a"), Tag("b")}, 5), (V{Tag("a"), Tag("b")}));
  EXPECT_EQ(remove_chip_at({}, UINT32_MAX), V{});
}

// The whitespace stays with the first part, so the two parts joined give the typed text again.
TEST(Chips, SplitTrailingToken) {
  struct Case {
    const char* text;
    SplitText want;
  } cases[] = {
      {"foo bar", {"foo ", "bar"}},
      {"foo ", {"foo ", ""}},
      {"foo", {"", "foo"}},
      {"", {"", ""}},
      {"a\xE3\x80\x80#w", {"a\xE3\x80\x80", "#w"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_trailing_token(c.text), c.want) << c.text;
}

// Recognised tokens move into chips and the remaining words are joined by single spaces. A chip
// already present is not added again, and a token that does not parse stays as text.
TEST(Chips, Crystallize) {
  EXPECT_EQ(crystallize_tokens(kFacets, "  hello  #work   world ", {}), (CrystallizeResult{{Tag("work")}, "hello world"}));
  EXPECT_EQ(crystallize_tokens(kFacets, "#work has:title -has:title", {Tag("work")}),
            (CrystallizeResult{{Tag("work"), kHasTitle}, "-has:title"}));
}

// Members of a group are separated by OR, so (#a #b) is one member with the value "a #b". An
// unclosed group remains text, and a group of plain words keeps the words but loses the
// parentheses and OR.
TEST(Chips, Hydrate) {
  struct Case {
    const char* query;
    CrystallizeResult want;
  } cases[] = {
      {"meeting (#a OR #b) -#c", {{Tag("a"), Tag("b"), Tag("c", true)}, "meeting"}},
      {"(foo OR bar)", {{}, "foo bar"}},
      {"(#a", {{}, "(#a"}},
      {"(#a #b)", {{Tag("a #b")}, ""}},
      {"(#a AND (x OR y)) has:title", {{Tag("a"), kHasTitle}, "(x OR y)"}},
      {"( #a OR  OR #a )", {{Tag("a")}, ""}},
      {"", {{}, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(hydrate_chips(kFacets, c.query), c.want) << c.query;
}

// The trimmed text comes first. Two or more positive tags form one OR group, even when equal; a
// single one needs no parentheses.
TEST(Chips, Compose) {
  struct Case {
    std::vector<SearchChip> chips;
    const char* text;
    const char* want;
  } cases[] = {
      {{Tag("a"), Tag("b"), kHasTitle, Tag("c", true)}, "meeting", "meeting (#a OR #b) has:title -#c"},
      {{Tag("a")}, "", "#a"},
      {{Tag("a"), Tag("a")}, "", "(#a OR #a)"},
      {{}, "  x  ", "x"},
      {{}, "", ""},
      {{{"k", "v", true}, {"after", "2024-01-01", false}}, "", "-k:v after:2024-01-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(compose_search_query(kFacets, c.chips, c.text), c.want) << c.want;
}

// Chips written out and read back give the same chips, and the query language agrees.
TEST(Chips, ComposeHydrateRoundTrip) {
  // The positive tags come first here, as they do in the written query; the comparison depends on
  // chip order.
  std::vector<SearchChip> chips = {Tag("a"), Tag("b"), kHasTitle, Tag("c", true)};
  std::string query = compose_search_query(kFacets, chips, "meeting");
  EXPECT_EQ(hydrate_chips(kFacets, query), (CrystallizeResult{chips, "meeting"}));
  ParsedQuery parsed = parse_query(query, 0);
  EXPECT_EQ(parsed.fts, "meeting");
  EXPECT_EQ(parsed.tagClauses, (std::vector<TagClause>{{TagMode::or_, {"a", "b"}}, {TagMode::not_, {"c"}}}));
  EXPECT_EQ(parsed.hasTitle, true);
}

// A compact picture of suggestions: facet completions as "facet:<completion>", values as
// "<value>" with "*" when negated.
std::vector<std::string> describe(const std::vector<SearchSuggestion>& suggestions) {
  std::vector<std::string> out;
  for (const SearchSuggestion& s : suggestions) {
    if (const auto* f = std::get_if<FacetSuggestion>(&s)) {
      out.push_back("facet:" + f->completion);
    } else {
      const auto& v = std::get<ValueSuggestion>(s);
      out.push_back(v.chip.value + (v.chip.negated ? "*" : ""));
    }
  }
  return out;
}

// For a freeform facet the typed value comes first, then the listed values that match; both count
// towards the limit. An exact match such as #work appears once, but #Work differs in case and
// gives two entries. A value that already has an equal chip is left out, yet a positive chip does
// not hide the negated suggestion.
TEST(Chips, Suggestions) {
  using V = std::vector<std::string>;
  struct Case {
    const char* token;
    std::vector<SearchChip> chips;
    std::uint32_t limit;
    V want;
  } cases[] = {
      {"", {}, 10, {"facet:#", "facet:has:", "facet:after:"}},
      {"", {}, 2, {"facet:#", "facet:has:"}},
      {"-", {}, 10, {"facet:-#"}},
      {"ha", {}, 10, {"facet:has:"}},
      {"HAS T", {}, 10, {"facet:has:"}},
      {"#w", {}, 10, {"w", "work"}},
      {"#w", {}, 1, {"w"}},
      {"#work", {}, 10, {"work"}},
      {"#Work", {}, 10, {"Work", "work"}},
      {"#", {}, 10, {"work", "home"}},
      {"#", {}, 0, {}},
      {"#wo", {Tag("work")}, 10, {"wo"}},
      {"-#wo", {Tag("work")}, 10, {"wo*", "work*"}},
      {"has:", {}, 10, {"title"}},
      {"has:x", {}, 10, {}},
      {"-has:", {}, 10, {}},
      {"after:2024", {}, 10, {"2024"}},
      {"nope:x", {}, 10, {}},
      {"zzz", {}, 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(suggestions_for(kFacets, c.token, c.chips, c.limit)), c.want) << c.token;
}

// The typed value "h" has no count because it is not a listed value; "home" brings its count of 2
// from the facet.
TEST(Chips, SuggestionCarriesFacetAndCount) {
  auto s = suggestions_for(kFacets, "#h", {}, 10);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(std::get<ValueSuggestion>(s[0]), (ValueSuggestion{kFacets[0], Tag("h"), std::nullopt}));
  EXPECT_EQ(std::get<ValueSuggestion>(s[1]), (ValueSuggestion{kFacets[0], Tag("home"), 2u}));
  auto f = suggestions_for(kFacets, "-", {}, 10);
  EXPECT_EQ(std::get<FacetSuggestion>(f.at(0)), (FacetSuggestion{kFacets[0], true, "-#"}));
}

// Whitespace alone counts as no text. With no text, either a chip or the final flag is enough for
// results.
TEST(Chips, RevealState) {
  EXPECT_EQ(reveal_state("   ", {}, false), SearchRevealState::rest);
  EXPECT_EQ(reveal_state("a", {}, false), SearchRevealState::active);
  EXPECT_EQ(reveal_state("", {Tag("a")}, false), SearchRevealState::results);
  EXPECT_EQ(reveal_state("", {}, true), SearchRevealState::results);
}

}  // namespace
}  // namespace ostrel::search
