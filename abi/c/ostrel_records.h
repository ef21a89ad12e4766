/* libostrel_records: the six facades over a workspace database and the pure record functions.
 * Plain C11, written by abi_gen from abi/ostrel_records_abi.h (target abi_c_headers). */
#ifndef OSTREL_RECORDS_H
#define OSTREL_RECORDS_H

#include "ostrel_abi.h"

/* Conventions, the same for every core library:
 * - Call status. Every working entry point takes a CoreCallStatus* last; zero it before the
 *   call. Afterwards code 0 is success; 1 is the function's typed error (named after "!" in its
 *   comment), encoded in errorBuf as an enumeration; 2 is an unexpected failure or an argument
 *   the library refused, errorBuf holding the message as UTF-8. On failure the result is 0 or an
 *   empty buffer. Release errorBuf with ostrel_records_buffer_free.
 * - Buffers. Numbers pass as themselves (Bool as int8_t 0 or 1). A String argument is its UTF-8
 *   bytes; every other value travels encoded: big-endian integers, Bool as one byte 0 or 1,
 *   Double as its IEEE-754 bits,
 *   String and Bytes as an Int32 length and the bytes, T? as a byte 0 (absent) or 1 and the
 *   value, [T] as an Int32 count and the items, a record as its fields in order, an enumeration
 *   as an Int32 case index from 1 and that case's fields. Make argument buffers with
 *   ostrel_records_buffer_from_bytes: the call takes each over, never free one. A buffer the library
 *   returns (a result or errorBuf) is yours: release it once, exactly as received, with
 *   ostrel_records_buffer_free. CoreBytes memory stays yours and is only read during the call.
 * - Handles. An object is a uint64_t handle holding one reference. A method takes over the
 *   reference of its self argument: pass a clone (ostrel_records_fn_clone_<class>) and keep your own,
 *   which ostrel_records_fn_free_<class> releases; the object closes with its last reference.
 * - Threads. The library starts no threads; each call runs on the caller's thread. An object
 *   serialises its own methods; different objects may be used from different threads at once.
 * - Interface check. Before the first call, ostrel_records_contract_version() must be
 *   OSTREL_CONTRACT_VERSION and each ostrel_records_checksum_...() the value defined below; a library
 *   built from another interface differs.
 */

/* Values inside buffers (T? optional, [T] sequence, cases numbered from 1):
 *   CaptureResult = {body: String, due_at_ms: Int64?, defer_at_ms: Int64?, time_estimate_minutes: UInt32?, energy: String?}
 *   DbDoc = {id: String, rev: String?, created_at: String}
 *   DocumentsRepoError = InvalidJson(message: String) | Store(message: String)
 *   DueLabelKind = today | tomorrow | yesterday | weekday | overdue(days: UInt32) | monthDay
 *   EntryOffset = {id: String, offset_minutes: Int64}
 *   ItemError = InvalidJson(message: String) | IllegalTransition(from: String, to: String) | WaitingReasonRequired
 *   ItemOrderWrite = {id: String, sort_key: String}
 *   ItemsRepoError = InvalidJson(message: String) | Store(message: String)
 *   OrderableItem = {id: String, sort_key: String?}
 *   ReconcileApplied = {ingested: UInt32, created: UInt32, deleted: UInt32, conflicts: UInt32, ff_disk: UInt32, in_sync: UInt32, skipped: UInt32, lamports_consumed: UInt32, kept_created_at: [String]}
 *   ReconcileItem = inSync(id: String) | ffDisk(id: String) | ffDb(id: String, body: String, created_at: String, parent_rev: String?, observed_rev: String) | create(id: String?, body: String, created_at: String?) | conflict(id: String, db_rev: String?, declared_rev: String?, observed_rev: String, body: String, created_at: String, declared_base: String?) | delete(id: String) | unparseable(id: String?)
 *   RecordTable = {table: String, tags_table: String, tags_fk_col: String, max_body_chars: UInt32, kind: String?, fts_table: String?, revisions_table: String?, offset_col: String?}
 *   RecordsError = BodyEmpty | TooLarge(size: UInt32, limit: UInt32) | NotFound(id: String) | InvalidIdentifier(name: String) | Store(message: String) | InvalidJson(message: String) | JournalDeleted(id: String)
 *   RevisionBase = {id: String, rev: String, base: String}
 *   SearchError = InvalidScope(text: String) | RowDecode(text: String) | InvalidConfig(text: String) | Backend(text: String)
 *   SearchHit = {id: String, title: String?, snippet: String, created_at_ms: Int64, updated_at_ms: Int64, score: Double, kind: String}
 *   TreeInput = {id: String, parent_id: String?, position: Int64, title: String}
 *   TreeNodeOut = {id: String, title: String, children: [TreeNodeOut]}
 */

