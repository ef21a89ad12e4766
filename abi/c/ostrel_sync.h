/* libostrel_sync: the replica merge of syncable records, JSON text in and out.
 * Plain C11, written by abi_gen from abi/ostrel_sync_abi.h (target abi_c_headers). */
#ifndef OSTREL_SYNC_H
#define OSTREL_SYNC_H

#include "ostrel_abi.h"

/* Conventions, the same for every core library:
 * - Call status. Every working entry point takes a CoreCallStatus* last; zero it before the
 *   call. Afterwards code 0 is success; 1 is the function's typed error (named after "!" in its
 *   comment), encoded in errorBuf as an enumeration; 2 is an unexpected failure or an argument
 *   the library refused, errorBuf holding the message as UTF-8. On failure the result is 0 or an
 *   empty buffer. Release errorBuf with ostrel_sync_buffer_free.
 * - Buffers. Numbers pass as themselves (Bool as int8_t 0 or 1). A String argument is its UTF-8
 *   bytes; every other value travels encoded: big-endian integers, Bool as one byte 0 or 1,
 *   Double as its IEEE-754 bits,
 *   String and Bytes as an Int32 length and the bytes, T? as a byte 0 (absent) or 1 and the
 *   value, [T] as an Int32 count and the items, a record as its fields in order, an enumeration
 *   as an Int32 case index from 1 and that case's fields. Make argument buffers with
 *   ostrel_sync_buffer_from_bytes: the call takes each over, never free one. A buffer the library
 *   returns (a result or errorBuf) is yours: release it once, exactly as received, with
 *   ostrel_sync_buffer_free. CoreBytes memory stays yours and is only read during the call.
 * - Handles. An object is a uint64_t handle holding one reference. A method takes over the
 *   reference of its self argument: pass a clone (ostrel_sync_fn_clone_<class>) and keep your own,
 *   which ostrel_sync_fn_free_<class> releases; the object closes with its last reference.
 * - Threads. The library starts no threads; each call runs on the caller's thread. An object
 *   serialises its own methods; different objects may be used from different threads at once.
 * - Interface check. Before the first call, ostrel_sync_contract_version() must be
 *   OSTREL_CONTRACT_VERSION and each ostrel_sync_checksum_...() the value defined below; a library
 *   built from another interface differs.
 */

/* Values inside buffers (T? optional, [T] sequence, cases numbered from 1):
 *   MergeError = DifferentRecords(a: String, b: String) | InvalidJson(message: String)
 */

#ifdef __cplusplus
extern "C" {
#endif

/* OSTREL_CONTRACT_VERSION of the library. */
uint32_t ostrel_sync_contract_version(void);
/* A new buffer holding a copy of the bytes, for one argument. */
CoreBuffer ostrel_sync_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status);
/* Releases a buffer the library returned. */
void ostrel_sync_buffer_free(CoreBuffer buf, CoreCallStatus* status);

/* ---- Functions ---- */
/* Merges two JSON lists of record envelopes; the merged list as JSON text. -> String ! MergeError */
CoreBuffer ostrel_sync_fn_func_merge_envelope_lists(
    CoreBuffer local,
    CoreBuffer remote,
    CoreCallStatus* status);
/* Merges two versions of one record (JSON); the winner as JSON text. -> String ! MergeError */
CoreBuffer ostrel_sync_fn_func_merge_records(CoreBuffer a, CoreBuffer b, CoreCallStatus* status);
/* The merge plan of a local replica against its siblings, as JSON text. -> String ! MergeError */
CoreBuffer ostrel_sync_fn_func_plan_replica_merge(
    CoreBuffer local,
    CoreBuffer siblings,
    CoreCallStatus* status);

/* ---- Interface checksums, in the order of the check ---- */
#define OSTREL_SYNC_CHECKSUM_FUNC_MERGE_ENVELOPE_LISTS 58165u
uint16_t ostrel_sync_checksum_func_merge_envelope_lists(void);
#define OSTREL_SYNC_CHECKSUM_FUNC_MERGE_RECORDS 41212u
uint16_t ostrel_sync_checksum_func_merge_records(void);
#define OSTREL_SYNC_CHECKSUM_FUNC_PLAN_REPLICA_MERGE 5099u
uint16_t ostrel_sync_checksum_func_plan_replica_merge(void);

#ifdef __cplusplus
}
#endif

#endif
