/* libostrel_store: database objects over SQLite files, schema bundles and migrations.
 * Plain C11, written by abi_gen from abi/ostrel_store_abi.h (target abi_c_headers). */
#ifndef OSTREL_STORE_H
#define OSTREL_STORE_H

#include "ostrel_abi.h"

/* Conventions, the same for every core library:
 * - Call status. Every working entry point takes a CoreCallStatus* last; zero it before the
 *   call. Afterwards code 0 is success; 1 is the function's typed error (named after "!" in its
 *   comment), encoded in errorBuf as an enumeration; 2 is an unexpected failure or an argument
 *   the library refused, errorBuf holding the message as UTF-8. On failure the result is 0 or an
 *   empty buffer. Release errorBuf with ostrel_store_buffer_free.
 * - Buffers. Numbers pass as themselves (Bool as int8_t 0 or 1). A String argument is its UTF-8
 *   bytes; every other value travels encoded: big-endian integers, Bool as one byte 0 or 1,
 *   Double as its IEEE-754 bits,
 *   String and Bytes as an Int32 length and the bytes, T? as a byte 0 (absent) or 1 and the
 *   value, [T] as an Int32 count and the items, a record as its fields in order, an enumeration
 *   as an Int32 case index from 1 and that case's fields. Make argument buffers with
 *   ostrel_store_buffer_from_bytes: the call takes each over, never free one. A buffer the library
 *   returns (a result or errorBuf) is yours: release it once, exactly as received, with
 *   ostrel_store_buffer_free. CoreBytes memory stays yours and is only read during the call.
 * - Handles. An object is a uint64_t handle holding one reference. A method takes over the
 *   reference of its self argument: pass a clone (ostrel_store_fn_clone_<class>) and keep your own,
 *   which ostrel_store_fn_free_<class> releases; the object closes with its last reference.
 * - Threads. The library starts no threads; each call runs on the caller's thread. An object
 *   serialises its own methods; different objects may be used from different threads at once.
 * - Interface check. Before the first call, ostrel_store_contract_version() must be
 *   OSTREL_CONTRACT_VERSION and each ostrel_store_checksum_...() the value defined below; a library
 *   built from another interface differs.
 */

/* Values inside buffers (T? optional, [T] sequence, cases numbered from 1):
 *   AppSchema = nuvra | brackwheel | documents | edit
 *   Migration = {version: UInt32, statements: [String]}
 *   RecentDoc = {id: String, title: String, last_opened_ms: Int64, handle: Bytes}
 *   SchemaBundle = {meta_table: String, schema_version: UInt32, migrations: [Migration]}
 *   StoreError = SchemaNewerThanApp(file_version: UInt32, app_version: UInt32) | CorruptSchema(text: String) | InvalidMigrationList(text: String) | InvalidIdentifier(text: String) | Backend(text: String)
 */

#ifdef __cplusplus
extern "C" {
#endif

/* OSTREL_CONTRACT_VERSION of the library. */
uint32_t ostrel_store_contract_version(void);
/* A new buffer holding a copy of the bytes, for one argument. */
CoreBuffer ostrel_store_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status);
/* Releases a buffer the library returned. */
void ostrel_store_buffer_free(CoreBuffer buf, CoreCallStatus* status);

/* ---- EditDb: objects of class editdb ---- */
/* One more reference to the object; returns the same handle. */
uint64_t ostrel_store_fn_clone_editdb(uint64_t handle, CoreCallStatus* status);
/* Releases one reference; the last closes the object. */
void ostrel_store_fn_free_editdb(uint64_t handle, CoreCallStatus* status);
/* The setting's value, absent when it was never set. -> String? ! StoreError */
CoreBuffer ostrel_store_fn_method_editdb_get_setting(uint64_t self, CoreBuffer key, CoreCallStatus* status);
/* The most recently opened documents, latest first, at most limit. -> [RecentDoc] ! StoreError */
CoreBuffer ostrel_store_fn_method_editdb_list_recents(uint64_t self, uint32_t limit, CoreCallStatus* status);
/* Forgets one recent document. -> () ! StoreError */
void ostrel_store_fn_method_editdb_remove_recent(uint64_t self, CoreBuffer id, CoreCallStatus* status);
/* Stores a setting's value. -> () ! StoreError */
void ostrel_store_fn_method_editdb_set_setting(
    uint64_t self,
    CoreBuffer key,
    CoreBuffer value,
    CoreCallStatus* status);
/* Records a document as opened now. -> () ! StoreError */
void ostrel_store_fn_method_editdb_touch_recent(
    uint64_t self,
    CoreBuffer doc /* RecentDoc */,
    CoreCallStatus* status);
/* Opens (or creates) an editor-state database at path, brought up to date. -> editdb ! StoreError */
uint64_t ostrel_store_fn_constructor_editdb_open(CoreBuffer path, CoreCallStatus* status);

