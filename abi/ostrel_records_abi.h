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

struct RecordTable
    : Record<"RecordTable", Field<"table", String>, Field<"tags_table", String>, Field<"tags_fk_col", String>,
             Field<"max_body_chars", UInt32>, Field<"kind", Optional<String>>, Field<"fts_table", Optional<String>>,
             Field<"revisions_table", Optional<String>>> {};

struct ReconcileApplied
    : Record<"ReconcileApplied", Field<"ingested", UInt32>, Field<"created", UInt32>, Field<"deleted", UInt32>,
             Field<"conflicts", UInt32>, Field<"ff_disk", UInt32>, Field<"in_sync", UInt32>,
             Field<"skipped", UInt32>, Field<"lamports_consumed", UInt32>> {};

struct CaptureResult
    : Record<"CaptureResult", Field<"body", String>, Field<"due_at_ms", Optional<Int64>>,
             Field<"defer_at_ms", Optional<Int64>>, Field<"time_estimate_minutes", Optional<UInt32>>,
             Field<"energy", Optional<String>>> {};

struct TreeInput : Record<"TreeInput", Field<"id", String>, Field<"parent_id", Optional<String>>,
                          Field<"position", Int64>, Field<"title", String>> {};

struct TreeNodeOut : Record<"TreeNodeOut", Field<"id", String>, Field<"title", String>,
                            Field<"children", Sequence<TreeNodeOut>>> {};

struct OrderableItem : Record<"OrderableItem", Field<"id", String>, Field<"sort_key", Optional<String>>> {};

struct ItemOrderWrite : Record<"ItemOrderWrite", Field<"id", String>, Field<"sort_key", String>> {};

struct SearchHit
    : Record<"SearchHit", Field<"id", String>, Field<"title", Optional<String>>, Field<"snippet", String>,
             Field<"created_at_ms", Int64>, Field<"updated_at_ms", Int64>, Field<"score", Double>,
             Field<"kind", String>> {};

struct DueLabelKind : Enum<"DueLabelKind", Case<"today">, Case<"tomorrow">, Case<"yesterday">, Case<"weekday">,
                           Case<"overdue", Field<"days", UInt32>>, Case<"monthDay">> {};

struct RecordsError
    : Enum<"RecordsError", Case<"BodyEmpty">, Case<"TooLarge", Field<"size", UInt32>, Field<"limit", UInt32>>,
           Case<"NotFound", Field<"id", String>>, Case<"InvalidIdentifier", Field<"name", String>>,
           Case<"Store", Field<"message", String>>, Case<"InvalidJson", Field<"message", String>>> {};

struct DocumentsRepoError : Enum<"DocumentsRepoError", Case<"InvalidJson", Field<"message", String>>,
                                 Case<"Store", Field<"message", String>>> {};

struct ItemsRepoError : Enum<"ItemsRepoError", Case<"InvalidJson", Field<"message", String>>,
                             Case<"Store", Field<"message", String>>> {};

struct ItemError : Enum<"ItemError", Case<"InvalidJson", Field<"message", String>>,
                        Case<"IllegalTransition", Field<"from", String>, Field<"to", String>>,
                        Case<"WaitingReasonRequired">> {};

struct SearchError
    : Enum<"SearchError", Case<"InvalidScope", Field<"text", String>>, Case<"RowDecode", Field<"text", String>>,
           Case<"InvalidConfig", Field<"text", String>>, Case<"Backend", Field<"text", String>>> {};

}  // namespace ostrel::abi::records

