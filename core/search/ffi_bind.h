// How ostrel_search meets its C interface: each declared record and enumeration mapped onto the
// library's own type. Every function keeps its C++ form.
#pragma once

#include <cstdint>

#include "ffi/call.h"
#include "ostrel_search_abi.h"
#include "search/chips.h"
#include "search/query.h"

namespace ostrel::ffi {
namespace a = abi::search;
namespace s = ::ostrel::search;

// The core's enumerations are valued by their wire index already.
template <class Abi, class E>
struct IndexEnumOf {
  using type = E;
  // Reads a case index and uses it unchanged as the enumerator, so both sides must number their
  // cases alike.
  static E read(Reader& r) { return static_cast<E>(abi::detail::read_case_index<Abi>(r)); }
  static void write(Writer& w, E e) { w.integer<int32_t>(static_cast<int32_t>(e)); }
};

// A core field missing from such a list has no way onto the wire from here, so a new member of the
// struct needs an entry too.
template <>
struct Wire<a::SearchChip>
    : abi::RecordOf<a::SearchChip, s::SearchChip, &s::SearchChip::key, &s::SearchChip::value, &s::SearchChip::negated> {
};
template <>
struct Wire<a::SearchFacetValue>
    : abi::RecordOf<a::SearchFacetValue, s::SearchFacetValue, &s::SearchFacetValue::value, &s::SearchFacetValue::label,
                    &s::SearchFacetValue::count> {};
// The members are listed as the core struct declares them; hint and sigil share one type, as do
// freeform and negatable, so their places matter.
template <>
struct Wire<a::SearchFacet>
    : abi::RecordOf<a::SearchFacet, s::SearchFacet, &s::SearchFacet::key, &s::SearchFacet::label,
                    &s::SearchFacet::hint, &s::SearchFacet::sigil, &s::SearchFacet::values, &s::SearchFacet::freeform,
                    &s::SearchFacet::negatable> {};
// Both cases carry the entire facet, not just its key, so a receiver can show a suggestion without
// looking the facet up.
template <>
struct Wire<a::SearchSuggestion>
    : abi::VariantOf<a::SearchSuggestion, s::SearchSuggestion,
                     abi::Members<&s::FacetSuggestion::facet, &s::FacetSuggestion::negated,
                                  &s::FacetSuggestion::completion>,
                     abi::Members<&s::ValueSuggestion::facet, &s::ValueSuggestion::chip, &s::ValueSuggestion::count>> {
};
template <>
struct Wire<a::CrystallizeResult> : abi::RecordOf<a::CrystallizeResult, s::CrystallizeResult,
                                                  &s::CrystallizeResult::chips, &s::CrystallizeResult::text> {};
template <>
struct Wire<a::SplitText> : abi::RecordOf<a::SplitText, s::SplitText, &s::SplitText::head, &s::SplitText::token> {};
// Starts at 1, not 0: `rest`, `active` and `results` travel as 1, 2 and 3.
template <> struct Wire<a::SearchRevealState> : IndexEnumOf<a::SearchRevealState, s::SearchRevealState> {};
template <> struct Wire<a::TagMode> : IndexEnumOf<a::TagMode, s::TagMode> {};
template <>
struct Wire<a::TagClause> : abi::RecordOf<a::TagClause, s::TagClause, &s::TagClause::mode, &s::TagClause::tags> {};
// values is a list under one field and one sign, so "is:a is:b" is a single clause and "-is:a" a
// separate one.
template <>
struct Wire<a::FieldClause> : abi::RecordOf<a::FieldClause, s::FieldClause, &s::FieldClause::field,
                                            &s::FieldClause::values, &s::FieldClause::negated> {};
// An open range end is an absent instant; 0 would be a real one, the start of 1970.
template <>
struct Wire<a::ParsedQuery>
    : abi::RecordOf<a::ParsedQuery, s::ParsedQuery, &s::ParsedQuery::fts, &s::ParsedQuery::tagClauses,
                    &s::ParsedQuery::hasTitle, &s::ParsedQuery::after, &s::ParsedQuery::before,
                    &s::ParsedQuery::fieldClauses, &s::ParsedQuery::updatedAfter, &s::ParsedQuery::updatedBefore> {};

}  // namespace ostrel::ffi

namespace ostrel::search::entry {
using namespace ::ostrel::search;
}  // namespace ostrel::search::entry
