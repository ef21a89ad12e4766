/* libostrel_search: the search language and the chip model of the search field.
 * Plain C11, written by abi_gen from abi/ostrel_search_abi.h (target abi_c_headers). */
#ifndef OSTREL_SEARCH_H
#define OSTREL_SEARCH_H

#include "ostrel_abi.h"

/* Conventions, the same for every core library:
 * - Call status. Every working entry point takes a CoreCallStatus* last; zero it before the
 *   call. Afterwards code 0 is success; 1 is the function's typed error (named after "!" in its
 *   comment), encoded in errorBuf as an enumeration; 2 is an unexpected failure or an argument
 *   the library refused, errorBuf holding the message as UTF-8. On failure the result is 0 or an
 *   empty buffer. Release errorBuf with ostrel_search_buffer_free.
 * - Buffers. Numbers pass as themselves (Bool as int8_t 0 or 1). A String argument is its UTF-8
 *   bytes; every other value travels encoded: big-endian integers, Bool as one byte 0 or 1,
 *   Double as its IEEE-754 bits,
 *   String and Bytes as an Int32 length and the bytes, T? as a byte 0 (absent) or 1 and the
 *   value, [T] as an Int32 count and the items, a record as its fields in order, an enumeration
 *   as an Int32 case index from 1 and that case's fields. Make argument buffers with
 *   ostrel_search_buffer_from_bytes: the call takes each over, never free one. A buffer the library
 *   returns (a result or errorBuf) is yours: release it once, exactly as received, with
 *   ostrel_search_buffer_free. CoreBytes memory stays yours and is only read during the call.
 * - Handles. An object is a uint64_t handle holding one reference. A method takes over the
 *   reference of its self argument: pass a clone (ostrel_search_fn_clone_<class>) and keep your own,
 *   which ostrel_search_fn_free_<class> releases; the object closes with its last reference.
 * - Threads. The library starts no threads; each call runs on the caller's thread. An object
 *   serialises its own methods; different objects may be used from different threads at once.
 * - Interface check. Before the first call, ostrel_search_contract_version() must be
 *   OSTREL_CONTRACT_VERSION and each ostrel_search_checksum_...() the value defined below; a library
 *   built from another interface differs.
 */

/* Values inside buffers (T? optional, [T] sequence, cases numbered from 1):
 *   CrystallizeResult = {chips: [SearchChip], text: String}
 *   FieldClause = {field: String, values: [String], negated: Bool}
 *   ParsedQuery = {fts: String, tag_clauses: [TagClause], has_title: Bool?, after: Int64?, before: Int64?, field_clauses: [FieldClause], updated_after: Int64?, updated_before: Int64?}
 *   SearchChip = {key: String, value: String, negated: Bool}
 *   SearchFacet = {key: String, label: String, hint: String?, sigil: String?, values: [SearchFacetValue]?, freeform: Bool?, negatable: Bool?}
 *   SearchFacetValue = {value: String, label: String?, count: UInt32?}
 *   SearchRevealState = rest | active | results
 *   SearchSuggestion = facet(facet: SearchFacet, negated: Bool, completion: String) | value(facet: SearchFacet, chip: SearchChip, count: UInt32?)
 *   SplitText = {head: String, token: String}
 *   TagClause = {mode: TagMode, tags: [String]}
 *   TagMode = and | or | not
 */

#ifdef __cplusplus
extern "C" {
#endif

/* OSTREL_CONTRACT_VERSION of the library. */
uint32_t ostrel_search_contract_version(void);
/* A new buffer holding a copy of the bytes, for one argument. */
CoreBuffer ostrel_search_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status);
/* Releases a buffer the library returned. */
void ostrel_search_buffer_free(CoreBuffer buf, CoreCallStatus* status);

/* ---- Functions ---- */
/* The chips with one more chip added (a chip already there is not repeated). -> [SearchChip] */
CoreBuffer ostrel_search_fn_func_add_chip(
    CoreBuffer chips /* [SearchChip] */,
    CoreBuffer chip /* SearchChip */,
    CoreCallStatus* status);
/* The label of the chip's key as its facet names it. -> String */
CoreBuffer ostrel_search_fn_func_chip_key_label(
    CoreBuffer facets /* [SearchFacet] */,
    CoreBuffer chip /* SearchChip */,
    CoreCallStatus* status);
/* The query token that a chip stands for. -> String */
CoreBuffer ostrel_search_fn_func_chip_token(
    CoreBuffer facets /* [SearchFacet] */,
    CoreBuffer chip /* SearchChip */,
    CoreCallStatus* status);
