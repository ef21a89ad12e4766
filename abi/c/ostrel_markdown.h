/* libostrel_markdown: pure text functions over day files, revisions, reconcile plans, tags, titles and pages.
 * Plain C11, written by abi_gen from abi/ostrel_markdown_abi.h (target abi_c_headers). */
#ifndef OSTREL_MARKDOWN_H
#define OSTREL_MARKDOWN_H

#include "ostrel_abi.h"

/* Conventions, the same for every core library:
 * - Call status. Every working entry point takes a CoreCallStatus* last; zero it before the
 *   call. Afterwards code 0 is success; 1 is the function's typed error (named after "!" in its
 *   comment), encoded in errorBuf as an enumeration; 2 is an unexpected failure or an argument
 *   the library refused, errorBuf holding the message as UTF-8. On failure the result is 0 or an
 *   empty buffer. Release errorBuf with ostrel_markdown_buffer_free.
 * - Buffers. Numbers pass as themselves (Bool as int8_t 0 or 1). A String argument is its UTF-8
 *   bytes; every other value travels encoded: big-endian integers, Bool as one byte 0 or 1,
 *   Double as its IEEE-754 bits,
 *   String and Bytes as an Int32 length and the bytes, T? as a byte 0 (absent) or 1 and the
 *   value, [T] as an Int32 count and the items, a record as its fields in order, an enumeration
 *   as an Int32 case index from 1 and that case's fields. Make argument buffers with
 *   ostrel_markdown_buffer_from_bytes: the call takes each over, never free one. A buffer the library
 *   returns (a result or errorBuf) is yours: release it once, exactly as received, with
 *   ostrel_markdown_buffer_free. CoreBytes memory stays yours and is only read during the call.
 * - Handles. An object is a uint64_t handle holding one reference. A method takes over the
 *   reference of its self argument: pass a clone (ostrel_markdown_fn_clone_<class>) and keep your own,
 *   which ostrel_markdown_fn_free_<class> releases; the object closes with its last reference.
 * - Threads. The library starts no threads; each call runs on the caller's thread. An object
 *   serialises its own methods; different objects may be used from different threads at once.
 * - Interface check. Before the first call, ostrel_markdown_contract_version() must be
 *   OSTREL_CONTRACT_VERSION and each ostrel_markdown_checksum_...() the value defined below; a library
 *   built from another interface differs.
 */

/* Values inside buffers (T? optional, [T] sequence, cases numbered from 1):
 *   ArchiveBlock = {id: String, created_at: String, updated_at: String, rev: String, base: String?, tags: [String], body: String}
 *   ArchiveTombstone = {id: String, deleted_at: String, rev: String}
 *   DayEntriesInput = {day_ms: Int64, day_offset_minutes: Int32, generated_ms: Int64, generated_offset_minutes: Int32, entries: [DayEntry]}
 *   DayEntry = {id: String, created_ms: Int64, offset_minutes: Int32, body: String}
 *   DbDoc = {id: String, rev: String?, created_at: String}
 *   HashtagSpan = {start: UInt32, len: UInt32, name: String}
 *   JournalHeading = {heading: String, rest: String}
 *   PageParentEdge = {id: String, parent_id: String?}
 *   PagePathEntry = {id: String, path: String}
 *   PagePathNode = {id: String, kind: String, parent_id: String?, title: String?}
 *   ParsedBlock = {id: String?, created_at: String?, updated_at: String?, rev: String?, base: String?, tags: [String], body: String, malformed: Bool}
 *   ParsedDayFile = {header: ParsedHeader, blocks: [ParsedBlock], tombstones: [ArchiveTombstone]}
 *   ParsedHeader = {nuvra_archive: UInt32?, date: String?, generated_at: String?}
 *   ParsedPage = {id: String, title: String?, body: String}
 *   ReconcileClass = inSync | ffDisk | ffDb | conflict
 *   ReconcileItem = inSync(id: String) | ffDisk(id: String) | ffDb(id: String, body: String, created_at: String, parent_rev: String?, observed_rev: String) | create(id: String?, body: String, created_at: String?) | conflict(id: String, db_rev: String?, declared_rev: String?, observed_rev: String, body: String, created_at: String, declared_base: String?) | delete(id: String) | unparseable(id: String?)
 *   RevError = MissingTimezone(created_at: String) | InvalidInstant(created_at: String)
 *   SerializeDayFileInput = {date: String, generated_at: String, blocks: [ArchiveBlock], tombstones: [ArchiveTombstone]}
 *   WikiLink = {id: String, title: String}
 */

