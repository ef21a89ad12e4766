// Interface of ostrel_markdown: the pure text functions over day files, revision ids, reconcile
// plans, local day keys, derived text facts, page files, page paths and wiki links.
#pragma once

#include "ostrel_declare.h"

namespace ostrel::abi::markdown {

// Declares the values and functions of the Markdown library's C interface, from which entry point
// types and checksums are derived. Each struct's strings and field order feed the signature text,
// so renaming, reordering or retyping a field changes the checksum of each function that reaches
// it, even through another record. Day file text is parsed into a ParsedDayFile, which
// reconcile_day sets against DbDoc values to give a list of ReconcileItem. In the other direction,
// DayEntriesInput becomes SerializeDayFileInput and then text. No object class is declared, so
// calls pass whole values rather than handles.
struct ArchiveTombstone : Record<"ArchiveTombstone", Field<"id", String>, Field<"deleted_at", String>,
                                 Field<"rev", String>> {};

// Absence is an ordinary value for all three fields, since parse_day_file declares NoError and has
// no typed error with which to report a missing one.
struct ParsedHeader : Record<"ParsedHeader", Field<"nuvra_archive", Optional<UInt32>>,
                             Field<"date", Optional<String>>, Field<"generated_at", Optional<String>>> {};

// Looser than ArchiveBlock: id, both times and rev may be absent here but are required there, so a
// parsed block needs those gaps filled before it can be serialized. The malformed flag travels
// with its block because parse_day_file has no typed error to throw.
struct ParsedBlock
    : Record<"ParsedBlock", Field<"id", Optional<String>>, Field<"created_at", Optional<String>>,
             Field<"updated_at", Optional<String>>, Field<"rev", Optional<String>>,
             Field<"base", Optional<String>>, Field<"tags", Sequence<String>>, Field<"body", String>,
             Field<"malformed", Bool>> {};

// The signature of parse_day_file names this type first, then defines it, then ParsedHeader,
// ParsedBlock and ArchiveTombstone, each queued when its name is first spelled. A new field in
// ParsedBlock therefore changes the checksums of both parse_day_file and reconcile_day.
struct ParsedDayFile : Record<"ParsedDayFile", Field<"header", ParsedHeader>,
                              Field<"blocks", Sequence<ParsedBlock>>,
                              Field<"tombstones", Sequence<ArchiveTombstone>>> {};

// Only base may be absent. Times are text here, whereas DayEntry gives an instant and an offset.
struct ArchiveBlock
    : Record<"ArchiveBlock", Field<"id", String>, Field<"created_at", String>, Field<"updated_at", String>,
             Field<"rev", String>, Field<"base", Optional<String>>, Field<"tags", Sequence<String>>,
             Field<"body", String>> {};

// Both the result of derive_day_file and the argument of serialize_day_file, so one call's output
// fits the next without conversion. A change here alters both checksums.
struct SerializeDayFileInput
    : Record<"SerializeDayFileInput", Field<"date", String>, Field<"generated_at", String>,
             Field<"blocks", Sequence<ArchiveBlock>>, Field<"tombstones", Sequence<ArchiveTombstone>>> {};

// The offset belongs to the entry, not the day, because the same instant can fall on different
// local days: 23:30 UTC at offset 60 is 00:30 on the next day.
struct DayEntry : Record<"DayEntry", Field<"id", String>, Field<"created_ms", Int64>,
                         Field<"offset_minutes", Int32, "east of UTC at created_ms">, Field<"body", String>> {};

// Carries two separate instant and offset pairs, one for the day and one for the generation time,
// so the two may lie in different zones. It has no tombstones, although the SerializeDayFileInput
// made from it has a list for them.
struct DayEntriesInput
    : Record<"DayEntriesInput", Field<"day_ms", Int64, "an instant of the day, which names the file's date">,
             Field<"day_offset_minutes", Int32>, Field<"generated_ms", Int64>,
             Field<"generated_offset_minutes", Int32>, Field<"entries", Sequence<DayEntry>>> {};

// Has no body, so any body in a plan from reconcile_day comes from the parsed file.
struct DbDoc : Record<"DbDoc", Field<"id", String>, Field<"rev", Optional<String>>,
                      Field<"created_at", String>> {};

// One scalar value can take several code units. In a text of U+1F600, a space and #a, the hash
// sign is at scalar 2, but at UTF-16 unit 3 and UTF-8 byte 5, so a host that indexes by units must
// convert.
struct HashtagSpan : Record<"HashtagSpan", Field<"start", UInt32, "in Unicode scalar values">, Field<"len", UInt32>,
                            Field<"name", String>> {};

struct JournalHeading : Record<"JournalHeading", Field<"heading", String>, Field<"rest", String>> {};

// parse_page_file wraps this in Optional, which keeps two absences apart: no value at all means
// the text is no page file, while a value without a title is a page that has none.
struct ParsedPage : Record<"ParsedPage", Field<"id", String>, Field<"title", Optional<String>>,
                           Field<"body", String>> {};

// Since kind is a plain String, its permitted values are not part of the signature; a new one
// leaves the checksum unchanged and both sides must agree on it separately.
struct PagePathNode : Record<"PagePathNode", Field<"id", String>, Field<"kind", String>,
                             Field<"parent_id", Optional<String>>, Field<"title", Optional<String>>> {};

// Carries the id so that a path can be matched to its node without relying on list order.
struct PagePathEntry : Record<"PagePathEntry", Field<"id", String>, Field<"path", String>> {};

// Just the id and parent link of a page, which is all expand_dirty_with_descendants needs to walk
// the tree.
struct PageParentEdge : Record<"PageParentEdge", Field<"id", String>, Field<"parent_id", Optional<String>>> {};

struct WikiLink : Record<"WikiLink", Field<"id", String>, Field<"title", String>> {};

// Cases are numbered from 1 in this order, so append rather than insert. Even without fields it
// crosses as a CoreBuffer, not as an integer, because CType has no special form for enumerations.
struct ReconcileClass
    : Enum<"ReconcileClass", Case<"inSync">, Case<"ffDisk">, Case<"ffDb">, Case<"conflict">> {};

// The numbering differs from ReconcileClass: conflict is 4 there but 5 here, where create is 4, so
// an index must not be carried from one to the other. The ffDb, create and conflict cases bring
// the body along, so they can be acted on without parsing the file again. In create and
// unparseable the id is optional because a ParsedBlock may lack one.
struct ReconcileItem
    : Enum<"ReconcileItem", Case<"inSync", Field<"id", String>>, Case<"ffDisk", Field<"id", String>>,
           Case<"ffDb", Field<"id", String>, Field<"body", String>, Field<"created_at", String>,
                Field<"parent_rev", Optional<String>>, Field<"observed_rev", String>>,
           Case<"create", Field<"id", Optional<String>>, Field<"body", String>,
                Field<"created_at", Optional<String>>>,
           Case<"conflict", Field<"id", String>, Field<"db_rev", Optional<String>>,
                Field<"declared_rev", Optional<String>>, Field<"observed_rev", String>,
                Field<"body", String>, Field<"created_at", String>,
                Field<"declared_base", Optional<String>, "the block's own base: what its writer made it from">>,
           Case<"delete", Field<"id", String>>, Case<"unparseable", Field<"id", Optional<String>>>> {};

// Thrown by compute_rev and reconcile_day alone; both cases hand back a created_at text. Adding a
// case changes the checksums of both functions.
struct RevError : Enum<"RevError", Case<"MissingTimezone", Field<"created_at", String>>,
                       Case<"InvalidInstant", Field<"created_at", String>>> {};

}  // namespace ostrel::abi::markdown

