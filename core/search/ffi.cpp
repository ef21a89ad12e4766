// ostrel_search: the C entry points of the search language and the chip model.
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
  // The cast holds only while each enumerator has the value of its wire case, as `rest` = 1 does
  // for the first one; renumbering the core enumeration would change the meaning of the bytes.
  static E read(Reader& r) { return static_cast<E>(abi::detail::read_case_index<Abi>(r)); }
  // Written as a 32-bit integer with no offset added, the counterpart of read.
  static void write(Writer& w, E e) { w.integer<int32_t>(static_cast<int32_t>(e)); }
};

// Ties the declared record to the core struct through member pointers. key and value are both
// strings, so their types would not reveal a swap in this list.
template <>
struct Wire<a::SearchChip>
    : abi::RecordOf<a::SearchChip, s::SearchChip, &s::SearchChip::key, &s::SearchChip::value, &s::SearchChip::negated> {
};
// label and count are optional in the core type, so absence is a value of its own: no count is not
// the same as a count of 0.
template <>
struct Wire<a::SearchFacetValue>
    : abi::RecordOf<a::SearchFacetValue, s::SearchFacetValue, &s::SearchFacetValue::value, &s::SearchFacetValue::label,
                    &s::SearchFacetValue::count> {};
// values carries whole SearchFacetValue records, so this mapping builds on the one above. An
// absent flag and false are distinct in the core type, though the chip code treats them alike.
template <>
struct Wire<a::SearchFacet>
    : abi::RecordOf<a::SearchFacet, s::SearchFacet, &s::SearchFacet::key, &s::SearchFacet::label,
                    &s::SearchFacet::hint, &s::SearchFacet::sigil, &s::SearchFacet::values, &s::SearchFacet::freeform,
                    &s::SearchFacet::negatable> {};
// The two member lists follow the order of the alternatives in the core variant, facet suggestion
// first. The wire case comes from that position, so reordering the variant changes the format.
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
template <> struct Wire<a::SearchRevealState> : IndexEnumOf<a::SearchRevealState, s::SearchRevealState> {};
template <> struct Wire<a::TagMode> : IndexEnumOf<a::TagMode, s::TagMode> {};
template <>
struct Wire<a::TagClause> : abi::RecordOf<a::TagClause, s::TagClause, &s::TagClause::mode, &s::TagClause::tags> {};
template <>
struct Wire<a::FieldClause> : abi::RecordOf<a::FieldClause, s::FieldClause, &s::FieldClause::field,
                                            &s::FieldClause::values, &s::FieldClause::negated> {};
// after, before, updatedAfter and updatedBefore are all optional instants, so a mix-up among them
// would still fit by type.
template <>
struct Wire<a::ParsedQuery>
    : abi::RecordOf<a::ParsedQuery, s::ParsedQuery, &s::ParsedQuery::fts, &s::ParsedQuery::tagClauses,
                    &s::ParsedQuery::hasTitle, &s::ParsedQuery::after, &s::ParsedQuery::before,
                    &s::ParsedQuery::fieldClauses, &s::ParsedQuery::updatedAfter, &s::ParsedQuery::updatedBefore> {};

}  // namespace ostrel::ffi

using namespace ostrel;
namespace fn = abi::search::fn;

OSTREL_FFI_LIBRARY(search, OSTREL_SEARCH_INTERFACE)
OSTREL_FFI_BUFFER_FROM_BYTES(search)

extern "C" CoreBuffer ostrel_search_fn_func_add_chip(CoreBuffer chips, CoreBuffer chip, CoreCallStatus* status) {
  // No list is kept on this side: the changed list is the return value, and the caller has to pass
  // it in again next time.
  return ffi::guarded<fn::add_chip>(status, search::add_chip, chips, chip);
}

extern "C" CoreBuffer ostrel_search_fn_func_chip_key_label(CoreBuffer facets, CoreBuffer chip,
                                                           CoreCallStatus* status) {
  return ffi::guarded<fn::chip_key_label>(status, search::chip_key_label, facets, chip);
}