#ifdef __cplusplus
extern "C" {
#endif

/* OSTREL_CONTRACT_VERSION of the library. */
uint32_t ostrel_markdown_contract_version(void);
/* A new buffer holding a copy of the bytes, for one argument. */
CoreBuffer ostrel_markdown_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status);
/* Releases a buffer the library returned. */
void ostrel_markdown_buffer_free(CoreBuffer buf, CoreCallStatus* status);

/* ---- Functions ---- */
/* How an entry's three revisions stand to each other. -> ReconcileClass */
CoreBuffer ostrel_markdown_fn_func_classify(
    CoreBuffer declared_rev /* String? */,
    CoreBuffer db_rev /* String? */,
    CoreBuffer observed_rev,
    CoreCallStatus* status);
/* The file path of every page node, outside the reserved folders. -> [PagePathEntry] */
CoreBuffer ostrel_markdown_fn_func_compute_page_paths(
    CoreBuffer nodes /* [PagePathNode] */,
    CoreBuffer reserved_root_dirs /* [String] */,
    CoreCallStatus* status);
/* The revision id of an entry's id, creation time and body. -> String ! RevError */
CoreBuffer ostrel_markdown_fn_func_compute_rev(
    CoreBuffer id,
    CoreBuffer created_at,
    CoreBuffer body,
    CoreCallStatus* status);
/* A day file's date, generation time and the block of each entry, in order. -> SerializeDayFileInput */
CoreBuffer ostrel_markdown_fn_func_derive_day_file(
    CoreBuffer input /* DayEntriesInput */,
    CoreCallStatus* status);
/* The dirty page ids with all their descendants. -> [String] */
CoreBuffer ostrel_markdown_fn_func_expand_dirty_with_descendants(
    CoreBuffer dirty /* [String] */,
    CoreBuffer nodes /* [PageParentEdge] */,
    CoreCallStatus* status);
/* The body's hashtags, lower-cased, each once, in order. -> [String] */
CoreBuffer ostrel_markdown_fn_func_extract_hashtags(CoreBuffer body, CoreCallStatus* status);
/* The body's title, absent when it has none. -> String? */
CoreBuffer ostrel_markdown_fn_func_extract_title(CoreBuffer body, CoreCallStatus* status);
/* Whether text matches the glob pattern. -> Bool */
int8_t ostrel_markdown_fn_func_glob_match(CoreBuffer pattern, CoreBuffer text, CoreCallStatus* status);
/* Where each hashtag of the body stands, in Unicode scalars. -> [HashtagSpan] */
CoreBuffer ostrel_markdown_fn_func_hashtag_spans(CoreBuffer body, CoreCallStatus* status);
/* Whether a page path matches one of the hidden patterns. -> Bool */
int8_t ostrel_markdown_fn_func_is_hidden_page_path(
    CoreBuffer path,
    CoreBuffer patterns /* [String] */,
    CoreCallStatus* status);
/* The body's bold first line and the rest, absent without one. -> JournalHeading? */
CoreBuffer ostrel_markdown_fn_func_journal_heading(CoreBuffer body, CoreCallStatus* status);
/* The local day "YYYY-MM-DD" of ms at offset_minutes east of UTC. -> String */
CoreBuffer ostrel_markdown_fn_func_local_day_key(int64_t ms, int32_t offset_minutes, CoreCallStatus* status);
/* The page title a file path's base name gives. -> String */
CoreBuffer ostrel_markdown_fn_func_page_basename_title(CoreBuffer path, CoreCallStatus* status);
/* The folder names of a page path, outermost first. -> [String] */
CoreBuffer ostrel_markdown_fn_func_page_dir_segments(CoreBuffer path, CoreCallStatus* status);
/* Reads a day file's text into its header, entry blocks and tombstones. -> ParsedDayFile */
CoreBuffer ostrel_markdown_fn_func_parse_day_file(CoreBuffer text, CoreCallStatus* status);
/* The patterns of a hidden-paths file, one per line. -> [String] */
CoreBuffer ostrel_markdown_fn_func_parse_hidden_patterns(CoreBuffer body, CoreCallStatus* status);
/* Reads a page file, absent when it is no page file. -> ParsedPage? */
CoreBuffer ostrel_markdown_fn_func_parse_page_file(CoreBuffer text, CoreCallStatus* status);
/* The wiki links of a text, in order. -> [WikiLink] */
CoreBuffer ostrel_markdown_fn_func_parse_wiki_links(CoreBuffer text, CoreCallStatus* status);
/* The plan that brings a day's database entries and its day file together. -> [ReconcileItem] ! RevError */
CoreBuffer ostrel_markdown_fn_func_reconcile_day(
    CoreBuffer db_docs /* [DbDoc] */,
    CoreBuffer parsed /* ParsedDayFile */,
    CoreCallStatus* status);