// Each argument name, type and position enters the signature, but the description does not:
// local_day_key spells "func local_day_key(ms: Int64, offset_minutes: Int32) -> String" and has
// the C type CoreBuffer(int64_t, int32_t, CoreCallStatus*). The order of the entries affects no
// checksum. The preprocessor also splits at commas inside angle brackets, so a result type
// containing one would shift the arguments after it. A line comment inside the list would swallow
// the lines joined to it by backslashes.
#define OSTREL_MARKDOWN_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                          \
  FUNC(markdown, classify, "How an entry's three revisions stand to each other.", ReconcileClass, NoError,            \
       Arg<"declared_rev", Optional<String>>, Arg<"db_rev", Optional<String>>, Arg<"observed_rev", String>)           \
  FUNC(markdown, compute_page_paths, "The file path of every page node, outside the reserved folders.",               \
       Sequence<PagePathEntry>, NoError, Arg<"nodes", Sequence<PagePathNode>>,                                        \
       Arg<"reserved_root_dirs", Sequence<String>>)                                                                   \
  FUNC(markdown, compute_rev, "The revision id of an entry's id, creation time and body.", String, RevError,          \
       Arg<"id", String>, Arg<"created_at", String>, Arg<"body", String>)                                             \
  FUNC(markdown, derive_day_file, "A day file's date, generation time and the block of each entry, in order.",        \
       SerializeDayFileInput, NoError, Arg<"input", DayEntriesInput>)                                                \
  FUNC(markdown, expand_dirty_with_descendants, "The dirty page ids with all their descendants.", Sequence<String>,   \
       NoError, Arg<"dirty", Sequence<String>>, Arg<"nodes", Sequence<PageParentEdge>>)                               \
  FUNC(markdown, extract_hashtags, "The body's hashtags, lower-cased, each once, in order.", Sequence<String>,        \
       NoError, Arg<"body", String>)                                                                                  \
  FUNC(markdown, extract_title, "The body's title, absent when it has none.", Optional<String>, NoError,              \
       Arg<"body", String>)                                                                                           \
  FUNC(markdown, glob_match, "Whether text matches the glob pattern.", Bool, NoError, Arg<"pattern", String>,         \
       Arg<"text", String>)                                                                                           \
  FUNC(markdown, hashtag_spans, "Where each hashtag of the body stands, in Unicode scalars.", Sequence<HashtagSpan>,  \
       NoError, Arg<"body", String>)                                                                                  \
  FUNC(markdown, is_hidden_page_path, "Whether a page path matches one of the hidden patterns.", Bool, NoError,       \
       Arg<"path", String>, Arg<"patterns", Sequence<String>>)                                                        \
  FUNC(markdown, journal_heading, "The body's bold first line and the rest, absent without one.",                     \
       Optional<JournalHeading>, NoError, Arg<"body", String>)                                                        \
  FUNC(markdown, local_day_key, "The local day \"YYYY-MM-DD\" of ms at offset_minutes east of UTC.", String, NoError, \
       Arg<"ms", Int64>, Arg<"offset_minutes", Int32>)                                                                \
  FUNC(markdown, page_basename_title, "The page title a file path's base name gives.", String, NoError,               \
       Arg<"path", String>)                                                                                           \
  FUNC(markdown, page_dir_segments, "The folder names of a page path, outermost first.", Sequence<String>, NoError,   \
       Arg<"path", String>)                                                                                           \
  FUNC(markdown, parse_day_file, "Reads a day file's text into its header, entry blocks and tombstones.",             \
       ParsedDayFile, NoError, Arg<"text", String>)                                                                   \
  FUNC(markdown, parse_hidden_patterns, "The patterns of a hidden-paths file, one per line.", Sequence<String>,       \
       NoError, Arg<"body", String>)                                                                                  \
  FUNC(markdown, parse_page_file, "Reads a page file, absent when it is no page file.", Optional<ParsedPage>,         \
       NoError, Arg<"text", String>)                                                                                  \
  FUNC(markdown, parse_wiki_links, "The wiki links of a text, in order.", Sequence<WikiLink>, NoError,                \
       Arg<"text", String>)                                                                                           \
  FUNC(markdown, reconcile_day, "The plan that brings a day's database entries and its day file together.",           \
       Sequence<ReconcileItem>, RevError, Arg<"db_docs", Sequence<DbDoc>>, Arg<"parsed", ParsedDayFile>)              \
  FUNC(markdown, sanitize_page_segment, "A title made safe as a file or folder name.", String, NoError,               \
       Arg<"title", Optional<String>>)                                                                                \
  FUNC(markdown, serialize_day_file, "The text of a day file for its entries and tombstones.", String, NoError,       \
       Arg<"input", SerializeDayFileInput>)                                                                           \
  FUNC(markdown, serialize_page_file, "The text of a page file.", String, NoError, Arg<"id", String>,                 \
       Arg<"title", Optional<String>>, Arg<"body", String>)                                                           \
  FUNC(markdown, to_local_iso, "ms as a local RFC 3339 time at offset_minutes east of UTC.", String, NoError,         \
       Arg<"ms", Int64>, Arg<"offset_minutes", Int32>)

// The list is passed by name, without parentheses, so it stays unexpanded until the library macro
// calls it with its own four macros. This must follow the types above, which the expansion names.
OSTREL_ABI_LIBRARY(markdown, OSTREL_MARKDOWN_INTERFACE)
