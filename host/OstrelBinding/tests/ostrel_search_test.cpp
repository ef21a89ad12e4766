// Every search function through the binding, compared with the core function it wraps; the
// wire layouts the library and the binding must agree on; and the binding's failures.
#include "OstrelBinding/ostrel_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <unordered_set>

#include "search/chips.h"
#include "search/query.h"

namespace ostrel::binding::search {
namespace {

namespace core = ::ostrel::search;

// ---- Host values to core values and back, field by field --------------------------------
// Members of a struct, so that every overload sees every other.

struct ToCore {
  template <class T>
  static auto of(const std::vector<T>& v) {
    std::vector<decltype(of(v.front()))> out;
    for (const T& x : v) out.push_back(of(x));
    return out;
  }
  static core::SearchChip of(const SearchChip& c) { return {c.key, c.value, c.negated}; }
  static core::SearchFacetValue of(const SearchFacetValue& v) { return {v.value, v.label, v.count}; }
  static core::SearchFacet of(const SearchFacet& f) {
    std::optional<std::vector<core::SearchFacetValue>> values;
    if (f.values) values = of(*f.values);
    return {f.key, f.label, f.hint, f.sigil, values, f.freeform, f.negatable};
  }
  static core::TagMode of(TagMode m) {
    switch (m) {
      case TagMode::and_: return core::TagMode::and_;
      case TagMode::or_: return core::TagMode::or_;
      case TagMode::not_: return core::TagMode::not_;
    }
    return core::TagMode::and_;
  }
  static core::TagClause of(const TagClause& c) { return {of(c.mode), c.tags}; }
  static core::FieldClause of(const FieldClause& c) { return {c.field, c.values, c.negated}; }
  static core::ParsedQuery of(const ParsedQuery& q) {
    return {q.fts, of(q.tagClauses), q.hasTitle, q.after, q.before, of(q.fieldClauses), q.updatedAfter,
            q.updatedBefore};
  }
};

struct ToHost {
  template <class T>
  static auto of(const std::vector<T>& v) {
    std::vector<decltype(of(v.front()))> out;
    for (const T& x : v) out.push_back(of(x));
    return out;
  }
  template <class T>
  static auto of(const std::optional<T>& v) {
    return v ? std::optional(of(*v)) : std::nullopt;
  }
  static SearchChip of(const core::SearchChip& c) { return {c.key, c.value, c.negated}; }
  static SearchFacetValue of(const core::SearchFacetValue& v) { return {v.value, v.label, v.count}; }
  static SearchFacet of(const core::SearchFacet& f) {
    std::optional<std::vector<SearchFacetValue>> values;
    if (f.values) values = of(*f.values);
    return {f.key, f.label, f.hint, f.sigil, values, f.freeform, f.negatable};
  }
  static SearchSuggestion of(const core::SearchSuggestion& s) {
    if (const auto* f = std::get_if<core::FacetSuggestion>(&s))
      return search_suggestion::Facet{of(f->facet), f->negated, f->completion};
    const auto& v = std::get<core::ValueSuggestion>(s);
    return search_suggestion::Value{of(v.facet), of(v.chip), v.count};
  }
  static CrystallizeResult of(const core::CrystallizeResult& r) { return {of(r.chips), r.text}; }
  static SplitText of(const core::SplitText& s) { return {s.head, s.token}; }
  static SearchRevealState of(core::SearchRevealState s) {
    switch (s) {
      case core::SearchRevealState::rest: return SearchRevealState::rest;
      case core::SearchRevealState::active: return SearchRevealState::active;
      case core::SearchRevealState::results: return SearchRevealState::results;
    }
    return SearchRevealState::rest;
  }
  static TagMode of(core::TagMode m) {
    switch (m) {
      case core::TagMode::and_: return TagMode::and_;
      case core::TagMode::or_: return TagMode::or_;
      case core::TagMode::not_: return TagMode::not_;
    }
    return TagMode::and_;
  }
  static TagClause of(const core::TagClause& c) { return {of(c.mode), c.tags}; }
  static FieldClause of(const core::FieldClause& c) { return {c.field, c.values, c.negated}; }
  static ParsedQuery of(const core::ParsedQuery& q) {
    return {q.fts, of(q.tagClauses), q.hasTitle, q.after, q.before, of(q.fieldClauses), q.updatedAfter,
            q.updatedBefore};
  }
};

template <class T>
auto toCore(const T& v) {
  return ToCore::of(v);
}
template <class T>
auto toHost(const T& v) {
  return ToHost::of(v);
}

// ---- Inputs ------------------------------------------------------------------------------

SearchChip Tag(std::string v, bool negated = false) { return {"tag", std::move(v), negated}; }
const SearchChip kHasTitle{"has", "title", false};

const std::vector<std::vector<SearchFacet>> kFacetLists = {
    {},
    {{"tag", "Tag", std::nullopt, "#",
      std::vector<SearchFacetValue>{{"work", std::nullopt, 7}, {"home", "Home", 2}}, true, true},
     {"has", "Has title", std::nullopt, std::nullopt, std::vector<SearchFacetValue>{{"title", {}, {}}}, {}, {}},
     {"after", "After", "YYYY-MM-DD", std::nullopt, std::nullopt, true, std::nullopt}},
};
const std::vector<std::vector<SearchChip>> kChipLists = {
    {},
    {Tag("work")},
    {Tag("a"), Tag("b", true), kHasTitle, {"after", "2024-01-01", false}, Tag("caf\xC3\xA9")},
};
const SearchChip kChips[] = {Tag("a"), Tag("work", true), kHasTitle, {"k", "v", true}};
const char* const kTexts[] = {
    "", "   ", "hello #work", "  meeting (#a OR #b) -#c has:title  ", "#w", "-#wo", "a\xE3\x80\x80#w", "has:",
    "ha", "after:2024", "plain", "-has:title",
};
const char* const kQueries[] = {
    "",
    "meeting #A -#b (#c OR #d) has:title",
    "after:2024-03-01 before:2024-04-01 on:2024-02-29 updated:2024-03-05",
    "is:Done project:P1 -is:open energy:low \"quoted #x\" say \"unclosed",
};
const int32_t kOffsets[] = {0, 330, -480};

// ---- Every function against the core ----------------------------------------------------

TEST(SearchBinding, ChipListFunctionsMatchTheCore) {
  for (const auto& chips : kChipLists) {
    for (const SearchChip& chip : kChips) {
      EXPECT_EQ(addChip(chips, chip), toHost(core::add_chip(toCore(chips), toCore(chip))));
      EXPECT_EQ(toggleChip(chips, chip), toHost(core::toggle_chip(toCore(chips), toCore(chip))));
    }
    for (uint32_t index : {0u, 1u, 4u, 5u, UINT32_MAX})
      EXPECT_EQ(removeChipAt(chips, index), toHost(core::remove_chip_at(toCore(chips), index))) << index;
    for (const char* text : kTexts)
      for (bool hasResults : {false, true})
        EXPECT_EQ(revealState(text, chips, hasResults), toHost(core::reveal_state(text, toCore(chips), hasResults)))
            << text;
  }
}

TEST(SearchBinding, FacetFunctionsMatchTheCore) {
  for (const auto& facets : kFacetLists) {
    const auto coreFacets = toCore(facets);
    for (const SearchChip& chip : kChips) {
      EXPECT_EQ(chipKeyLabel(facets, chip), core::chip_key_label(coreFacets, toCore(chip)));
      EXPECT_EQ(chipToken(facets, chip), core::chip_token(coreFacets, toCore(chip)));
    }
    for (const char* text : kTexts) {
      EXPECT_EQ(parseOperatorToken(facets, text), toHost(core::parse_operator_token(coreFacets, text))) << text;
      EXPECT_EQ(hydrateChips(facets, text), toHost(core::hydrate_chips(coreFacets, text))) << text;
      for (const auto& chips : kChipLists) {
        EXPECT_EQ(composeSearchQuery(facets, chips, text), core::compose_search_query(coreFacets, toCore(chips), text))
            << text;
        EXPECT_EQ(crystallizeTokens(facets, text, chips),
                  toHost(core::crystallize_tokens(coreFacets, text, toCore(chips))))
            << text;
        for (uint32_t limit : {0u, 1u, 10u})
          EXPECT_EQ(suggestionsFor(facets, text, chips, limit),
                    toHost(core::suggestions_for(coreFacets, text, toCore(chips), limit)))
              << text << " " << limit;
      }
    }
  }
}

TEST(SearchBinding, TextFunctionsMatchTheCore) {
  for (const char* text : kTexts) EXPECT_EQ(splitTrailingToken(text), toHost(core::split_trailing_token(text))) << text;
  for (const char* input : kQueries) {
    for (int32_t offset : kOffsets) {
      const ParsedQuery parsed = parseQuery(input, offset);
      EXPECT_EQ(parsed, toHost(core::parse_query(input, offset))) << input;
      EXPECT_EQ(formatQuery(parsed, offset), core::format_query(toCore(parsed), offset)) << input;
    }
  }
  const ParsedQuery full{"x y", {{TagMode::and_, {"a"}}, {TagMode::or_, {"b", "c"}}, {TagMode::not_, {"d"}}},
                         false, INT64_MIN, INT64_MAX, {{"is", {"done", "open"}, true}}, 0, -1};
  EXPECT_EQ(formatQuery(full, 60), core::format_query(toCore(full), 60));
}

TEST(SearchBinding, SomeSuggestionsOfEachCaseCross) {
  const auto& facets = kFacetLists[1];
  const auto both = suggestionsFor(facets, "#h", {}, 10);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1], SearchSuggestion(search_suggestion::Value{facets[0], Tag("home"), 2u}));
  EXPECT_EQ(suggestionsFor(facets, "-", {}, 10).at(0),
            SearchSuggestion(search_suggestion::Facet{facets[0], true, "-#"}));
}