/* A title made safe as a file or folder name. -> String */
CoreBuffer ostrel_markdown_fn_func_sanitize_page_segment(
    CoreBuffer title /* String? */,
    CoreCallStatus* status);
/* The text of a day file for its entries and tombstones. -> String */
CoreBuffer ostrel_markdown_fn_func_serialize_day_file(
    CoreBuffer input /* SerializeDayFileInput */,
    CoreCallStatus* status);
/* The text of a page file. -> String */
CoreBuffer ostrel_markdown_fn_func_serialize_page_file(
    CoreBuffer id,
    CoreBuffer title /* String? */,
    CoreBuffer body,
    CoreCallStatus* status);
/* ms as a local RFC 3339 time at offset_minutes east of UTC. -> String */
CoreBuffer ostrel_markdown_fn_func_to_local_iso(int64_t ms, int32_t offset_minutes, CoreCallStatus* status);

/* ---- Interface checksums, in the order of the check ---- */
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_CLASSIFY 36514u
uint16_t ostrel_markdown_checksum_func_classify(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_COMPUTE_PAGE_PATHS 54211u
uint16_t ostrel_markdown_checksum_func_compute_page_paths(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_COMPUTE_REV 6602u
uint16_t ostrel_markdown_checksum_func_compute_rev(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_DERIVE_DAY_FILE 24492u
uint16_t ostrel_markdown_checksum_func_derive_day_file(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_EXPAND_DIRTY_WITH_DESCENDANTS 9264u
uint16_t ostrel_markdown_checksum_func_expand_dirty_with_descendants(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_EXTRACT_HASHTAGS 35494u
uint16_t ostrel_markdown_checksum_func_extract_hashtags(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_EXTRACT_TITLE 1168u
uint16_t ostrel_markdown_checksum_func_extract_title(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_GLOB_MATCH 2137u
uint16_t ostrel_markdown_checksum_func_glob_match(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_HASHTAG_SPANS 12344u
uint16_t ostrel_markdown_checksum_func_hashtag_spans(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_IS_HIDDEN_PAGE_PATH 51680u
uint16_t ostrel_markdown_checksum_func_is_hidden_page_path(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_JOURNAL_HEADING 22153u
uint16_t ostrel_markdown_checksum_func_journal_heading(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_LOCAL_DAY_KEY 18983u
uint16_t ostrel_markdown_checksum_func_local_day_key(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_PAGE_BASENAME_TITLE 52808u
uint16_t ostrel_markdown_checksum_func_page_basename_title(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_PAGE_DIR_SEGMENTS 61384u
uint16_t ostrel_markdown_checksum_func_page_dir_segments(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_PARSE_DAY_FILE 33998u
uint16_t ostrel_markdown_checksum_func_parse_day_file(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_PARSE_HIDDEN_PATTERNS 64376u
uint16_t ostrel_markdown_checksum_func_parse_hidden_patterns(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_PARSE_PAGE_FILE 63109u
uint16_t ostrel_markdown_checksum_func_parse_page_file(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_PARSE_WIKI_LINKS 13974u
uint16_t ostrel_markdown_checksum_func_parse_wiki_links(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_RECONCILE_DAY 51153u
uint16_t ostrel_markdown_checksum_func_reconcile_day(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_SANITIZE_PAGE_SEGMENT 12616u
uint16_t ostrel_markdown_checksum_func_sanitize_page_segment(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_SERIALIZE_DAY_FILE 33547u
uint16_t ostrel_markdown_checksum_func_serialize_day_file(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_SERIALIZE_PAGE_FILE 26587u
uint16_t ostrel_markdown_checksum_func_serialize_page_file(void);
#define OSTREL_MARKDOWN_CHECKSUM_FUNC_TO_LOCAL_ISO 15398u
uint16_t ostrel_markdown_checksum_func_to_local_iso(void);

#ifdef __cplusplus
}
#endif

#endif
