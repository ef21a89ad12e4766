// Host binding of ostrel_search: the search language and the chip model of the search field.
// Every function is infallible: a failure of the call stops the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "OstrelCore/call.h"
#include "ostrel_search_abi.h"

namespace ostrel::binding::search {

// Equality covers all three fields, so a chip and its negated twin with the same key and value are
// different chips.
struct SearchChip {
  std::string key;
  std::string value;
  bool negated = false;
  bool operator==(const SearchChip&) const = default;
};

// An absent label differs from an empty one, and an absent count from a count of 0, in both
// equality and hash.
struct SearchFacetValue {
  std::string value;
  std::optional<std::string> label;
  std::optional<uint32_t> count;
  bool operator==(const SearchFacetValue&) const = default;
};

// The two optional flags have three states: absent, false and true. Likewise absent values are not
// the same as an empty list. Keep these apart when filling a facet, because equality, hash and the
// wire form work on the optionals themselves.
struct SearchFacet {
  std::string key;
  std::string label;
  std::optional<std::string> hint;
  std::optional<std::string> sigil;
  std::optional<std::vector<SearchFacetValue>> values;
  std::optional<bool> freeform;
  std::optional<bool> negatable;
  bool operator==(const SearchFacet&) const = default;
};

// The two cases of SearchSuggestion.
struct FacetSuggestion {
  // The facet is held by value, so a suggestion stays usable after the facet list that was passed
  // in is gone.
  SearchFacet facet;
  bool negated = false;
  std::string completion;
  bool operator==(const FacetSuggestion&) const = default;
};
struct ValueSuggestion {
  SearchFacet facet;
  SearchChip chip;
  std::optional<uint32_t> count;
  bool operator==(const ValueSuggestion&) const = default;
};
using SearchSuggestion = std::variant<FacetSuggestion, ValueSuggestion>;

struct CrystallizeResult {
  std::vector<SearchChip> chips;
  std::string text;
  bool operator==(const CrystallizeResult&) const = default;
};

struct SplitText {
  std::string head;
  std::string token;
  bool operator==(const SplitText&) const = default;
};

// Its Wire entry names only the two enum types and no enumerators, so the match rests on their
// values: keep the order in step with the ABI enum. The same goes for TagMode.
enum class SearchRevealState { rest, active, results };

// The trailing underscores are needed because and, or and not are operator tokens in C++.
enum class TagMode { and_, or_, not_ };

struct TagClause {
  TagMode mode = TagMode::and_;
  std::vector<std::string> tags;
  bool operator==(const TagClause&) const = default;
};

struct FieldClause {
  std::string field;
  std::vector<std::string> values;
  bool negated = false;
  bool operator==(const FieldClause&) const = default;
};

// Times are ms since 1970 UTC.
struct ParsedQuery {
  std::string fts;
  std::vector<TagClause> tagClauses;
  // Absent means the query says nothing about titles, which is not the same as false.
  std::optional<bool> hasTitle;
  // Test for presence and not for a nonzero value: 0 is a valid time, the start of 1970.
  std::optional<int64_t> after;
  std::optional<int64_t> before;
  std::vector<FieldClause> fieldClauses;
  std::optional<int64_t> updatedAfter;
  std::optional<int64_t> updatedBefore;
  bool operator==(const ParsedQuery&) const = default;
};

}  // namespace ostrel::binding::search

#include "OstrelCore/ostrel_search_calls.h"

namespace ostrel::binding::search {

namespace detail {
// Hashes every field in declaration order, so that equal values hash equal.
template <class T>
void hashInto(std::size_t& seed, const T& v);
// The optional and vector overloads are declared ahead of all the bodies because they call each
// other. SearchFacet::values is an optional vector: without these declarations the optional body
// would not see the vector overload, would pick the general one and fail on std::hash of a vector.
template <class T>
void hashInto(std::size_t& seed, const std::optional<T>& v);
template <class T>
void hashInto(std::size_t& seed, const std::vector<T>& v);

// The old seed is shifted and added in as well as XORed, so the result depends on the order of the
// steps and two equal hashes in a row don't simply cancel out.
inline void mix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }
// Fallback for strings, numbers, enums and the structs here; a struct needs its own std::hash
// specialisation.
template <class T>
void hashInto(std::size_t& seed, const T& v) {
  mix(seed, std::hash<T>{}(v));
}
template <class T>
void hashInto(std::size_t& seed, const std::optional<T>& v) {
  // Presence goes in first, so an absent count takes one step (0) while a count of 0 takes two (1,
  // then the hash of 0).
  mix(seed, v.has_value());
  if (v) hashInto(seed, *v);
}
template <class T>
void hashInto(std::size_t& seed, const std::vector<T>& v) {
  // The length marks where a list ends, so elements that move from one list to the next change the
  // steps. For tags {"a", "b"} the steps are 2, "a", "b"; an empty list still adds its 0.
  mix(seed, v.size());
  for (const T& x : v) hashInto(seed, x);
}
// The comma fold runs strictly left to right from a seed of 0, so the argument order fixes the
// result.
template <class... T>
std::size_t hashOf(const T&... fields) {
  std::size_t seed = 0;
  (hashInto(seed, fields), ...);
  return seed;
}
}  // namespace detail

}  // namespace ostrel::binding::search