#define OSTREL_RECORDS_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                      \
  CLASS(records, conflictfacade)                                                                               \
  CLASS(records, documentsfacade)                                                                              \
  CLASS(records, itemsfacade)                                                                                  \
  CLASS(records, journalsfacade)                                                                               \
  CLASS(records, recordsfacade)                                                                                \
  CLASS(records, searchfacade)                                                                                 \
  FUNC(records, assemble_tree, Sequence<TreeNodeOut>, NoError, Arg<"nodes", Sequence<TreeInput>>)             \
  FUNC(records, bucketize, Bytes, NoError, Arg<"counts", Sequence<UInt32>>)                                    \
  FUNC(records, can_transition, Bool, NoError, Arg<"from", String>, Arg<"to", String>)                         \
  FUNC(records, clamp_window_ms, Int64, NoError, Arg<"requested", Int64>)                                      \
  FUNC(records, due_label_kind, DueLabelKind, NoError, Arg<"ms", Int64>, Arg<"now_ms", Int64>)                 \
  FUNC(records, is_actionable, Bool, ItemError, Arg<"item_json", String>, Arg<"now_ms", Int64>)                \
  FUNC(records, is_decided_today, Bool, ItemError, Arg<"item_json", String>, Arg<"now_ms", Int64>)             \
  FUNC(records, is_frozen, Bool, NoError, Arg<"created_at_ms", Int64>, Arg<"now_ms", Int64>,                   \
       Arg<"window_ms", Int64>)                                                                                \
  FUNC(records, is_live, Bool, ItemError, Arg<"item_json", String>)                                            \
  FUNC(records, is_next, Bool, ItemError, Arg<"item_json", String>)                                            \
  FUNC(records, is_on_today, Bool, ItemError, Arg<"item_json", String>, Arg<"now_ms", Int64>)                  \
  FUNC(records, is_overdue, Bool, ItemError, Arg<"item_json", String>, Arg<"now_ms", Int64>)                   \
  FUNC(records, is_scheduled, Bool, ItemError, Arg<"item_json", String>, Arg<"now_ms", Int64>)                 \
  FUNC(records, next_position, Int64, NoError, Arg<"nodes", Sequence<TreeInput>>,                              \
       Arg<"parent", Optional<String>>)                                                                        \
  FUNC(records, parse_capture, CaptureResult, NoError, Arg<"raw", String>, Arg<"now_ms", Int64>)               \
  FUNC(records, parse_tasks_md, String, NoError, Arg<"text", String>)                                          \
  FUNC(records, plan_item_reorder, Sequence<ItemOrderWrite>, NoError, Arg<"rows", Sequence<OrderableItem>>,    \
       Arg<"moved_id", String>, Arg<"gap", UInt32>)                                                            \
  FUNC(records, reserved_mounts_json, String, DocumentsRepoError, Arg<"journals_json", String>)                \
  FUNC(records, reserved_node_owner_json, Optional<String>, DocumentsRepoError, Arg<"id", String>,             \
       Arg<"journals_json", String>)                                                                           \
  FUNC(records, serialize_tasks_md, String, RecordsError, Arg<"doc_json", String>)                             \
  FUNC(records, start_of_utc_day, Int64, NoError, Arg<"ms", Int64>)                                            \
  FUNC(records, transition_item, String, ItemError, Arg<"item_json", String>, Arg<"to", String>,               \
       Arg<"now_ms", Int64>, Arg<"waiting_reason", Optional<String>>)                                          \
  FUNC(records, tree_path, Sequence<String>, NoError, Arg<"nodes", Sequence<TreeInput>>, Arg<"id", String>)    \
  FUNC(records, utc_day_diff, Int64, NoError, Arg<"ms", Int64>, Arg<"now_ms", Int64>)                          \
  FUNC(records, would_cycle, Bool, NoError, Arg<"nodes", Sequence<TreeInput>>, Arg<"move_id", String>,         \
       Arg<"new_parent", Optional<String>>)                                                                    \
  METHOD(records, conflictfacade, get, Optional<String>, RecordsError, Arg<"document_id", String>)             \
  METHOD(records, conflictfacade, list_open, String, RecordsError)                                             \
  METHOD(records, conflictfacade, list_revisions, String, RecordsError, Arg<"document_id", String>)            \
  METHOD(records, conflictfacade, mark_resolved, Nothing, RecordsError, Arg<"document_id", String>,            \
         Arg<"resolved_at_ms", Int64>)                                                                         \
  METHOD(records, conflictfacade, record, Nothing, RecordsError, Arg<"document_id", String>,                   \
         Arg<"base_rev", Optional<String>>, Arg<"theirs_rev", String>, Arg<"theirs_body", String>,             \
         Arg<"created_at_ms", Int64>, Arg<"detected_at_ms", Int64>)                                            \
  METHOD(records, conflictfacade, revision_body, Optional<String>, RecordsError, Arg<"rev", String>)           \
  METHOD(records, documentsfacade, children, String, DocumentsRepoError, Arg<"parent_id", Optional<String>>)   \
  METHOD(records, documentsfacade, create, String, DocumentsRepoError, Arg<"parent_id", Optional<String>>,     \
         Arg<"kind", String>, Arg<"body", String>, Arg<"id", String>, Arg<"now_ms", Int64>,                    \
         Arg<"lamport", Int64>)                                                                                \
  METHOD(records, documentsfacade, create_page, String, DocumentsRepoError,                                    \
         Arg<"parent_id", Optional<String>>, Arg<"body", String>, Arg<"id", String>, Arg<"now_ms", Int64>,     \
         Arg<"lamport", Int64>)                                                                                \
  METHOD(records, documentsfacade, get, Optional<String>, DocumentsRepoError, Arg<"id", String>)               \
  METHOD(records, documentsfacade, list, String, DocumentsRepoError, Arg<"query_json", String>)                \
  METHOD(records, documentsfacade, max_lamport, Int64, DocumentsRepoError)                                     \
  METHOD(records, documentsfacade, move_node, String, DocumentsRepoError, Arg<"id", String>,                   \
         Arg<"new_parent", Optional<String>>, Arg<"position", Optional<String>>, Arg<"now_ms", Int64>,         \
         Arg<"lamport", Int64>)                                                                                \
  METHOD(records, documentsfacade, recent_edits, String, DocumentsRepoError, Arg<"limit", Int64>)              \
  METHOD(records, documentsfacade, rename, String, DocumentsRepoError, Arg<"id", String>,                      \
         Arg<"title", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                    \
  METHOD(records, documentsfacade, reorder, String, DocumentsRepoError, Arg<"id", String>,                     \
         Arg<"after", Optional<String>>, Arg<"before", Optional<String>>, Arg<"now_ms", Int64>,                \
         Arg<"lamport", Int64>)                                                                                \
  METHOD(records, documentsfacade, reparent, String, DocumentsRepoError, Arg<"id", String>,                    \
         Arg<"new_parent", Optional<String>>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                     \
  METHOD(records, documentsfacade, restore, String, DocumentsRepoError, Arg<"id", String>,                     \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, documentsfacade, soft_delete, Nothing, DocumentsRepoError, Arg<"id", String>,                \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, documentsfacade, tree, String, DocumentsRepoError, Arg<"parent_id", Optional<String>>)       \
  METHOD(records, documentsfacade, update, String, DocumentsRepoError, Arg<"id", String>, Arg<"body", String>, \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, itemsfacade, count, UInt64, ItemsRepoError, Arg<"query_json", String>)                       \
  METHOD(records, itemsfacade, count_tags, String, ItemsRepoError)                                             \
  METHOD(records, itemsfacade, get, Optional<String>, ItemsRepoError, Arg<"id", String>)                       \
  METHOD(records, itemsfacade, list, String, ItemsRepoError, Arg<"query_json", String>)                        \
  METHOD(records, itemsfacade, max_lamport, Int64, ItemsRepoError)                                             \
  METHOD(records, itemsfacade, restore, String, ItemsRepoError, Arg<"item_json", String>,                      \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, itemsfacade, soft_delete, String, ItemsRepoError, Arg<"item_json", String>,                  \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, itemsfacade, upsert, Nothing, ItemsRepoError, Arg<"item_json", String>)                      \
  METHOD(records, journalsfacade, count_entries, UInt64, DocumentsRepoError, Arg<"id", String>)                \
  METHOD(records, journalsfacade, create, String, DocumentsRepoError, Arg<"name", String>,                     \
         Arg<"mount_parent_id", Optional<String>>, Arg<"id", String>, Arg<"now_ms", Int64>,                    \
         Arg<"lamport", Int64>)                                                                                \
  METHOD(records, journalsfacade, ensure_default, Nothing, DocumentsRepoError)                                 \
  METHOD(records, journalsfacade, get, Optional<String>, DocumentsRepoError, Arg<"id", String>)                \
  METHOD(records, journalsfacade, list, String, DocumentsRepoError)                                            \
  METHOD(records, journalsfacade, rename, String, DocumentsRepoError, Arg<"id", String>, Arg<"name", String>,  \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, journalsfacade, reserved_mounts, String, DocumentsRepoError)                                 \
  METHOD(records, journalsfacade, reserved_node_owner, Optional<String>, DocumentsRepoError,                   \
         Arg<"id", String>)                                                                                    \
  METHOD(records, journalsfacade, soft_delete, UInt64, DocumentsRepoError, Arg<"id", String>,                  \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, recordsfacade, apply_reconcile, ReconcileApplied, RecordsError,                              \
         Arg<"plan", Sequence<ReconcileItem>>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>,                    \
         Arg<"journal_id", Optional<String>>)                                                                  \
  METHOD(records, recordsfacade, create, String, RecordsError, Arg<"body", String>, Arg<"id", String>,         \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, recordsfacade, create_in_journal, String, RecordsError, Arg<"body", String>,                 \
         Arg<"id", String>, Arg<"now_ms", Int64>, Arg<"lamport", Int64>, Arg<"journal_id", Optional<String>>)  \
  METHOD(records, recordsfacade, get, Optional<String>, RecordsError, Arg<"id", String>)                       \
  METHOD(records, recordsfacade, list, String, RecordsError, Arg<"query_json", String>)                        \
  METHOD(records, recordsfacade, list_day_docs, Sequence<DbDoc>, RecordsError, Arg<"start_ms", Int64>,         \
         Arg<"end_ms", Int64>, Arg<"journal_id", Optional<String>>)                                            \
  METHOD(records, recordsfacade, restore, Nothing, RecordsError, Arg<"id", String>, Arg<"now_ms", Int64>,      \
         Arg<"lamport", Int64>)                                                                                \
  METHOD(records, recordsfacade, soft_delete, Nothing, RecordsError, Arg<"id", String>,                        \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, recordsfacade, update, String, RecordsError, Arg<"id", String>, Arg<"body", String>,         \
         Arg<"now_ms", Int64>, Arg<"lamport", Int64>)                                                          \
  METHOD(records, searchfacade, search_all, Sequence<SearchHit>, SearchError, Arg<"query", String>,            \
         Arg<"tz_offset_minutes", Int32>, Arg<"limit", UInt32>)                                                \
  METHOD(records, searchfacade, search_documents, Sequence<SearchHit>, SearchError, Arg<"query", String>,      \
         Arg<"kind", String>, Arg<"tz_offset_minutes", Int32>, Arg<"limit", UInt32>, Arg<"offset", UInt32>)    \
  METHOD(records, searchfacade, search_items, Sequence<SearchHit>, SearchError, Arg<"query", String>,          \
         Arg<"tz_offset_minutes", Int32>, Arg<"limit", UInt32>, Arg<"offset", UInt32>)                         \
  METHOD(records, searchfacade, suggest_tags, Sequence<String>, SearchError, Arg<"prefix", String>,            \
         Arg<"scope", String>, Arg<"limit", UInt32>)                                                           \
  CTOR(records, conflictfacade, open, RecordsError, Arg<"path", String>)                                       \
  CTOR(records, documentsfacade, open, DocumentsRepoError, Arg<"path", String>, Arg<"device_id", String>)      \
  CTOR(records, itemsfacade, open, ItemsRepoError, Arg<"path", String>)                                        \
  CTOR(records, journalsfacade, open, DocumentsRepoError, Arg<"path", String>, Arg<"device_id", String>)       \
  CTOR(records, recordsfacade, open, RecordsError, Arg<"path", String>, Arg<"device_id", String>,              \
       Arg<"table", RecordTable>)                                                                              \
  CTOR(records, searchfacade, open, SearchError, Arg<"path", String>)

OSTREL_ABI_LIBRARY(records, OSTREL_RECORDS_INTERFACE)