#ifdef __cplusplus
extern "C" {
#endif

/* OSTREL_CONTRACT_VERSION of the library. */
uint32_t ostrel_records_contract_version(void);
/* A new buffer holding a copy of the bytes, for one argument. */
CoreBuffer ostrel_records_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status);
/* Releases a buffer the library returned. */
void ostrel_records_buffer_free(CoreBuffer buf, CoreCallStatus* status);

/* ---- ConflictFacade: objects of class conflictfacade ---- */
/* One more reference to the object; returns the same handle. */
uint64_t ostrel_records_fn_clone_conflictfacade(uint64_t handle, CoreCallStatus* status);
/* Releases one reference; the last closes the object. */
void ostrel_records_fn_free_conflictfacade(uint64_t handle, CoreCallStatus* status);
/* The document's conflict as JSON, open or resolved; absent when none. -> String? ! RecordsError */
CoreBuffer ostrel_records_fn_method_conflictfacade_get(
    uint64_t self,
    CoreBuffer document_id,
    CoreCallStatus* status);
/* The open conflicts as a JSON array, latest detected first. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_method_conflictfacade_list_open(uint64_t self, CoreCallStatus* status);
/* The document's revisions as a JSON array, latest first. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_method_conflictfacade_list_revisions(
    uint64_t self,
    CoreBuffer document_id,
    CoreCallStatus* status);
/* Marks the document's open conflict resolved at resolved_at_ms. -> () ! RecordsError */
void ostrel_records_fn_method_conflictfacade_mark_resolved(
    uint64_t self,
    CoreBuffer document_id,
    int64_t resolved_at_ms,
    CoreCallStatus* status);
/* Stores an outside version and opens a conflict for it, both or neither. -> () ! RecordsError */
void ostrel_records_fn_method_conflictfacade_record(
    uint64_t self,
    CoreBuffer document_id,
    CoreBuffer base_rev /* String? */,
    CoreBuffer theirs_rev,
    CoreBuffer theirs_body,
    int64_t created_at_ms,
    int64_t detected_at_ms,
    CoreCallStatus* status);
/* The body stored under a revision id, absent when none. -> String? ! RecordsError */
CoreBuffer ostrel_records_fn_method_conflictfacade_revision_body(
    uint64_t self,
    CoreBuffer rev,
    CoreCallStatus* status);
/* Opens the conflicts and revisions of the workspace database at path. -> conflictfacade ! RecordsError */
uint64_t ostrel_records_fn_constructor_conflictfacade_open(CoreBuffer path, CoreCallStatus* status);

/* ---- DocumentsFacade: objects of class documentsfacade ---- */
/* One more reference to the object; returns the same handle. */
uint64_t ostrel_records_fn_clone_documentsfacade(uint64_t handle, CoreCallStatus* status);
/* Releases one reference; the last closes the object. */
void ostrel_records_fn_free_documentsfacade(uint64_t handle, CoreCallStatus* status);
/* The live children of parent_id (absent: top level) as JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_children(
    uint64_t self,
    CoreBuffer parent_id /* String? */,
    CoreCallStatus* status);