extern "C" CoreBuffer ostrel_search_fn_func_chip_token(CoreBuffer facets, CoreBuffer chip, CoreCallStatus* status) {
  return ffi::guarded<fn::chip_token>(status, search::chip_token, facets, chip);
}

extern "C" CoreBuffer ostrel_search_fn_func_compose_search_query(CoreBuffer facets, CoreBuffer chips,
                                                                 CoreBuffer text, CoreCallStatus* status) {
  // Here chips come before text, while crystallize_tokens takes text before chips. Both are
  // CoreBuffer, so the compiler cannot catch a caller that swaps them.
  return ffi::guarded<fn::compose_search_query>(status, search::compose_search_query, facets, chips, text);
}

extern "C" CoreBuffer ostrel_search_fn_func_crystallize_tokens(CoreBuffer facets, CoreBuffer text,
                                                               CoreBuffer chips, CoreCallStatus* status) {
  return ffi::guarded<fn::crystallize_tokens>(status, search::crystallize_tokens, facets, text, chips);
}

extern "C" CoreBuffer ostrel_search_fn_func_format_query(CoreBuffer query, int32_t tz_offset_minutes,
                                                         CoreCallStatus* status) {
  // Give the offset that was used for parsing. A day parsed at +120 is held as 22:00 UTC of the
  // day before, and formatting it with 0 would print that earlier day.
  return ffi::guarded<fn::format_query>(status, search::format_query, query, tz_offset_minutes);
}

extern "C" CoreBuffer ostrel_search_fn_func_hydrate_chips(CoreBuffer facets, CoreBuffer query,
                                                          CoreCallStatus* status) {
  return ffi::guarded<fn::hydrate_chips>(status, search::hydrate_chips, facets, query);
}

extern "C" CoreBuffer ostrel_search_fn_func_parse_operator_token(CoreBuffer facets, CoreBuffer token,
                                                                 CoreCallStatus* status) {
  // A token that is no operator is an ordinary outcome: the core returns an absent chip, not an
  // error.
  return ffi::guarded<fn::parse_operator_token>(status, search::parse_operator_token, facets, token);
}

extern "C" CoreBuffer ostrel_search_fn_func_parse_query(CoreBuffer input, int32_t tz_offset_minutes,
                                                        CoreCallStatus* status) {
  return ffi::guarded<fn::parse_query>(status, search::parse_query, input, tz_offset_minutes);
}

extern "C" CoreBuffer ostrel_search_fn_func_remove_chip_at(CoreBuffer chips, uint32_t index, CoreCallStatus* status) {
  // A stale index past the end returns the list as it was.
  return ffi::guarded<fn::remove_chip_at>(status, search::remove_chip_at, chips, index);
}

extern "C" CoreBuffer ostrel_search_fn_func_reveal_state(CoreBuffer text, CoreBuffer chips, int8_t has_results,
                                                         CoreCallStatus* status) {
  // has_results arrives as an 8-bit integer and ends as the bool of the core function.
  return ffi::guarded<fn::reveal_state>(status, search::reveal_state, text, chips, has_results);
}

extern "C" CoreBuffer ostrel_search_fn_func_split_trailing_token(CoreBuffer text, CoreCallStatus* status) {
  return ffi::guarded<fn::split_trailing_token>(status, search::split_trailing_token, text);
}

extern "C" CoreBuffer ostrel_search_fn_func_suggestions_for(CoreBuffer facets, CoreBuffer token, CoreBuffer chips,
                                                            uint32_t limit, CoreCallStatus* status) {
  // A limit of 0 gives an empty list.
  return ffi::guarded<fn::suggestions_for>(status, search::suggestions_for, facets, token, chips, limit);
}

extern "C" CoreBuffer ostrel_search_fn_func_toggle_chip(CoreBuffer chips, CoreBuffer chip, CoreCallStatus* status) {
  return ffi::guarded<fn::toggle_chip>(status, search::toggle_chip, chips, chip);
}