// ---- Wire layouts ------------------------------------------------------------------------

template <class Kind, class V>
std::vector<uint8_t> bytesOf(const V& value) {
  Writer w;
  w.put<Kind>(value);
  return w.bytes();
}

TEST(SearchWire, Layouts) {
  using B = std::vector<uint8_t>;
  namespace a = abi::search;
  EXPECT_EQ(bytesOf<abi::Sequence<a::SearchChip>>(std::vector<SearchChip>{}), (B{0, 0, 0, 0}));
  EXPECT_EQ(bytesOf<a::SearchFacetValue>(SearchFacetValue{"v", {}, {}}), (B{0, 0, 0, 1, 'v', 0, 0}));
  EXPECT_EQ(bytesOf<a::SearchFacet>(SearchFacet{"k", "", {}, {}, {}, {}, {}}),
            (B{0, 0, 0, 1, 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bytesOf<a::SearchChip>(SearchChip{"k", "v", true}), (B{0, 0, 0, 1, 'k', 0, 0, 0, 1, 'v', 1}));
  // The field clauses sit between before and updatedAfter.
  EXPECT_EQ(bytesOf<a::ParsedQuery>(ParsedQuery{"", {{TagMode::not_, {}}}, true, {}, 5, {{"f", {}, false}}, {}, 7}),
            (B{0, 0, 0, 0,                                  // fts
               0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0,          // tag clauses
               1, 1,                                        // has title
               0,                                           // after
               1, 0, 0, 0, 0, 0, 0, 0, 5,                   // before
               0, 0, 0, 1, 0, 0, 0, 1, 'f', 0, 0, 0, 0, 0,  // field clauses
               0,                                           // updated after
               1, 0, 0, 0, 0, 0, 0, 0, 7}));                // updated before
  EXPECT_EQ(bytesOf<a::SearchSuggestion>(
                SearchSuggestion(search_suggestion::Facet{{"k", "", {}, {}, {}, {}, {}}, true, "c"})),
            (B{0, 0, 0, 1, 0, 0, 0, 1, 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 'c'}));
  EXPECT_EQ(bytesOf<a::SearchRevealState>(SearchRevealState::results), (B{0, 0, 0, 3}));
}

// Results that do not decode; through a function each would stop the process.
TEST(SearchWire, UndecodableResults) {
  using K = BindingInternalError::Kind;
  namespace a = abi::search;
  struct Case {
    const char* name;
    std::function<void(const Binding&, CoreBuffer)> lift;
    std::vector<uint8_t> bytes;
    K kind;
  };
  const Case cases[] = {
      {"suggestion case 3", [](const Binding& b, CoreBuffer raw) { binding::lift<a::SearchSuggestion>(b, raw); },
       {0, 0, 0, 3}, K::unexpectedEnumCase},
      {"reveal state 0", [](const Binding& b, CoreBuffer raw) { binding::lift<a::SearchRevealState>(b, raw); },
       {0, 0, 0, 0}, K::unexpectedEnumCase},
      {"tag mode 4", [](const Binding& b, CoreBuffer raw) { binding::lift<a::TagClause>(b, raw); },
       {0, 0, 0, 4, 0, 0, 0, 0}, K::unexpectedEnumCase},
      {"four bytes after a query",
       [](const Binding& b, CoreBuffer raw) { binding::lift<a::ParsedQuery>(b, raw); },
       std::vector<uint8_t>(17 + 4, 0), K::incompleteData},
      {"optional chip tag 2",
       [](const Binding& b, CoreBuffer raw) { binding::lift<abi::Optional<a::SearchChip>>(b, raw); }, {2},
       K::unexpectedOptionalTag},
  };
  const Binding& b = bindingOf<abi::search::Library>();
  for (const auto& c : cases) {
    CoreBuffer raw = bufferFromBytes(b, c.bytes.data(), c.bytes.size());
    try {
      c.lift(b, raw);
      ADD_FAILURE() << c.name;
    } catch (const BindingInternalError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name;
    }
  }
}

TEST(SearchValues, EqualValuesHashEqualAndDistinctOnesApart) {
  const std::vector<SearchChip> chips = {Tag("a"), Tag("a", true), {"tag", "", false}, {"", "tag", false}};
  std::unordered_set<SearchChip> set(chips.begin(), chips.end());
  set.insert(Tag("a"));
  EXPECT_EQ(set.size(), chips.size());

  const ParsedQuery q = parseQuery(kQueries[2], 60);
  std::unordered_set<ParsedQuery> queries = {q, parseQuery(kQueries[2], 60), parseQuery(kQueries[2], 0)};
  EXPECT_EQ(queries.size(), 2u);
  std::unordered_set<SearchSuggestion> suggestions;
  for (const auto& s : suggestionsFor(kFacetLists[1], "", {}, 10)) suggestions.insert(s);
  EXPECT_EQ(suggestions.size(), 3u);
}

// ---- Failures stop the process -----------------------------------------------------------

constexpr const char* kContractStop =
    "OstrelBinding contract version mismatch: try cleaning and rebuilding your project";
constexpr const char* kChecksumStop = "OstrelBinding API checksum mismatch: try cleaning and rebuilding your project";

uint32_t version29() { return 29; }

TEST(SearchBindingDeathTest, MismatchesAndCoreFailuresStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Binding& real = bindingOf<abi::search::Library>();
  ASSERT_EQ(real.checksums.size(), 14u);
  EXPECT_EQ(initializationResult(real), 0);

  std::vector<ChecksumCheck> wrong(real.checksums.begin(), real.checksums.end());
  wrong.back().expected ^= 1;
  const Binding oldContract{"search", version29, real.checksums, real.bufferFree, real.bufferFromBytes};
  const Binding wrongChecksum{"search", real.contractVersion, wrong, real.bufferFree, real.bufferFromBytes};
  auto firstCall = [](const Binding& b) {
    infallible([&] {
      makeCoreCall(b, [](CoreCallStatus* s) { return ostrel_search_fn_func_split_trailing_token({}, s); });
    });
  };
  EXPECT_DEATH(firstCall(oldContract), kContractStop);
  EXPECT_DEATH(firstCall(wrongChecksum), kChecksumStop);

  // The binding never sends a flag byte 2; the library refuses it, and the call stops.
  EXPECT_DEATH(infallible([&] {
                 makeCoreCall(real, [&](CoreCallStatus* s) {
                   return ostrel_search_fn_func_reveal_state(
                       lower<abi::String>(real, ""), lower<abi::Sequence<abi::search::SearchChip>>(real, kChipLists[0]),
                       2, s);
                 });
               }),
               "Failed to convert arg 'has_results':.unexpected byte for Boolean");
}

}  // namespace
}  // namespace ostrel::binding::search