/* Creates a document of kind; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_create(
    uint64_t self,
    CoreBuffer parent_id /* String? */,
    CoreBuffer kind,
    CoreBuffer body,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Creates a page; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_create_page(
    uint64_t self,
    CoreBuffer parent_id /* String? */,
    CoreBuffer body,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* The document as JSON, absent when no row has the id. -> String? ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_get(uint64_t self, CoreBuffer id, CoreCallStatus* status);
/* The documents a query (JSON: kind, parent, tag, includeDeleted) selects, as a JSON array. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_list(
    uint64_t self,
    CoreBuffer query_json,
    CoreCallStatus* status);
/* The highest Lamport value stored. -> Int64 ! DocumentsRepoError */
int64_t ostrel_records_fn_method_documentsfacade_max_lamport(uint64_t self, CoreCallStatus* status);
/* Moves a node under new_parent at position; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_move_node(
    uint64_t self,
    CoreBuffer id,
    CoreBuffer new_parent /* String? */,
    CoreBuffer position /* String? */,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* The latest edited documents, at most limit, as JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_recent_edits(
    uint64_t self,
    int64_t limit,
    CoreCallStatus* status);
/* Renames a document; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_rename(
    uint64_t self,
    CoreBuffer id,
    CoreBuffer title,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Orders a node between after and before; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_reorder(
    uint64_t self,
    CoreBuffer id,
    CoreBuffer after /* String? */,
    CoreBuffer before /* String? */,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Moves a node under new_parent, last; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_reparent(
    uint64_t self,
    CoreBuffer id,
    CoreBuffer new_parent /* String? */,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Undeletes a document; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_restore(
    uint64_t self,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Marks a document deleted. -> () ! DocumentsRepoError */
void ostrel_records_fn_method_documentsfacade_soft_delete(
    uint64_t self,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* The document forest, or one node's subtree, as JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_tree(
    uint64_t self,
    CoreBuffer parent_id /* String? */,
    CoreCallStatus* status);
/* Replaces a document's body; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_documentsfacade_update(
    uint64_t self,
    CoreBuffer id,
    CoreBuffer body,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Opens the documents of the database at path, schema brought up to date. -> documentsfacade ! DocumentsRepoError */
uint64_t ostrel_records_fn_constructor_documentsfacade_open(
    CoreBuffer path,
    CoreBuffer device_id,
    CoreCallStatus* status);

/* ---- ItemsFacade: objects of class itemsfacade ---- */
/* One more reference to the object; returns the same handle. */
uint64_t ostrel_records_fn_clone_itemsfacade(uint64_t handle, CoreCallStatus* status);
/* Releases one reference; the last closes the object. */
void ostrel_records_fn_free_itemsfacade(uint64_t handle, CoreCallStatus* status);
/* How many items a query (JSON) selects. -> UInt64 ! ItemsRepoError */
uint64_t ostrel_records_fn_method_itemsfacade_count(
    uint64_t self,
    CoreBuffer query_json,
    CoreCallStatus* status);
/* Tag counts over live items as JSON, most used first. -> String ! ItemsRepoError */
CoreBuffer ostrel_records_fn_method_itemsfacade_count_tags(uint64_t self, CoreCallStatus* status);
/* The item as JSON, absent when no row has the id. -> String? ! ItemsRepoError */
CoreBuffer ostrel_records_fn_method_itemsfacade_get(uint64_t self, CoreBuffer id, CoreCallStatus* status);
/* The items a query (JSON) selects, as a JSON array. -> String ! ItemsRepoError */
CoreBuffer ostrel_records_fn_method_itemsfacade_list(
    uint64_t self,
    CoreBuffer query_json,
    CoreCallStatus* status);
/* The highest Lamport value stored. -> Int64 ! ItemsRepoError */
int64_t ostrel_records_fn_method_itemsfacade_max_lamport(uint64_t self, CoreCallStatus* status);
/* Stores the item moved to inbox; its JSON. -> String ! ItemsRepoError */
CoreBuffer ostrel_records_fn_method_itemsfacade_restore(
    uint64_t self,
    CoreBuffer item_json,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Stores the item moved to trash; its JSON. -> String ! ItemsRepoError */
CoreBuffer ostrel_records_fn_method_itemsfacade_soft_delete(
    uint64_t self,
    CoreBuffer item_json,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Stores the item (JSON) as sent. -> () ! ItemsRepoError */
void ostrel_records_fn_method_itemsfacade_upsert(uint64_t self, CoreBuffer item_json, CoreCallStatus* status);
/* Opens the task items of the database at path, schema brought up to date. -> itemsfacade ! ItemsRepoError */
uint64_t ostrel_records_fn_constructor_itemsfacade_open(CoreBuffer path, CoreCallStatus* status);

/* ---- JournalsFacade: objects of class journalsfacade ---- */
/* One more reference to the object; returns the same handle. */
uint64_t ostrel_records_fn_clone_journalsfacade(uint64_t handle, CoreCallStatus* status);
/* Releases one reference; the last closes the object. */
void ostrel_records_fn_free_journalsfacade(uint64_t handle, CoreCallStatus* status);
/* The journal's live entries (for "root-journal": those of no journal). -> UInt64 ! DocumentsRepoError */
uint64_t ostrel_records_fn_method_journalsfacade_count_entries(
    uint64_t self,
    CoreBuffer id,
    CoreCallStatus* status);
/* Creates a journal; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_journalsfacade_create(
    uint64_t self,
    CoreBuffer name,
    CoreBuffer mount_parent_id /* String? */,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Creates or undeletes "root-journal". -> () ! DocumentsRepoError */
void ostrel_records_fn_method_journalsfacade_ensure_default(uint64_t self, CoreCallStatus* status);
/* The journal as JSON, absent when none has the id. -> String? ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_journalsfacade_get(uint64_t self, CoreBuffer id, CoreCallStatus* status);
/* The live journals as a JSON array, oldest first. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_journalsfacade_list(uint64_t self, CoreCallStatus* status);
/* Renames a journal; its JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_journalsfacade_rename(
    uint64_t self,
    CoreBuffer id,
    CoreBuffer name,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* The tree nodes the journals reserve, as JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_journalsfacade_reserved_mounts(uint64_t self, CoreCallStatus* status);
/* The journal owning a reserved node, as JSON, absent when none. -> String? ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_method_journalsfacade_reserved_node_owner(
    uint64_t self,
    CoreBuffer id,
    CoreCallStatus* status);
/* Deletes a journal, moving its entries to the default; their number. -> UInt64 ! DocumentsRepoError */
uint64_t ostrel_records_fn_method_journalsfacade_soft_delete(
    uint64_t self,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Opens the journals of the database at path, schema brought up to date. -> journalsfacade ! DocumentsRepoError */
uint64_t ostrel_records_fn_constructor_journalsfacade_open(
    CoreBuffer path,
    CoreBuffer device_id,
    CoreCallStatus* status);

/* ---- RecordsFacade: objects of class recordsfacade ---- */
/* One more reference to the object; returns the same handle. */
uint64_t ostrel_records_fn_clone_recordsfacade(uint64_t handle, CoreCallStatus* status);
/* Releases one reference; the last closes the object. */
void ostrel_records_fn_free_recordsfacade(uint64_t handle, CoreCallStatus* status);
/* Applies a reconcile plan in one savepoint; what it did, counted. -> ReconcileApplied ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_apply_reconcile(
    uint64_t self,
    CoreBuffer plan /* [ReconcileItem] */,
    int64_t now_ms,
    int64_t lamport,
    CoreBuffer journal_id /* String? */,
    CoreCallStatus* status);
/* Opens a transaction the facade's writes join until end_bulk, holding this process's turn at the file; its commit does not wait for the disk. -> () ! RecordsError */
void ostrel_records_fn_method_recordsfacade_begin_bulk(uint64_t self, CoreCallStatus* status);
/* Whether another writer of this process waits for the turn an open begin_bulk holds. -> Bool ! RecordsError */
int8_t ostrel_records_fn_method_recordsfacade_bulk_waited_on(uint64_t self, CoreCallStatus* status);
/* Copies the write-ahead log back into the database file as far as no reader holds it; waits for no one. -> () ! RecordsError */
void ostrel_records_fn_method_recordsfacade_checkpoint(uint64_t self, CoreCallStatus* status);
/* How many live entries were created in [start_ms, end_ms) of a journal (absent: all). -> UInt64 ! RecordsError */
uint64_t ostrel_records_fn_method_recordsfacade_count_day_docs(
    uint64_t self,
    int64_t start_ms,
    int64_t end_ms,
    CoreBuffer journal_id /* String? */,
    CoreCallStatus* status);
/* Creates an entry of no journal; its record JSON. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_create(
    uint64_t self,
    CoreBuffer body,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Creates an entry in a journal (absent: none), written at a zone offset in minutes (absent: not known); its record JSON. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_create_in_journal(
    uint64_t self,
    CoreBuffer body,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreBuffer journal_id /* String? */,
    CoreBuffer offset_minutes /* Int64? */,
    CoreCallStatus* status);
/* As create_in_journal, for an entry whose day file already holds it on disk: the commit does not wait for the disk. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_create_in_journal_held(
    uint64_t self,
    CoreBuffer body,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreBuffer journal_id /* String? */,
    CoreBuffer offset_minutes /* Int64? */,
    CoreCallStatus* status);
/* Commits what begin_bulk opened and gives the turn back; when the commit fails, none of it stays. -> () ! RecordsError */
void ostrel_records_fn_method_recordsfacade_end_bulk(uint64_t self, CoreCallStatus* status);
/* The entry's record JSON, deleted ones included; absent when none. -> String? ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_get(uint64_t self, CoreBuffer id, CoreCallStatus* status);
/* Keeps each entry's zone offset where its row keeps none yet; how many rows took one. -> UInt64 ! RecordsError */
uint64_t ostrel_records_fn_method_recordsfacade_keep_offsets(
    uint64_t self,
    CoreBuffer offsets /* [EntryOffset] */,
    CoreCallStatus* status);
/* The entries a query (JSON: includeDeleted, tag, journalId) selects, newest first, as JSON. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_list(
    uint64_t self,
    CoreBuffer query_json,
    CoreCallStatus* status);
/* Of the live entries created in [start_ms, end_ms) of a journal (absent: all), those whose text replaced another revision, with it. -> [RevisionBase] ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_list_bases(
    uint64_t self,
    int64_t start_ms,
    int64_t end_ms,
    CoreBuffer journal_id /* String? */,
    CoreCallStatus* status);
/* The live entries created in [start_ms, end_ms) of a journal (absent: all). -> [DbDoc] ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_list_day_docs(
    uint64_t self,
    int64_t start_ms,
    int64_t end_ms,
    CoreBuffer journal_id /* String? */,
    CoreCallStatus* status);
/* Resolves the entry's conflict, its live text first kept in a revision if none has it; body replaces it. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_resolve_conflict(
    uint64_t self,
    CoreBuffer id,
    CoreBuffer body /* String? */,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Clears an entry's deletion time. -> () ! RecordsError */
void ostrel_records_fn_method_recordsfacade_restore(
    uint64_t self,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Sets an entry's deletion time to now_ms. -> () ! RecordsError */
void ostrel_records_fn_method_recordsfacade_soft_delete(
    uint64_t self,
    CoreBuffer id,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Replaces an entry's body; its record JSON. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_method_recordsfacade_update(
    uint64_t self,
    CoreBuffer id,
    CoreBuffer body,
    int64_t now_ms,
    int64_t lamport,
    CoreCallStatus* status);
/* Opens the entries of one table set in the database at path. -> recordsfacade ! RecordsError */
uint64_t ostrel_records_fn_constructor_recordsfacade_open(
    CoreBuffer path,
    CoreBuffer device_id,
    CoreBuffer table /* RecordTable */,
    CoreCallStatus* status);

/* ---- SearchFacade: objects of class searchfacade ---- */
/* One more reference to the object; returns the same handle. */
uint64_t ostrel_records_fn_clone_searchfacade(uint64_t handle, CoreCallStatus* status);
/* Releases one reference; the last closes the object. */
void ostrel_records_fn_free_searchfacade(uint64_t handle, CoreCallStatus* status);
/* Entries, pages and items matching the query, best first. -> [SearchHit] ! SearchError */
CoreBuffer ostrel_records_fn_method_searchfacade_search_all(
    uint64_t self,
    CoreBuffer query,
    int32_t tz_offset_minutes,
    uint32_t limit,
    CoreCallStatus* status);
/* Documents of kind matching the query, best first. -> [SearchHit] ! SearchError */
CoreBuffer ostrel_records_fn_method_searchfacade_search_documents(
    uint64_t self,
    CoreBuffer query,
    CoreBuffer kind,
    int32_t tz_offset_minutes,
    uint32_t limit,
    uint32_t offset,
    CoreCallStatus* status);
/* Items matching the query, best first. -> [SearchHit] ! SearchError */
CoreBuffer ostrel_records_fn_method_searchfacade_search_items(
    uint64_t self,
    CoreBuffer query,
    int32_t tz_offset_minutes,
    uint32_t limit,
    uint32_t offset,
    CoreCallStatus* status);
/* Tags starting with prefix in scope, most used first. -> [String] ! SearchError */
CoreBuffer ostrel_records_fn_method_searchfacade_suggest_tags(
    uint64_t self,
    CoreBuffer prefix,
    CoreBuffer scope,
    uint32_t limit,
    CoreCallStatus* status);
/* Opens search over the workspace database at path; it never writes. -> searchfacade ! SearchError */
uint64_t ostrel_records_fn_constructor_searchfacade_open(CoreBuffer path, CoreCallStatus* status);

/* ---- Functions ---- */
/* The page tree of flat nodes: roots with their children, in order. -> [TreeNodeOut] */
CoreBuffer ostrel_records_fn_func_assemble_tree(CoreBuffer nodes /* [TreeInput] */, CoreCallStatus* status);
/* One heat-map level 0 to 4 per daily count. -> Bytes */
CoreBuffer ostrel_records_fn_func_bucketize(CoreBuffer counts /* [UInt32] */, CoreCallStatus* status);
/* Whether an item may move between the two states (wire names); false for unknown names. -> Bool */
int8_t ostrel_records_fn_func_can_transition(CoreBuffer from, CoreBuffer to, CoreCallStatus* status);
/* The freeze window bounded to one hour ..= seven days; 0 stays 0. -> Int64 */
int64_t ostrel_records_fn_func_clamp_window_ms(int64_t requested, CoreCallStatus* status);
/* How a due time reads relative to now_ms, in UTC days. -> DueLabelKind */
CoreBuffer ostrel_records_fn_func_due_label_kind(int64_t ms, int64_t now_ms, CoreCallStatus* status);
/* Whether the item (JSON) can be worked on at now_ms. -> Bool ! ItemError */
int8_t ostrel_records_fn_func_is_actionable(CoreBuffer item_json, int64_t now_ms, CoreCallStatus* status);
/* Whether the item (JSON) was decided on now_ms's UTC day. -> Bool ! ItemError */
int8_t ostrel_records_fn_func_is_decided_today(CoreBuffer item_json, int64_t now_ms, CoreCallStatus* status);
/* Whether an entry created at created_at_ms is frozen at now_ms (window_ms below 1: never). -> Bool */
int8_t ostrel_records_fn_func_is_frozen(
    int64_t created_at_ms,
    int64_t now_ms,
    int64_t window_ms,
    CoreCallStatus* status);
/* Whether the item (JSON) is neither done nor trashed. -> Bool ! ItemError */
int8_t ostrel_records_fn_func_is_live(CoreBuffer item_json, CoreCallStatus* status);
/* Whether the item (JSON) is in the next state. -> Bool ! ItemError */
int8_t ostrel_records_fn_func_is_next(CoreBuffer item_json, CoreCallStatus* status);
/* Whether the item (JSON) belongs on today's list at now_ms. -> Bool ! ItemError */
int8_t ostrel_records_fn_func_is_on_today(CoreBuffer item_json, int64_t now_ms, CoreCallStatus* status);
/* Whether the item (JSON) is past its due day at now_ms. -> Bool ! ItemError */
int8_t ostrel_records_fn_func_is_overdue(CoreBuffer item_json, int64_t now_ms, CoreCallStatus* status);
/* Whether the item (JSON) is deferred past now_ms. -> Bool ! ItemError */
int8_t ostrel_records_fn_func_is_scheduled(CoreBuffer item_json, int64_t now_ms, CoreCallStatus* status);
/* The position after the last child of parent (absent: the roots). -> Int64 */
int64_t ostrel_records_fn_func_next_position(
    CoreBuffer nodes /* [TreeInput] */,
    CoreBuffer parent /* String? */,
    CoreCallStatus* status);
/* A quick-capture line taken apart into body, times, estimate and energy. -> CaptureResult */
CoreBuffer ostrel_records_fn_func_parse_capture(CoreBuffer raw, int64_t now_ms, CoreCallStatus* status);
/* Task-list markdown as its document JSON. -> String */
CoreBuffer ostrel_records_fn_func_parse_tasks_md(CoreBuffer text, CoreCallStatus* status);
/* The sort keys to store when moved_id moves to gap (0: first). -> [ItemOrderWrite] */
CoreBuffer ostrel_records_fn_func_plan_item_reorder(
    CoreBuffer rows /* [OrderableItem] */,
    CoreBuffer moved_id,
    uint32_t gap,
    CoreCallStatus* status);
/* The tree nodes the journals (JSON) reserve, as JSON. -> String ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_func_reserved_mounts_json(CoreBuffer journals_json, CoreCallStatus* status);
/* The journal owning a reserved node, as JSON, absent when none. -> String? ! DocumentsRepoError */
CoreBuffer ostrel_records_fn_func_reserved_node_owner_json(
    CoreBuffer id,
    CoreBuffer journals_json,
    CoreCallStatus* status);
/* A task-list document JSON as markdown. -> String ! RecordsError */
CoreBuffer ostrel_records_fn_func_serialize_tasks_md(CoreBuffer doc_json, CoreCallStatus* status);
/* The UTC midnight at or before ms. -> Int64 */
int64_t ostrel_records_fn_func_start_of_utc_day(int64_t ms, CoreCallStatus* status);
/* The item (JSON) moved to state to, as JSON; waiting needs a reason that is not blank. -> String ! ItemError */
CoreBuffer ostrel_records_fn_func_transition_item(
    CoreBuffer item_json,
    CoreBuffer to,
    int64_t now_ms,
    CoreBuffer waiting_reason /* String? */,
    CoreCallStatus* status);
/* The titles from the top-most ancestor down to the node. -> [String] */
CoreBuffer ostrel_records_fn_func_tree_path(
    CoreBuffer nodes /* [TreeInput] */,
    CoreBuffer id,
    CoreCallStatus* status);
/* Whole UTC days from now_ms's day to ms's day. -> Int64 */
int64_t ostrel_records_fn_func_utc_day_diff(int64_t ms, int64_t now_ms, CoreCallStatus* status);
/* Whether moving move_id under new_parent would make a cycle. -> Bool */
int8_t ostrel_records_fn_func_would_cycle(
    CoreBuffer nodes /* [TreeInput] */,
    CoreBuffer move_id,
    CoreBuffer new_parent /* String? */,
    CoreCallStatus* status);

/* ---- Interface checksums, in the order of the check ---- */
#define OSTREL_RECORDS_CHECKSUM_FUNC_ASSEMBLE_TREE 63891u
uint16_t ostrel_records_checksum_func_assemble_tree(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_BUCKETIZE 60876u
uint16_t ostrel_records_checksum_func_bucketize(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_CAN_TRANSITION 64667u
uint16_t ostrel_records_checksum_func_can_transition(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_CLAMP_WINDOW_MS 52936u
uint16_t ostrel_records_checksum_func_clamp_window_ms(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_DUE_LABEL_KIND 34475u
uint16_t ostrel_records_checksum_func_due_label_kind(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_IS_ACTIONABLE 54915u
uint16_t ostrel_records_checksum_func_is_actionable(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_IS_DECIDED_TODAY 37974u
uint16_t ostrel_records_checksum_func_is_decided_today(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_IS_FROZEN 40857u
uint16_t ostrel_records_checksum_func_is_frozen(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_IS_LIVE 19049u
uint16_t ostrel_records_checksum_func_is_live(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_IS_NEXT 4542u
uint16_t ostrel_records_checksum_func_is_next(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_IS_ON_TODAY 52870u
uint16_t ostrel_records_checksum_func_is_on_today(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_IS_OVERDUE 40282u
uint16_t ostrel_records_checksum_func_is_overdue(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_IS_SCHEDULED 35263u
uint16_t ostrel_records_checksum_func_is_scheduled(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_NEXT_POSITION 12747u
uint16_t ostrel_records_checksum_func_next_position(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_PARSE_CAPTURE 4722u
uint16_t ostrel_records_checksum_func_parse_capture(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_PARSE_TASKS_MD 54502u
uint16_t ostrel_records_checksum_func_parse_tasks_md(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_PLAN_ITEM_REORDER 20321u
uint16_t ostrel_records_checksum_func_plan_item_reorder(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_RESERVED_MOUNTS_JSON 11211u
uint16_t ostrel_records_checksum_func_reserved_mounts_json(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_RESERVED_NODE_OWNER_JSON 19013u
uint16_t ostrel_records_checksum_func_reserved_node_owner_json(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_SERIALIZE_TASKS_MD 32344u
uint16_t ostrel_records_checksum_func_serialize_tasks_md(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_START_OF_UTC_DAY 54826u
uint16_t ostrel_records_checksum_func_start_of_utc_day(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_TRANSITION_ITEM 33403u
uint16_t ostrel_records_checksum_func_transition_item(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_TREE_PATH 4863u
uint16_t ostrel_records_checksum_func_tree_path(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_UTC_DAY_DIFF 16952u
uint16_t ostrel_records_checksum_func_utc_day_diff(void);
#define OSTREL_RECORDS_CHECKSUM_FUNC_WOULD_CYCLE 45505u
uint16_t ostrel_records_checksum_func_would_cycle(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_CONFLICTFACADE_GET 61401u
uint16_t ostrel_records_checksum_method_conflictfacade_get(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_CONFLICTFACADE_LIST_OPEN 60994u
uint16_t ostrel_records_checksum_method_conflictfacade_list_open(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_CONFLICTFACADE_LIST_REVISIONS 53795u
uint16_t ostrel_records_checksum_method_conflictfacade_list_revisions(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_CONFLICTFACADE_MARK_RESOLVED 52316u
uint16_t ostrel_records_checksum_method_conflictfacade_mark_resolved(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_CONFLICTFACADE_RECORD 60733u
uint16_t ostrel_records_checksum_method_conflictfacade_record(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_CONFLICTFACADE_REVISION_BODY 60140u
uint16_t ostrel_records_checksum_method_conflictfacade_revision_body(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_CHILDREN 22093u
uint16_t ostrel_records_checksum_method_documentsfacade_children(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_CREATE 11065u
uint16_t ostrel_records_checksum_method_documentsfacade_create(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_CREATE_PAGE 18142u
uint16_t ostrel_records_checksum_method_documentsfacade_create_page(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_GET 16985u
uint16_t ostrel_records_checksum_method_documentsfacade_get(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_LIST 14052u
uint16_t ostrel_records_checksum_method_documentsfacade_list(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_MAX_LAMPORT 43581u
uint16_t ostrel_records_checksum_method_documentsfacade_max_lamport(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_MOVE_NODE 20010u
uint16_t ostrel_records_checksum_method_documentsfacade_move_node(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_RECENT_EDITS 1292u
uint16_t ostrel_records_checksum_method_documentsfacade_recent_edits(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_RENAME 19956u
uint16_t ostrel_records_checksum_method_documentsfacade_rename(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_REORDER 31813u
uint16_t ostrel_records_checksum_method_documentsfacade_reorder(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_REPARENT 14750u
uint16_t ostrel_records_checksum_method_documentsfacade_reparent(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_RESTORE 31931u
uint16_t ostrel_records_checksum_method_documentsfacade_restore(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_SOFT_DELETE 57185u
uint16_t ostrel_records_checksum_method_documentsfacade_soft_delete(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_TREE 21675u
uint16_t ostrel_records_checksum_method_documentsfacade_tree(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_DOCUMENTSFACADE_UPDATE 39246u
uint16_t ostrel_records_checksum_method_documentsfacade_update(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_ITEMSFACADE_COUNT 16193u
uint16_t ostrel_records_checksum_method_itemsfacade_count(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_ITEMSFACADE_COUNT_TAGS 44965u
uint16_t ostrel_records_checksum_method_itemsfacade_count_tags(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_ITEMSFACADE_GET 19156u
uint16_t ostrel_records_checksum_method_itemsfacade_get(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_ITEMSFACADE_LIST 23302u
uint16_t ostrel_records_checksum_method_itemsfacade_list(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_ITEMSFACADE_MAX_LAMPORT 11204u
uint16_t ostrel_records_checksum_method_itemsfacade_max_lamport(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_ITEMSFACADE_RESTORE 60296u
uint16_t ostrel_records_checksum_method_itemsfacade_restore(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_ITEMSFACADE_SOFT_DELETE 60738u
uint16_t ostrel_records_checksum_method_itemsfacade_soft_delete(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_ITEMSFACADE_UPSERT 41203u
uint16_t ostrel_records_checksum_method_itemsfacade_upsert(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_COUNT_ENTRIES 33322u
uint16_t ostrel_records_checksum_method_journalsfacade_count_entries(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_CREATE 63307u
uint16_t ostrel_records_checksum_method_journalsfacade_create(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_ENSURE_DEFAULT 51440u
uint16_t ostrel_records_checksum_method_journalsfacade_ensure_default(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_GET 49762u
uint16_t ostrel_records_checksum_method_journalsfacade_get(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_LIST 59853u
uint16_t ostrel_records_checksum_method_journalsfacade_list(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_RENAME 18856u
uint16_t ostrel_records_checksum_method_journalsfacade_rename(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_RESERVED_MOUNTS 35662u
uint16_t ostrel_records_checksum_method_journalsfacade_reserved_mounts(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_RESERVED_NODE_OWNER 54182u
uint16_t ostrel_records_checksum_method_journalsfacade_reserved_node_owner(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_JOURNALSFACADE_SOFT_DELETE 24173u
uint16_t ostrel_records_checksum_method_journalsfacade_soft_delete(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_APPLY_RECONCILE 49794u
uint16_t ostrel_records_checksum_method_recordsfacade_apply_reconcile(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_BEGIN_BULK 290u
uint16_t ostrel_records_checksum_method_recordsfacade_begin_bulk(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_BULK_WAITED_ON 2632u
uint16_t ostrel_records_checksum_method_recordsfacade_bulk_waited_on(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_CHECKPOINT 14258u
uint16_t ostrel_records_checksum_method_recordsfacade_checkpoint(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_COUNT_DAY_DOCS 29513u
uint16_t ostrel_records_checksum_method_recordsfacade_count_day_docs(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_CREATE 59723u
uint16_t ostrel_records_checksum_method_recordsfacade_create(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_CREATE_IN_JOURNAL 58278u
uint16_t ostrel_records_checksum_method_recordsfacade_create_in_journal(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_CREATE_IN_JOURNAL_HELD 45634u
uint16_t ostrel_records_checksum_method_recordsfacade_create_in_journal_held(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_END_BULK 27643u
uint16_t ostrel_records_checksum_method_recordsfacade_end_bulk(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_GET 47017u
uint16_t ostrel_records_checksum_method_recordsfacade_get(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_KEEP_OFFSETS 22926u
uint16_t ostrel_records_checksum_method_recordsfacade_keep_offsets(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_LIST 45723u
uint16_t ostrel_records_checksum_method_recordsfacade_list(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_LIST_BASES 3533u
uint16_t ostrel_records_checksum_method_recordsfacade_list_bases(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_LIST_DAY_DOCS 31279u
uint16_t ostrel_records_checksum_method_recordsfacade_list_day_docs(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_RESOLVE_CONFLICT 21010u
uint16_t ostrel_records_checksum_method_recordsfacade_resolve_conflict(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_RESTORE 10737u
uint16_t ostrel_records_checksum_method_recordsfacade_restore(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_SOFT_DELETE 26614u
uint16_t ostrel_records_checksum_method_recordsfacade_soft_delete(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_RECORDSFACADE_UPDATE 34887u
uint16_t ostrel_records_checksum_method_recordsfacade_update(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_SEARCHFACADE_SEARCH_ALL 17902u
uint16_t ostrel_records_checksum_method_searchfacade_search_all(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_SEARCHFACADE_SEARCH_DOCUMENTS 29536u
uint16_t ostrel_records_checksum_method_searchfacade_search_documents(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_SEARCHFACADE_SEARCH_ITEMS 21419u
uint16_t ostrel_records_checksum_method_searchfacade_search_items(void);
#define OSTREL_RECORDS_CHECKSUM_METHOD_SEARCHFACADE_SUGGEST_TAGS 9570u
uint16_t ostrel_records_checksum_method_searchfacade_suggest_tags(void);
#define OSTREL_RECORDS_CHECKSUM_CONSTRUCTOR_CONFLICTFACADE_OPEN 64044u
uint16_t ostrel_records_checksum_constructor_conflictfacade_open(void);
#define OSTREL_RECORDS_CHECKSUM_CONSTRUCTOR_DOCUMENTSFACADE_OPEN 17414u
uint16_t ostrel_records_checksum_constructor_documentsfacade_open(void);
#define OSTREL_RECORDS_CHECKSUM_CONSTRUCTOR_ITEMSFACADE_OPEN 4249u
uint16_t ostrel_records_checksum_constructor_itemsfacade_open(void);
#define OSTREL_RECORDS_CHECKSUM_CONSTRUCTOR_JOURNALSFACADE_OPEN 16906u
uint16_t ostrel_records_checksum_constructor_journalsfacade_open(void);
#define OSTREL_RECORDS_CHECKSUM_CONSTRUCTOR_RECORDSFACADE_OPEN 7867u
uint16_t ostrel_records_checksum_constructor_recordsfacade_open(void);
#define OSTREL_RECORDS_CHECKSUM_CONSTRUCTOR_SEARCHFACADE_OPEN 9238u
uint16_t ostrel_records_checksum_constructor_searchfacade_open(void);

#ifdef __cplusplus
}
#endif

#endif
