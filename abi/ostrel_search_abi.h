// Interface of ostrel_search: pure functions over the search language and the chip model of
// the search field. No objects, no typed errors.
#pragma once

#include "ostrel_declare.h"

namespace ostrel::abi::search {

// A chip holds just its facet's key, not the label or sigil, which is why chip_key_label and
// chip_token take the facet list as well. Key and value are both Strings, so the member check in
// ostrel_wire_map.h, which compares types by position, would accept them swapped.
struct SearchChip
    : Record<"SearchChip", Field<"key", String>, Field<"value", String>, Field<"negated", Bool>> {};

// An absent count means that no number was given, which is not the same as a count of 0.
struct SearchFacetValue : Record<"SearchFacetValue", Field<"value", String>, Field<"label", Optional<String>>,
                                 Field<"count", Optional<UInt32>>> {};

// The optional fields keep absence apart from emptiness: values may be absent, an empty list or a
// filled one, and freeform and negatable may be absent, false or true.
struct SearchFacet
    : Record<"SearchFacet", Field<"key", String>, Field<"label", String>, Field<"hint", Optional<String>>,
             Field<"sigil", Optional<String>>, Field<"values", Optional<Sequence<SearchFacetValue>>>,
             Field<"freeform", Optional<Bool>>, Field<"negatable", Optional<Bool>>> {};

// Case numbers start at 1 on the wire, so facet travels as 1 and value as 2. The value case needs
// no negated field of its own because its chip carries one.
struct SearchSuggestion
    : Enum<"SearchSuggestion",
           Case<"facet", Field<"facet", SearchFacet>, Field<"negated", Bool>, Field<"completion", String>>,
           Case<"value", Field<"facet", SearchFacet>, Field<"chip", SearchChip>, Field<"count", Optional<UInt32>>>> {
};

// Shared by crystallize_tokens and hydrate_chips: text is what remains once the recognised tokens
// have become chips.
struct CrystallizeResult
    : Record<"CrystallizeResult", Field<"chips", Sequence<SearchChip>>, Field<"text", String>> {};

// Both fields are Strings matched by position, so only their order keeps head and token apart in a
// mapped struct.
struct SplitText : Record<"SplitText", Field<"head", String>, Field<"token", String>> {};

// Mapped through EnumOf, rest is 0 in C++ and 1 on the wire, active is 1 and 2, results is 2 and
// 3, so the enumerators must keep this order.
struct SearchRevealState : Enum<"SearchRevealState", Case<"rest">, Case<"active">, Case<"results">> {};

// On reading, wire value 3 becomes enumerator 2, the "not" case; 0 or 4 lies outside 1 to
// case_count and goes to the reader's bad_case.
struct TagMode : Enum<"TagMode", Case<"and">, Case<"or">, Case<"not">> {};

// One mode covers the whole tag list, so a query that mixes modes needs several clauses;
// ParsedQuery therefore holds a sequence of them.
struct TagClause : Record<"TagClause", Field<"mode", TagMode>, Field<"tags", Sequence<String>>> {};

// The flag negates the clause as a whole, so asking for one value of a field while excluding
// another takes two clauses.
struct FieldClause : Record<"FieldClause", Field<"field", String>, Field<"values", Sequence<String>>,
                            Field<"negated", Bool>> {};

// The field clauses sit between before and updated_after.
struct ParsedQuery
    : Record<"ParsedQuery", Field<"fts", String>, Field<"tag_clauses", Sequence<TagClause>>,
             Field<"has_title", Optional<Bool>>, Field<"after", Optional<Int64>>, Field<"before", Optional<Int64>>,
             Field<"field_clauses", Sequence<FieldClause>>, Field<"updated_after", Optional<Int64>>,
             Field<"updated_before", Optional<Int64>>> {};

}  // namespace ostrel::abi::search

// With no objects in this library, callers pass the facets and chips on each call and only FUNC is
// used. An entry gives library, name, description, result, error and then the arguments. Angle
// brackets do not shield commas from the preprocessor, so Arg<"chip", SearchChip> arrives as two
// macro arguments; such commas are fine in the tail, but one in a result type would shift
// everything after it.
#define OSTREL_SEARCH_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                            \
  FUNC(search, add_chip, "The chips with one more chip added (a chip already there is not repeated).",                \
       Sequence<SearchChip>, NoError, Arg<"chips", Sequence<SearchChip>>, Arg<"chip", SearchChip>)                    \
  FUNC(search, chip_key_label, "The label of the chip's key as its facet names it.", String, NoError,                 \
       Arg<"facets", Sequence<SearchFacet>>, Arg<"chip", SearchChip>)                                                 \
  FUNC(search, chip_token, "The query token that a chip stands for.", String, NoError,                                \
       Arg<"facets", Sequence<SearchFacet>>, Arg<"chip", SearchChip>)                                                 \
  FUNC(search, compose_search_query, "The query text of the chips followed by the typed text.", String, NoError,      \
       Arg<"facets", Sequence<SearchFacet>>, Arg<"chips", Sequence<SearchChip>>, Arg<"text", String>)                 \
  FUNC(search, crystallize_tokens, "Turns the finished operator tokens of the text into chips.", CrystallizeResult,   \
       NoError, Arg<"facets", Sequence<SearchFacet>>, Arg<"text", String>, Arg<"chips", Sequence<SearchChip>>)        \
  FUNC(search, format_query, "A parsed query written back as query text.", String, NoError,                           \
       Arg<"query", ParsedQuery>, Arg<"tz_offset_minutes", Int32>)                                                    \
  FUNC(search, hydrate_chips, "The chips and the remaining text of a query text.", CrystallizeResult, NoError,        \
       Arg<"facets", Sequence<SearchFacet>>, Arg<"query", String>)                                                    \
  FUNC(search, parse_operator_token, "The chip a token stands for, absent when it names none.", Optional<SearchChip>, \
       NoError, Arg<"facets", Sequence<SearchFacet>>, Arg<"token", String>)                                           \
  FUNC(search, parse_query, "Parses query text with local days taken at tz_offset_minutes.", ParsedQuery, NoError,    \
       Arg<"input", String>, Arg<"tz_offset_minutes", Int32>)                                                         \
  FUNC(search, remove_chip_at, "The chips without the one at index (unchanged when out of range).",                   \
       Sequence<SearchChip>, NoError, Arg<"chips", Sequence<SearchChip>>, Arg<"index", UInt32>)                       \
  FUNC(search, reveal_state, "Which part of the search field shows, from its text, chips and results.",               \
       SearchRevealState, NoError, Arg<"text", String>, Arg<"chips", Sequence<SearchChip>>, Arg<"has_results", Bool>) \
  FUNC(search, split_trailing_token, "The text split into its head and the token being typed.", SplitText, NoError,   \
       Arg<"text", String>)                                                                                           \
  FUNC(search, suggestions_for, "Up to limit suggestions for the token being typed.", Sequence<SearchSuggestion>,     \
       NoError, Arg<"facets", Sequence<SearchFacet>>, Arg<"token", String>, Arg<"chips", Sequence<SearchChip>>,       \
       Arg<"limit", UInt32>)                                                                                          \
  FUNC(search, toggle_chip, "The chips with the chip removed when present, else added.", Sequence<SearchChip>,        \
       NoError, Arg<"chips", Sequence<SearchChip>>, Arg<"chip", SearchChip>)

// The list goes in by its bare name, so it stays unexpanded until OSTREL_ABI_LIBRARY applies it.
// The line follows the types because the entries refer to them.
OSTREL_ABI_LIBRARY(search, OSTREL_SEARCH_INTERFACE)