/* ---- SqliteDb: objects of class sqlitedb ---- */
/* One more reference to the object; returns the same handle. */
uint64_t ostrel_store_fn_clone_sqlitedb(uint64_t handle, CoreCallStatus* status);
/* Releases one reference; the last closes the object. */
void ostrel_store_fn_free_sqlitedb(uint64_t handle, CoreCallStatus* status);
/* Runs a query with JSON-array parameters; the rows as a JSON array. -> String ! StoreError */
CoreBuffer ostrel_store_fn_method_sqlitedb_all_json(
    uint64_t self,
    CoreBuffer sql,
    CoreBuffer params_json,
    CoreCallStatus* status);
/* Brings the schema of meta_table up to date with the migrations. -> () ! StoreError */
void ostrel_store_fn_method_sqlitedb_run_migrations(
    uint64_t self,
    CoreBuffer migrations /* [Migration] */,
    CoreBuffer meta_table,
    CoreCallStatus* status);
/* The schema version recorded in meta_table (0 when none). -> UInt32 ! StoreError */
uint32_t ostrel_store_fn_method_sqlitedb_schema_version(
    uint64_t self,
    CoreBuffer meta_table,
    CoreCallStatus* status);
/* Opens (or creates) the database file at path. -> sqlitedb ! StoreError */
uint64_t ostrel_store_fn_constructor_sqlitedb_open(CoreBuffer path, CoreCallStatus* status);
/* Opens a private in-memory database. -> sqlitedb ! StoreError */
uint64_t ostrel_store_fn_constructor_sqlitedb_open_in_memory(CoreCallStatus* status);

/* ---- Functions ---- */
/* Whether the file may be written: absent, or sound, no schema newer than its bundle; never writes. -> () ! StoreError */
void ostrel_store_fn_func_check_file(
    CoreBuffer path,
    CoreBuffer schemas /* [SchemaBundle] */,
    CoreCallStatus* status);
/* Opens (or creates) the file, runs the migrations up to date and closes it. -> () ! StoreError */
void ostrel_store_fn_func_open_and_run_migrations(
    CoreBuffer path,
    CoreBuffer migrations /* [Migration] */,
    CoreBuffer meta_table,
    CoreCallStatus* status);
/* The built-in schema bundle of one application schema. -> SchemaBundle */
CoreBuffer ostrel_store_fn_func_schema_bundle(CoreBuffer app /* AppSchema */, CoreCallStatus* status);

/* ---- Interface checksums, in the order of the check ---- */
#define OSTREL_STORE_CHECKSUM_FUNC_CHECK_FILE 33381u
uint16_t ostrel_store_checksum_func_check_file(void);
#define OSTREL_STORE_CHECKSUM_FUNC_OPEN_AND_RUN_MIGRATIONS 17969u
uint16_t ostrel_store_checksum_func_open_and_run_migrations(void);
#define OSTREL_STORE_CHECKSUM_FUNC_SCHEMA_BUNDLE 26727u
uint16_t ostrel_store_checksum_func_schema_bundle(void);
#define OSTREL_STORE_CHECKSUM_METHOD_EDITDB_GET_SETTING 30856u
uint16_t ostrel_store_checksum_method_editdb_get_setting(void);
#define OSTREL_STORE_CHECKSUM_METHOD_EDITDB_LIST_RECENTS 7380u
uint16_t ostrel_store_checksum_method_editdb_list_recents(void);
#define OSTREL_STORE_CHECKSUM_METHOD_EDITDB_REMOVE_RECENT 1063u
uint16_t ostrel_store_checksum_method_editdb_remove_recent(void);
#define OSTREL_STORE_CHECKSUM_METHOD_EDITDB_SET_SETTING 29078u
uint16_t ostrel_store_checksum_method_editdb_set_setting(void);
#define OSTREL_STORE_CHECKSUM_METHOD_EDITDB_TOUCH_RECENT 416u
uint16_t ostrel_store_checksum_method_editdb_touch_recent(void);
#define OSTREL_STORE_CHECKSUM_METHOD_SQLITEDB_ALL_JSON 5818u
uint16_t ostrel_store_checksum_method_sqlitedb_all_json(void);
#define OSTREL_STORE_CHECKSUM_METHOD_SQLITEDB_RUN_MIGRATIONS 60909u
uint16_t ostrel_store_checksum_method_sqlitedb_run_migrations(void);
#define OSTREL_STORE_CHECKSUM_METHOD_SQLITEDB_SCHEMA_VERSION 64626u
uint16_t ostrel_store_checksum_method_sqlitedb_schema_version(void);
#define OSTREL_STORE_CHECKSUM_CONSTRUCTOR_EDITDB_OPEN 38613u
uint16_t ostrel_store_checksum_constructor_editdb_open(void);
#define OSTREL_STORE_CHECKSUM_CONSTRUCTOR_SQLITEDB_OPEN 39138u
uint16_t ostrel_store_checksum_constructor_sqlitedb_open(void);
#define OSTREL_STORE_CHECKSUM_CONSTRUCTOR_SQLITEDB_OPEN_IN_MEMORY 24727u
uint16_t ostrel_store_checksum_constructor_sqlitedb_open_in_memory(void);

#ifdef __cplusplus
}
#endif

#endif
