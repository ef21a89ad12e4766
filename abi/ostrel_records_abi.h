// Interface of ostrel_records: the six facades over a workspace database (records,
// conflicts, journals, search, documents, items) and the pure record functions over items,
// days, page trees, order keys, quick capture, task lists, heat maps and reserved nodes.
#pragma once

#include "ostrel_declare.h"
#include "ostrel_markdown_abi.h"

namespace ostrel::abi::records {

// A day's database side and a reconcile plan cross exactly as the markdown library has them.
using markdown::DbDoc;
using markdown::ReconcileItem;

// A caller fills this once and passes it to recordsfacade open, which ties that facade to one
// table set, so two kinds of entry need two facades. The first four fields must be given. The
// optional ones are absent when the table set has no such part, and absent is a different value
// from an empty string, which would still be a given name. The names travel as plain text, so one
// that is no identifier can only be caught at run time; RecordsError has the case
// InvalidIdentifier with the offending name for that. max_body_chars has the same type as the
// limit in TooLarge.
struct RecordTable
    : Record<"RecordTable", Field<"table", String>, Field<"tags_table", String>, Field<"tags_fk_col", String>,
             Field<"max_body_chars", UInt32>,
             Field<"kind", Optional<String>, "the rows' document kind, when the table holds several">,
             Field<"fts_table", Optional<String>>, Field<"revisions_table", Optional<String>>,
             Field<"offset_col", Optional<String>,
                   "the column of each entry's zone offset from UTC in minutes, when the table keeps one">> {
  // The view points at a string literal, which lives for the whole program, so it never dangles.
  // Give a doc member only a literal or another object of static lifetime, never a temporary
  // string. As a static constexpr member it is implicitly inline, so many source files can include
  // the header without duplicate definitions, and it adds nothing to the size of an object.
  static constexpr std::string_view doc = "The SQL tables of one records facade; every name is an SQL identifier.";
};

// apply_reconcile takes one lamport for a whole plan, yet a plan may use up several;
// lamports_consumed tells the caller how many, so a caller that hands out clock values has to move
// on by that number and not by one. With 3 consumed, moving on by 1 would let later writes reuse
// values the plan already took. The ids in kept_created_at belong to created entries, so they are
// not a further outcome to add to the counts; they tell the caller that the stored time differs
// from the one the plan sent.
struct ReconcileApplied
    : Record<"ReconcileApplied", Field<"ingested", UInt32>, Field<"created", UInt32>, Field<"deleted", UInt32>,
             Field<"conflicts", UInt32>, Field<"ff_disk", UInt32>, Field<"in_sync", UInt32>,
             Field<"skipped", UInt32>, Field<"lamports_consumed", UInt32>,
             Field<"kept_created_at", Sequence<String>,
                   "ids of created entries whose row was there already with another creation time, which it keeps">> {
  // The counts describe a plan applied inside one savepoint, so the caller gets either this record
  // for the whole plan or a RecordsError, not a count of a half-applied plan. Inside an open
  // begin_bulk the savepoint joins the outer transaction, and the counts then speak of work that
  // is not committed yet: if end_bulk fails to commit, none of it stays, even though these numbers
  // were already returned. Act on them for good only after end_bulk succeeds.
  static constexpr std::string_view doc = "What applying one reconcile plan did, counted per outcome.";
};

// list_bases returns these. Both revisions are required fields, so an entry whose text replaced
// nothing has no value to put in base and is left out of the list instead of appearing with an
// empty one. For example, an entry created as r1 gives no element; once its text is replaced and
// its current revision is r2, it gives rev r2 and base r1. A caller must therefore read a missing
// id as "no earlier revision", not as "no such entry".
struct RevisionBase
    : Record<"RevisionBase", Field<"id", String>, Field<"rev", String, "the entry's current revision">,
             Field<"base", String, "the revision its text replaced">> {
  // The entries are picked by creation time in a half-open range: start_ms belongs to it and
  // end_ms does not. With start_ms 0 and end_ms 86400000, an entry created at 86399999 is in and
  // one created at 86400000 falls in the next day. Ranges that share a border therefore neither
  // miss nor repeat an entry. count_day_docs and list_day_docs use the same bounds, so the same
  // three arguments select matching sets as long as nothing is written between the calls.
  static constexpr std::string_view doc = "An entry whose current text was made from an earlier revision.";
};

// The value is signed: zones east of UTC are positive and zones west of it negative, so +02:00 is
// 120, +05:30 is 330 and -05:00 is -300. Adding it to a UTC time gives the local one: 23:30 UTC at
// 120 reads 01:30 on the next day, so a flipped sign can put an entry under the wrong date. The
// field is required, while create_in_journal takes an optional offset; here an entry with an
// unknown offset is left out of the sequence. Do not send 0 for it, since 0 means UTC itself.
struct EntryOffset
    : Record<"EntryOffset", Field<"id", String>,
             Field<"offset_minutes", Int64, "of the zone the entry was written in, east of UTC">> {
  // keep_offsets fills in only rows that keep no offset yet, so the first value wins. Sending 120
  // for an entry and later 60 leaves 120 in place, and the second call does not count that row.
  // This makes it fine to send the same list again, but it also means the call cannot correct an
  // offset already stored, and a result smaller than the list is no failure.
  static constexpr std::string_view doc = "The zone offset an entry's day file gives its time at.";
};

// parse_capture declares NoError, so a line it can make nothing of is not reported as a failure;
// the caller sees that only through absent fields. Test the optional fields for presence and not
// for zero: a time of 0 is a real value, midnight on 1 January 1970. energy is free text as far as
// the type goes, so code that turns it into something else needs a branch for text beyond the
// three words listed.
struct CaptureResult
    : Record<"CaptureResult", Field<"body", String>, Field<"due_at_ms", Optional<Int64>>,
             Field<"defer_at_ms", Optional<Int64>>, Field<"time_estimate_minutes", Optional<UInt32>>,
             Field<"energy", Optional<String>, "\"low\", \"medium\" or \"high\"">> {
  // A UTC midnight is a whole multiple of 86400000 ms, the length of a day. start_of_utc_day shows
  // the rounding: 100000000 gives 86400000, and -1 gives -86400000, because the midnight has to
  // lie at or before the time; plain integer division would round -1 toward zero and give 0, a
  // later time. For someone in a zone other than UTC these values are not local midnight, so
  // showing them as local times can display the neighbouring date.
  static constexpr std::string_view doc = "A quick-capture line taken apart; times are UTC midnights in ms.";
};

// The nodes form a tree only through parent_id, and the type itself does not stop a list from
// naming a parent that is not in it, repeating an id or closing a loop. The functions that take
// such a list see nothing else, so it has to hold every node that matters to the question: an
// ancestor left out cannot show up in tree_path, and would_cycle cannot follow a link it was not
// given. position is signed and places a node among the children of the same parent.
struct TreeInput : Record<"TreeInput", Field<"id", String>, Field<"parent_id", Optional<String>, "absent: a root">,
                          Field<"position", Int64>, Field<"title", String>> {
  // Take a as a root, b under a, and c under b. assemble_tree nests them as a, holding b, holding
  // c; tree_path for c gives the titles of a, b and c in that order; would_cycle for moving a
  // under c is true, since c already lies below a, while moving c directly under a is fine. Ask
  // would_cycle before storing a new parent_id, because these functions work on the list alone and
  // change no database.
  static constexpr std::string_view doc = "One flat node of a page tree.";
};

// The struct names itself in its own base clause, where it is declared but still incomplete. This
// works only while Record, Field and Sequence can be instantiated without knowing the size or
// members of TreeNodeOut. A direct TreeNodeOut field in place of the sequence would need an object
// that contains itself and could not compile. The parent_id and position of the input do not come
// back: nesting stands for the first and the order within children for the second, so keep that
// order when copying the result.
struct TreeNodeOut : Record<"TreeNodeOut", Field<"id", String>, Field<"title", String>,
                            Field<"children", Sequence<TreeNodeOut>>> {
  // children is not optional, so a leaf carries an empty sequence and needs no separate check for
  // absence. The depth follows the input and the type sets no bound on it, so code that walks the
  // result by recursion uses one call level for each level of pages.
  static constexpr std::string_view doc = "One node of an assembled tree, with its children nested to any depth.";
};

// plan_item_reorder takes the rows as a sequence of these. The key is optional because a row may
// never have been ordered; keep it absent in that case and do not send an empty string, which
// would count as a key that is present. The key is text and not a number, so do not do arithmetic
// on it or rebuild it by counting.
struct OrderableItem : Record<"OrderableItem", Field<"id", String>,
                              Field<"sort_key", Optional<String>, "absent: the row has no key yet">> {};

// This is a planned write, not one that has happened: plan_item_reorder has no database, so the
// order changes only once the caller stores the keys. It returns a sequence, so a single move can
// give keys to several rows; the caller must store all of them and not just the one for moved_id,
// best in one transaction, as a part of the plan may leave the rows in an order nobody asked for.
// Here sort_key is required, unlike in OrderableItem, since a write has to carry a key.
struct ItemOrderWrite : Record<"ItemOrderWrite", Field<"id", String>, Field<"sort_key", String>> {};

// A lower score is a better match, so hits sort ascending: -7.5 comes before -2.0, and a usual
// "highest first" sort would turn the list upside down. The facade already returns them best
// first. search_all mixes entries, pages and items in one sequence, so an id alone does not tell
// where to load the full record; read kind first and pick the facade by it. title is optional, so
// a list view needs something else to show, such as the snippet, for hits without one.
struct SearchHit
    : Record<"SearchHit", Field<"id", String>, Field<"title", Optional<String>>, Field<"snippet", String>,
             Field<"created_at_ms", Int64>, Field<"updated_at_ms", Int64>, Field<"score", Double, "lower is better">,
             Field<"kind", String, "\"item\", \"log\" or \"page\"">> {};

// The case follows from the difference in whole days, as utc_day_diff counts it: 0 is today, 1 is
// tomorrow and -1 is yesterday. Only overdue carries a value, and it is the size of the gap, not
// the signed difference: a due day three days back has a difference of -3 and gives days 3.
// weekday and monthDay name only the style of the label, so the caller has to work out the actual
// day name or date from the same ms it passed in.
struct DueLabelKind : Enum<"DueLabelKind", Case<"today">, Case<"tomorrow">, Case<"yesterday">, Case<"weekday">,
                           Case<"overdue", Field<"days", UInt32, "how many days past">>, Case<"monthDay">> {
  // Calendar days count here, not spans of 24 hours. With now_ms at 23:58 UTC and a due time at
  // 00:02 UTC, four minutes apart, the label is tomorrow; a due time at 00:01 of the current day
  // and a now_ms of 23:59 still give today. due_label_kind takes no zone offset, unlike the search
  // methods, so a user at +02:00 whose clock shows 00:30 is still in the previous UTC day, and the
  // label follows that day.
  static constexpr std::string_view doc = "How a due time reads relative to now, in UTC days.";
};

// The records facade, the conflict facade and serialize_tasks_md share this type, so a handler
// gets the whole set of cases even where a given call has no use for some of them. An id without a
// row is not always an error: get on either facade returns an absent value for it, so code that
// waits for NotFound there would miss it. TooLarge carries both numbers, which lets a caller show
// how far a body is over the limit without knowing the RecordTable the facade was opened with.
struct RecordsError
    : Enum<"RecordsError", Case<"BodyEmpty">, Case<"TooLarge", Field<"size", UInt32>, Field<"limit", UInt32>>,
           Case<"NotFound", Field<"id", String>>, Case<"InvalidIdentifier", Field<"name", String>>,
           Case<"Store", Field<"message", String>>, Case<"InvalidJson", Field<"message", String>>,
           Case<"JournalDeleted", Field<"id", String>>> {};

// The documents and journals facades both report through this type, and so do reserved_mounts_json
// and reserved_node_owner_json, which read their journals from JSON instead of a database. There
// is no case of its own for an unknown id: the get methods answer that with an absent value, and a
// write that fails has only these two cases to say so. Callers that need to tell a missing
// document from another failure should ask get first and not take the message text apart.
struct DocumentsRepoError : Enum<"DocumentsRepoError", Case<"InvalidJson", Field<"message", String>>,
                                 Case<"Store", Field<"message", String>>> {};

// It has the same cases as DocumentsRepoError but is a separate type, so a handler written for one
// does not accept the other. The rules for moving an item between states have no case here; they
// belong to ItemError. The usual path for a state change is therefore two steps: transition_item
// checks the move and returns the new JSON, then upsert stores that JSON as sent. Calling upsert
// alone with an edited state does not report an illegal move as such.
struct ItemsRepoError : Enum<"ItemsRepoError", Case<"InvalidJson", Field<"message", String>>,
                             Case<"Store", Field<"message", String>>> {};

// The functions that read an item as JSON share this type, including the yes-or-no ones, so their
// callers must keep "false" apart from "could not be read". can_transition differs: it takes bare
// state names, has no error, and answers false for a name it does not know, which looks the same
// as a move that is not allowed. WaitingReasonRequired has no fields, as the cause is always the
// reason itself: for a move to waiting, an absent reason or one made of spaces is not enough.
struct ItemError : Enum<"ItemError", Case<"InvalidJson", Field<"message", String>>,
                        Case<"IllegalTransition", Field<"from", String>, Field<"to", String>>,
                        Case<"WaitingReasonRequired">> {};

// Every method of the search facade, and its open, uses this type. Each case names its field text,
// while the other error types here mostly use message, so a generic handler cannot read both under
// one name. The scope of suggest_tags is passed as a string, so a misspelt one gets past the
// compiler; InvalidScope exists to report it at run time. No matches is not an error: the result
// is then an empty sequence.
struct SearchError
    : Enum<"SearchError", Case<"InvalidScope", Field<"text", String>>, Case<"RowDecode", Field<"text", String>>,
           Case<"InvalidConfig", Field<"text", String>>, Case<"Backend", Field<"text", String>>> {};

}  // namespace ostrel::abi::records