/* The query text of the chips followed by the typed text. -> String */
CoreBuffer ostrel_search_fn_func_compose_search_query(
    CoreBuffer facets /* [SearchFacet] */,
    CoreBuffer chips /* [SearchChip] */,
    CoreBuffer text,
    CoreCallStatus* status);
/* Turns the finished operator tokens of the text into chips. -> CrystallizeResult */
CoreBuffer ostrel_search_fn_func_crystallize_tokens(
    CoreBuffer facets /* [SearchFacet] */,
    CoreBuffer text,
    CoreBuffer chips /* [SearchChip] */,
    CoreCallStatus* status);
/* A parsed query written back as query text. -> String */
CoreBuffer ostrel_search_fn_func_format_query(
    CoreBuffer query /* ParsedQuery */,
    int32_t tz_offset_minutes,
    CoreCallStatus* status);
/* The chips and the remaining text of a query text. -> CrystallizeResult */
CoreBuffer ostrel_search_fn_func_hydrate_chips(
    CoreBuffer facets /* [SearchFacet] */,
    CoreBuffer query,
    CoreCallStatus* status);
/* The chip a token stands for, absent when it names none. -> SearchChip? */
CoreBuffer ostrel_search_fn_func_parse_operator_token(
    CoreBuffer facets /* [SearchFacet] */,
    CoreBuffer token,
    CoreCallStatus* status);
/* Parses query text with local days taken at tz_offset_minutes. -> ParsedQuery */
CoreBuffer ostrel_search_fn_func_parse_query(
    CoreBuffer input,
    int32_t tz_offset_minutes,
    CoreCallStatus* status);
/* The chips without the one at index (unchanged when out of range). -> [SearchChip] */
CoreBuffer ostrel_search_fn_func_remove_chip_at(
    CoreBuffer chips /* [SearchChip] */,
    uint32_t index,
    CoreCallStatus* status);
/* Which part of the search field shows, from its text, chips and results. -> SearchRevealState */
CoreBuffer ostrel_search_fn_func_reveal_state(
    CoreBuffer text,
    CoreBuffer chips /* [SearchChip] */,
    int8_t has_results,
    CoreCallStatus* status);
/* The text split into its head and the token being typed. -> SplitText */
CoreBuffer ostrel_search_fn_func_split_trailing_token(CoreBuffer text, CoreCallStatus* status);
/* Up to limit suggestions for the token being typed. -> [SearchSuggestion] */
CoreBuffer ostrel_search_fn_func_suggestions_for(
    CoreBuffer facets /* [SearchFacet] */,
    CoreBuffer token,
    CoreBuffer chips /* [SearchChip] */,
    uint32_t limit,
    CoreCallStatus* status);
/* The chips with the chip removed when present, else added. -> [SearchChip] */
CoreBuffer ostrel_search_fn_func_toggle_chip(
    CoreBuffer chips /* [SearchChip] */,
    CoreBuffer chip /* SearchChip */,
    CoreCallStatus* status);

/* ---- Interface checksums, in the order of the check ---- */
#define OSTREL_SEARCH_CHECKSUM_FUNC_ADD_CHIP 43539u
uint16_t ostrel_search_checksum_func_add_chip(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_CHIP_KEY_LABEL 48042u
uint16_t ostrel_search_checksum_func_chip_key_label(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_CHIP_TOKEN 46041u
uint16_t ostrel_search_checksum_func_chip_token(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_COMPOSE_SEARCH_QUERY 20939u
uint16_t ostrel_search_checksum_func_compose_search_query(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_CRYSTALLIZE_TOKENS 58457u
uint16_t ostrel_search_checksum_func_crystallize_tokens(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_FORMAT_QUERY 9414u
uint16_t ostrel_search_checksum_func_format_query(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_HYDRATE_CHIPS 65196u
uint16_t ostrel_search_checksum_func_hydrate_chips(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_PARSE_OPERATOR_TOKEN 29344u
uint16_t ostrel_search_checksum_func_parse_operator_token(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_PARSE_QUERY 51232u
uint16_t ostrel_search_checksum_func_parse_query(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_REMOVE_CHIP_AT 10871u
uint16_t ostrel_search_checksum_func_remove_chip_at(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_REVEAL_STATE 4960u
uint16_t ostrel_search_checksum_func_reveal_state(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_SPLIT_TRAILING_TOKEN 45529u
uint16_t ostrel_search_checksum_func_split_trailing_token(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_SUGGESTIONS_FOR 11163u
uint16_t ostrel_search_checksum_func_suggestions_for(void);
#define OSTREL_SEARCH_CHECKSUM_FUNC_TOGGLE_CHIP 65323u
uint16_t ostrel_search_checksum_func_toggle_chip(void);

#ifdef __cplusplus
}
#endif

#endif