// The fields are written as members of v, the parameter name inside the macro. A field left out
// still gives a valid hash but more collisions; a field that operator== ignores would break the
// rule that equal values hash equal. The search namespace is closed first because a std::hash
// specialisation can't be declared inside it.
#define OSTREL_SEARCH_HASH(Type, ...)                                               \
  template <>                                                                       \
  struct std::hash<ostrel::binding::search::Type> {                                 \
    std::size_t operator()(const ostrel::binding::search::Type& v) const noexcept { \
      return ostrel::binding::search::detail::hashOf(__VA_ARGS__);                  \
    }                                                                               \
  };
// Order matters: a struct held by another must have its hash declared first, so SearchChip and
// SearchFacetValue precede SearchFacet, which precedes both suggestions. SearchSuggestion needs no
// entry, since std::hash of a variant works from the hashes of its alternatives.
OSTREL_SEARCH_HASH(SearchChip, v.key, v.value, v.negated)
OSTREL_SEARCH_HASH(SearchFacetValue, v.value, v.label, v.count)
OSTREL_SEARCH_HASH(SearchFacet, v.key, v.label, v.hint, v.sigil, v.values, v.freeform, v.negatable)
OSTREL_SEARCH_HASH(FacetSuggestion, v.facet, v.negated, v.completion)
OSTREL_SEARCH_HASH(ValueSuggestion, v.facet, v.chip, v.count)
OSTREL_SEARCH_HASH(CrystallizeResult, v.chips, v.text)
OSTREL_SEARCH_HASH(SplitText, v.head, v.token)
OSTREL_SEARCH_HASH(TagClause, v.mode, v.tags)
OSTREL_SEARCH_HASH(FieldClause, v.field, v.values, v.negated)
OSTREL_SEARCH_HASH(ParsedQuery, v.fts, v.tagClauses, v.hasTitle, v.after, v.before, v.fieldClauses,
                   v.updatedAfter, v.updatedBefore)
#undef OSTREL_SEARCH_HASH

namespace ostrel::binding {

// In these record entries the list of member pointers, not the struct declaration, sets which
// field meets which ABI field. When a field is added, extend the struct, this list and the hash
// entry together.
template <>
struct Wire<abi::search::SearchChip>
    : abi::RecordOf<abi::search::SearchChip, search::SearchChip, &search::SearchChip::key, &search::SearchChip::value,
                    &search::SearchChip::negated> {};
template <>
struct Wire<abi::search::SearchFacetValue>
    : abi::RecordOf<abi::search::SearchFacetValue, search::SearchFacetValue, &search::SearchFacetValue::value,
                    &search::SearchFacetValue::label, &search::SearchFacetValue::count> {};
template <>
struct Wire<abi::search::SearchFacet>
    : abi::RecordOf<abi::search::SearchFacet, search::SearchFacet, &search::SearchFacet::key,
                    &search::SearchFacet::label, &search::SearchFacet::hint, &search::SearchFacet::sigil,
                    &search::SearchFacet::values, &search::SearchFacet::freeform, &search::SearchFacet::negatable> {};
// The member lists stand in the order of the variant's alternatives, the facet case first and the
// value case second. Swapping the alternatives without swapping the lists would pair a case with
// the wrong members.
template <>
struct Wire<abi::search::SearchSuggestion>
    : abi::VariantOf<abi::search::SearchSuggestion, search::SearchSuggestion,
                     abi::Members<&search::FacetSuggestion::facet, &search::FacetSuggestion::negated,
                                  &search::FacetSuggestion::completion>,
                     abi::Members<&search::ValueSuggestion::facet, &search::ValueSuggestion::chip,
                                  &search::ValueSuggestion::count>> {};
template <>
struct Wire<abi::search::CrystallizeResult>
    : abi::RecordOf<abi::search::CrystallizeResult, search::CrystallizeResult, &search::CrystallizeResult::chips,
                    &search::CrystallizeResult::text> {};
template <>
struct Wire<abi::search::SplitText> : abi::RecordOf<abi::search::SplitText, search::SplitText,
                                                    &search::SplitText::head, &search::SplitText::token> {};
template <>
struct Wire<abi::search::SearchRevealState> : abi::EnumOf<abi::search::SearchRevealState, search::SearchRevealState> {
};
template <> struct Wire<abi::search::TagMode> : abi::EnumOf<abi::search::TagMode, search::TagMode> {};
template <>
struct Wire<abi::search::TagClause> : abi::RecordOf<abi::search::TagClause, search::TagClause,
                                                    &search::TagClause::mode, &search::TagClause::tags> {};
template <>
struct Wire<abi::search::FieldClause>
    : abi::RecordOf<abi::search::FieldClause, search::FieldClause, &search::FieldClause::field,
                    &search::FieldClause::values, &search::FieldClause::negated> {};
// The four optional times share one type, so exchanging two of them here would still compile and
// would silently swap their meaning.
template <>
struct Wire<abi::search::ParsedQuery>
    : abi::RecordOf<abi::search::ParsedQuery, search::ParsedQuery, &search::ParsedQuery::fts,
                    &search::ParsedQuery::tagClauses, &search::ParsedQuery::hasTitle, &search::ParsedQuery::after,
                    &search::ParsedQuery::before, &search::ParsedQuery::fieldClauses,
                    &search::ParsedQuery::updatedAfter, &search::ParsedQuery::updatedBefore> {};

}  // namespace ostrel::binding