// The list is written once and takes four macros as parameters; whoever expands it decides what a
// class, function, method or constructor entry turns into, so declarations made from it cannot
// drift apart. The preprocessor splits arguments at commas inside angle brackets, so Arg<"ms",
// Int64> arrives as two pieces and each passed macro must take its tail as variadic arguments. For
// the same reason a result type with a comma would shift the error type after it. Each line but
// the last must end in a backslash with nothing behind it, and a // comment would swallow the
// lines that follow.
#define OSTREL_RECORDS_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                           \
  CLASS(records, conflictfacade, ConflictFacade)                                                                      \
  CLASS(records, documentsfacade, DocumentsFacade)                                                                    \
  CLASS(records, itemsfacade, ItemsFacade)                                                                            \
  CLASS(records, journalsfacade, JournalsFacade)                                                                      \
  CLASS(records, recordsfacade, RecordsFacade)                                                                        \
  CLASS(records, searchfacade, SearchFacade)                                                                          \
  FUNC(records, assemble_tree, "The page tree of flat nodes: roots with their children, in order.",                   \
       Sequence<TreeNodeOut>, NoError, Arg<"nodes", Sequence<TreeInput>>)                                             \
  FUNC(records, bucketize, "One heat-map level 0 to 4 per daily count.", Bytes, NoError,                              \
       Arg<"counts", Sequence<UInt32>>)                                                                               \
  FUNC(records, can_transition,                                                                                       \
       "Whether an item may move between the two states (wire names); false for unknown names.",                      \
       Bool, NoError, Arg<"from", String>, Arg<"to", String>)                                                         \
  FUNC(records, clamp_window_ms, "The freeze window bounded to one hour ..= seven days; 0 stays 0.", Int64, NoError,  \
       Arg<"requested", Int64>)                                                                                       \
  FUNC(records, due_label_kind, "How a due time reads relative to now_ms, in UTC days.", DueLabelKind, NoError,       \
       Arg<"ms", Int64>, Arg<"now_ms", Int64>)                                                                        \
  FUNC(records, is_actionable, "Whether the item (JSON) can be worked on at now_ms.", Bool, ItemError,                \
       Arg<"item_json", String>, Arg<"now_ms", Int64>)                                                                \
  FUNC(records, is_decided_today, "Whether the item (JSON) was decided on now_ms's UTC day.", Bool, ItemError,        \
       Arg<"item_json", String>, Arg<"now_ms", Int64>)                                                                \
  FUNC(records, is_frozen,                                                                                            \
       "Whether an entry created at created_at_ms is frozen at now_ms (window_ms below 1: never).",                   \
       Bool, NoError, Arg<"created_at_ms", Int64>, Arg<"now_ms", Int64>, Arg<"window_ms", Int64>)                     \
  FUNC(records, is_live, "Whether the item (JSON) is neither done nor trashed.", Bool, ItemError,                     \
       Arg<"item_json", String>)                                                                                      \
  FUNC(records, is_next, "Whether the item (JSON) is in the next state.", Bool, ItemError, Arg<"item_json", String>)  \
  FUNC(records, is_on_today, "Whether the item (JSON) belongs on today's list at now_ms.", Bool, ItemError,           \
       Arg<"item_json", String>, Arg<"now_ms", Int64>)                                                                \
  FUNC(records, is_overdue, "Whether the item (JSON) is past its due day at now_ms.", Bool, ItemError,                \
       Arg<"item_json", String>, Arg<"now_ms", Int64>)                                                                \
  FUNC(records, is_scheduled, "Whether the item (JSON) is deferred past now_ms.", Bool, ItemError,                    \
       Arg<"item_json", String>, Arg<"now_ms", Int64>)                                                                \
  FUNC(records, next_position, "The position after the last child of parent (absent: the roots).", Int64, NoError,    \
       Arg<"nodes", Sequence<TreeInput>>, Arg<"parent", Optional<String>>)                                            \
  FUNC(records, parse_capture, "A quick-capture line taken apart into body, times, estimate and energy.",             \
       CaptureResult, NoError, Arg<"raw", String>, Arg<"now_ms", Int64>)                                              \
  FUNC(records, parse_tasks_md, "Task-list markdown as its document JSON.", String, NoError, Arg<"text", String>)     \
  FUNC(records, plan_item_reorder, "The sort keys to store when moved_id moves to gap (0: first).",                   \
       Sequence<ItemOrderWrite>, NoError, Arg<"rows", Sequence<OrderableItem>>, Arg<"moved_id", String>,              \
       Arg<"gap", UInt32>)                                                                                            \
  FUNC(records, reserved_mounts_json, "The tree nodes the journals (JSON) reserve, as JSON.", String,                 \
       DocumentsRepoError, Arg<"journals_json", String>)                                                              \
  FUNC(records, reserved_node_owner_json, "The journal owning a reserved node, as JSON, absent when none.",           \
       Optional<String>, DocumentsRepoError, Arg<"id", String>, Arg<"journals_json", String>)                         \
  FUNC(records, serialize_tasks_md, "A task-list document JSON as markdown.", String, RecordsError,                   \
       Arg<"doc_json", String>)                                                                                       \
  FUNC(records, start_of_utc_day, "The UTC midnight at or before ms.", Int64, NoError, Arg<"ms", Int64>)              \
  FUNC(records, transition_item,                                                                                      \
       "The item (JSON) moved to state to, as JSON; waiting needs a reason that is not blank.",                       \
       String, ItemError, Arg<"item_json", String>, Arg<"to", String>, Arg<"now_ms", Int64>, Arg<"waiting_reason",    \
       Optional<String>>)                                                                                             \
  FUNC(records, tree_path, "The titles from the top-most ancestor down to the node.", Sequence<String>, NoError,      \
       Arg<"nodes", Sequence<TreeInput>>, Arg<"id", String>)                                                          \
  FUNC(records, utc_day_diff, "Whole UTC days from now_ms's day to ms's day.", Int64, NoError, Arg<"ms", Int64>,      \
       Arg<"now_ms", Int64>)                                                                                          \
  FUNC(records, would_cycle, "Whether moving move_id under new_parent would make a cycle.", Bool, NoError,            \
       Arg<"nodes", Sequence<TreeInput>>, Arg<"move_id", String>, Arg<"new_parent", Optional<String>>)                \
  METHOD(records, conflictfacade, get, "The document's conflict as JSON, open or resolved; absent when none.",        \
       Optional<String>, RecordsError, Arg<"document_id", String>)                                                    \
  METHOD(records, conflictfacade, list_open, "The open conflicts as a JSON array, latest detected first.", String,    \
       RecordsError)                                                                                                  \
  METHOD(records, conflictfacade, list_revisions, "The document's revisions as a JSON array, latest first.", String,  \
       RecordsError, Arg<"document_id", String>)                                                                      \
  METHOD(records, conflictfacade, mark_resolved, "Marks the document's open conflict resolved at resolved_at_ms.",    \
       Nothing, RecordsError, Arg<"document_id", String>, Arg<"resolved_at_ms", Int64>)                               \
  METHOD(records, conflictfacade, record, "Stores an outside version and opens a conflict for it, both or neither.",  \
       Nothing, RecordsError, Arg<"document_id", String>, Arg<"base_rev", Optional<String>>,                          \
       Arg<"theirs_rev", String>, Arg<"theirs_body", String>, Arg<"created_at_ms", Int64>,                            \
       Arg<"detected_at_ms", Int64>)                                                                                  \
  METHOD(records, conflictfacade, revision_body, "The body stored under a revision id, absent when none.",            \
       Optional<String>, RecordsError, Arg<"rev", String>)                                                            \
  METHOD(records, documentsfacade, children, "The live children of parent_id (absent: top level) as JSON.", String,   \
       DocumentsRepoError, Arg<"parent_id", Optional<String>>)                                                        \
  METHOD(records, documentsfacade, create, "Creates a document of kind; its JSON.", String, DocumentsRepoError,       \
       Arg<"parent_id", Optional<String>>, Arg<"kind", String>, Arg<"body", String>, Arg<"id", String>,               \
       Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                                   \
  METHOD(records, documentsfacade, create_page, "Creates a page; its JSON.", String, DocumentsRepoError,              \
       Arg<"parent_id", Optional<String>>, Arg<"body", String>, Arg<"id", String>, Arg<"now_ms", Int64>,              \
       Arg<"lamport", Int64>)                                                                                         \
  METHOD(records, documentsfacade, get, "The document as JSON, absent when no row has the id.", Optional<String>,     \
       DocumentsRepoError, Arg<"id", String>)                                                                         \
  METHOD(records, documentsfacade, list,                                                                              \
       "The documents a query (JSON: kind, parent, tag, includeDeleted) selects, as a JSON array.",                   \
       String, DocumentsRepoError, Arg<"query_json", String>)                                                         \
  METHOD(records, documentsfacade, max_lamport, "The highest Lamport value stored.", Int64, DocumentsRepoError)       \
  METHOD(records, documentsfacade, move_node, "Moves a node under new_parent at position; its JSON.", String,         \
       DocumentsRepoError, Arg<"id", String>, Arg<"new_parent", Optional<String>>, Arg<"position", Optional<String>>, \
       Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                                   \
  METHOD(records, documentsfacade, recent_edits, "The latest edited documents, at most limit, as JSON.", String,      \
       DocumentsRepoError, Arg<"limit", Int64>)                                                                       \
  METHOD(records, documentsfacade, rename, "Renames a document; its JSON.", String, DocumentsRepoError,               \
       Arg<"id", String>, Arg<"title", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                          \
  METHOD(records, documentsfacade, reorder, "Orders a node between after and before; its JSON.", String,              \
       DocumentsRepoError, Arg<"id", String>, Arg<"after", Optional<String>>, Arg<"before", Optional<String>>,        \
       Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                                   \
  METHOD(records, documentsfacade, reparent, "Moves a node under new_parent, last; its JSON.", String,                \
       DocumentsRepoError, Arg<"id", String>, Arg<"new_parent", Optional<String>>, Arg<"now_ms", Int64>,              \
       Arg<"lamport", Int64>)                                                                                         \
  METHOD(records, documentsfacade, restore, "Undeletes a document; its JSON.", String, DocumentsRepoError,            \
       Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                \
  METHOD(records, documentsfacade, soft_delete, "Marks a document deleted.", Nothing, DocumentsRepoError,             \
       Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                \
  METHOD(records, documentsfacade, tree, "The document forest, or one node's subtree, as JSON.", String,              \
       DocumentsRepoError, Arg<"parent_id", Optional<String>>)                                                        \
  METHOD(records, documentsfacade, update, "Replaces a document's body; its JSON.", String, DocumentsRepoError,       \
       Arg<"id", String>, Arg<"body", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                           \
  METHOD(records, itemsfacade, count, "How many items a query (JSON) selects.", UInt64, ItemsRepoError,               \
       Arg<"query_json", String>)                                                                                     \
  METHOD(records, itemsfacade, count_tags, "Tag counts over live items as JSON, most used first.", String,            \
       ItemsRepoError)                                                                                                \
  METHOD(records, itemsfacade, get, "The item as JSON, absent when no row has the id.", Optional<String>,             \
       ItemsRepoError, Arg<"id", String>)                                                                             \
  METHOD(records, itemsfacade, list, "The items a query (JSON) selects, as a JSON array.", String, ItemsRepoError,    \
       Arg<"query_json", String>)                                                                                     \
  METHOD(records, itemsfacade, max_lamport, "The highest Lamport value stored.", Int64, ItemsRepoError)               \
  METHOD(records, itemsfacade, restore, "Stores the item moved to inbox; its JSON.", String, ItemsRepoError,          \
       Arg<"item_json", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                         \
  METHOD(records, itemsfacade, soft_delete, "Stores the item moved to trash; its JSON.", String, ItemsRepoError,      \
       Arg<"item_json", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                         \
  METHOD(records, itemsfacade, upsert, "Stores the item (JSON) as sent.", Nothing, ItemsRepoError,                    \
       Arg<"item_json", String>)                                                                                      \
  METHOD(records, journalsfacade, count_entries,                                                                      \
       "The journal's live entries (for \"root-journal\": those of no journal).", UInt64, DocumentsRepoError,         \
       Arg<"id", String>)                                                                                             \
  METHOD(records, journalsfacade, create, "Creates a journal; its JSON.", String, DocumentsRepoError,                 \
       Arg<"name", String>, Arg<"mount_parent_id", Optional<String>>, Arg<"id", String>, Arg<"now_ms", Int64>,        \
       Arg<"lamport", Int64>)                                                                                         \
  METHOD(records, journalsfacade, ensure_default, "Creates or undeletes \"root-journal\".", Nothing,                  \
       DocumentsRepoError)                                                                                            \
  METHOD(records, journalsfacade, get, "The journal as JSON, absent when none has the id.", Optional<String>,         \
       DocumentsRepoError, Arg<"id", String>)                                                                         \
  METHOD(records, journalsfacade, list, "The live journals as a JSON array, oldest first.", String,                   \
       DocumentsRepoError)                                                                                            \
  METHOD(records, journalsfacade, rename, "Renames a journal; its JSON.", String, DocumentsRepoError,                 \
       Arg<"id", String>, Arg<"name", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                           \
  METHOD(records, journalsfacade, reserved_mounts, "The tree nodes the journals reserve, as JSON.", String,           \
       DocumentsRepoError)                                                                                            \
  METHOD(records, journalsfacade, reserved_node_owner,                                                                \
       "The journal owning a reserved node, as JSON, absent when none.", Optional<String>, DocumentsRepoError,        \
       Arg<"id", String>)                                                                                             \
  METHOD(records, journalsfacade, soft_delete, "Deletes a journal, moving its entries to the default; their number.", \
       UInt64, DocumentsRepoError, Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                    \
  METHOD(records, recordsfacade, apply_reconcile, "Applies a reconcile plan in one savepoint; what it did, counted.", \
       ReconcileApplied, RecordsError, Arg<"plan", Sequence<ReconcileItem>>, Arg<"now_ms", Int64>,                    \
       Arg<"lamport", Int64>, Arg<"journal_id", Optional<String>>)                                                    \
  METHOD(records, recordsfacade, begin_bulk,                                                                          \
       "Opens a transaction the facade's writes join until end_bulk, holding this process's turn at the file; "       \
       "its commit does not wait for the disk.",                                                                      \
       Nothing, RecordsError)                                                                                         \
  METHOD(records, recordsfacade, bulk_waited_on,                                                                      \
       "Whether another writer of this process waits for the turn an open begin_bulk holds.", Bool, RecordsError)     \
  METHOD(records, recordsfacade, checkpoint,                                                                          \
       "Copies the write-ahead log back into the database file as far as no reader holds it; waits for no one.",      \
       Nothing, RecordsError)                                                                                         \
  METHOD(records, recordsfacade, count_day_docs,                                                                      \
       "How many live entries were created in [start_ms, end_ms) of a journal (absent: all).", UInt64, RecordsError,  \
       Arg<"start_ms", Int64>, Arg<"end_ms", Int64>, Arg<"journal_id", Optional<String>>)                             \
  METHOD(records, recordsfacade, create, "Creates an entry of no journal; its record JSON.", String, RecordsError,    \
       Arg<"body", String>, Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                           \
  METHOD(records, recordsfacade, create_in_journal,                                                                   \
       "Creates an entry in a journal (absent: none), written at a zone offset in minutes (absent: not known); its "  \
       "record JSON.",                                                                                                \
       String, RecordsError, Arg<"body", String>, Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>,     \
       Arg<"journal_id", Optional<String>>, Arg<"offset_minutes", Optional<Int64>>)                                   \
  METHOD(records, recordsfacade, create_in_journal_held,                                                             \
       "As create_in_journal, for an entry whose day file already holds it on disk: the commit does not wait for "  \
       "the disk.",                                                                                                   \
       String, RecordsError, Arg<"body", String>, Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>,     \
       Arg<"journal_id", Optional<String>>, Arg<"offset_minutes", Optional<Int64>>)                                   \
  METHOD(records, recordsfacade, end_bulk,                                                                            \
       "Commits what begin_bulk opened and gives the turn back; when the commit fails, none of it stays.",            \
       Nothing, RecordsError)                                                                                         \
  METHOD(records, recordsfacade, get, "The entry's record JSON, deleted ones included; absent when none.",            \
       Optional<String>, RecordsError, Arg<"id", String>)                                                             \
  METHOD(records, recordsfacade, keep_offsets,                                                                        \
       "Keeps each entry's zone offset where its row keeps none yet; how many rows took one.", UInt64, RecordsError,  \
       Arg<"offsets", Sequence<EntryOffset>>)                                                                         \
  METHOD(records, recordsfacade, list,                                                                                \
       "The entries a query (JSON: includeDeleted, tag, journalId) selects, newest first, as JSON.",                  \
       String, RecordsError, Arg<"query_json", String>)                                                               \
  METHOD(records, recordsfacade, list_bases,                                                                          \
       "Of the live entries created in [start_ms, end_ms) of a journal (absent: all), those whose text replaced "     \
       "another revision, with it.",                                                                                  \
       Sequence<RevisionBase>, RecordsError, Arg<"start_ms", Int64>, Arg<"end_ms", Int64>,                            \
       Arg<"journal_id", Optional<String>>)                                                                           \
  METHOD(records, recordsfacade, list_day_docs,                                                                       \
       "The live entries created in [start_ms, end_ms) of a journal (absent: all).", Sequence<DbDoc>, RecordsError,   \
       Arg<"start_ms", Int64>, Arg<"end_ms", Int64>, Arg<"journal_id", Optional<String>>)                             \
  METHOD(records, recordsfacade, resolve_conflict,                                                                    \
       "Resolves the entry's conflict, its live text first kept in a revision if none has it; body replaces it.",     \
       String, RecordsError, Arg<"id", String>, Arg<"body", Optional<String>>, Arg<"now_ms", Int64>,                  \
       Arg<"lamport", Int64>)                                                                                         \
  METHOD(records, recordsfacade, restore, "Clears an entry's deletion time.", Nothing, RecordsError,                  \
       Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                \
  METHOD(records, recordsfacade, soft_delete, "Sets an entry's deletion time to now_ms.", Nothing, RecordsError,      \
       Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                \
  METHOD(records, recordsfacade, update, "Replaces an entry's body; its record JSON.", String, RecordsError,          \
       Arg<"id", String>, Arg<"body", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                           \
  METHOD(records, searchfacade, search_all, "Entries, pages and items matching the query, best first.",               \
       Sequence<SearchHit>, SearchError, Arg<"query", String>, Arg<"tz_offset_minutes", Int32>, Arg<"limit", UInt32>) \
  METHOD(records, searchfacade, search_documents, "Documents of kind matching the query, best first.",                \
       Sequence<SearchHit>, SearchError, Arg<"query", String>, Arg<"kind", String>, Arg<"tz_offset_minutes", Int32>,  \
       Arg<"limit", UInt32>, Arg<"offset", UInt32>)                                                                   \
  METHOD(records, searchfacade, search_items, "Items matching the query, best first.", Sequence<SearchHit>,           \
       SearchError, Arg<"query", String>, Arg<"tz_offset_minutes", Int32>, Arg<"limit", UInt32>,                      \
       Arg<"offset", UInt32>)                                                                                         \
  METHOD(records, searchfacade, suggest_tags, "Tags starting with prefix in scope, most used first.",                 \
       Sequence<String>, SearchError, Arg<"prefix", String>, Arg<"scope", String>, Arg<"limit", UInt32>)              \
  CTOR(records, conflictfacade, open, "Opens the conflicts and revisions of the workspace database at path.",         \
       RecordsError, Arg<"path", String>)                                                                             \
  CTOR(records, documentsfacade, open, "Opens the documents of the database at path, schema brought up to date.",     \
       DocumentsRepoError, Arg<"path", String>, Arg<"device_id", String>)                                             \
  CTOR(records, itemsfacade, open, "Opens the task items of the database at path, schema brought up to date.",        \
       ItemsRepoError, Arg<"path", String>)                                                                           \
  CTOR(records, journalsfacade, open, "Opens the journals of the database at path, schema brought up to date.",       \
       DocumentsRepoError, Arg<"path", String>, Arg<"device_id", String>)                                             \
  CTOR(records, recordsfacade, open, "Opens the entries of one table set in the database at path.", RecordsError,     \
       Arg<"path", String>, Arg<"device_id", String>, Arg<"table", RecordTable>)                                      \
  CTOR(records, searchfacade, open, "Opens search over the workspace database at path; it never writes.",             \
       SearchError, Arg<"path", String>)

// The list macro is passed by name: without parentheses after it, a function-like macro is not
// expanded, so OSTREL_ABI_LIBRARY receives the name and can expand it with macros of its own. This
// line must stay below the types above, because the entries use them. It also stands outside the
// namespace while the entries write TreeInput or RecordsError unqualified, so the expansion has to
// place them where names of ostrel::abi::records are visible. A new type used in an entry belongs
// in that namespace, or in one visible from it.
OSTREL_ABI_LIBRARY(records, OSTREL_RECORDS_INTERFACE)
