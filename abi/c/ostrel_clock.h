/* libostrel_clock: the monotonic clock.
 * Plain C11, written by abi_gen from abi/ostrel_clock_abi.h (target abi_c_headers). */
#ifndef OSTREL_CLOCK_H
#define OSTREL_CLOCK_H

#include "ostrel_abi.h"

/* Conventions, the same for every core library:
 * - Call status. Every working entry point takes a CoreCallStatus* last; zero it before the
 *   call. Afterwards code 0 is success; 1 is the function's typed error (named after "!" in its
 *   comment), encoded in errorBuf as an enumeration; 2 is an unexpected failure or an argument
 *   the library refused, errorBuf holding the message as UTF-8. On failure the result is 0 or an
 *   empty buffer. Release errorBuf with ostrel_clock_buffer_free.
 * - Buffers. Numbers pass as themselves (Bool as int8_t 0 or 1). A String argument is its UTF-8
 *   bytes; every other value travels encoded: big-endian integers, Bool as one byte 0 or 1,
 *   Double as its IEEE-754 bits,
 *   String and Bytes as an Int32 length and the bytes, T? as a byte 0 (absent) or 1 and the
 *   value, [T] as an Int32 count and the items, a record as its fields in order, an enumeration
 *   as an Int32 case index from 1 and that case's fields. Make argument buffers with
 *   ostrel_clock_buffer_from_bytes: the call takes each over, never free one. A buffer the library
 *   returns (a result or errorBuf) is yours: release it once, exactly as received, with
 *   ostrel_clock_buffer_free. CoreBytes memory stays yours and is only read during the call.
 * - Handles. An object is a uint64_t handle holding one reference. A method takes over the
 *   reference of its self argument: pass a clone (ostrel_clock_fn_clone_<class>) and keep your own,
 *   which ostrel_clock_fn_free_<class> releases; the object closes with its last reference.
 * - Threads. The library starts no threads; each call runs on the caller's thread. An object
 *   serialises its own methods; different objects may be used from different threads at once.
 * - Interface check. Before the first call, ostrel_clock_contract_version() must be
 *   OSTREL_CONTRACT_VERSION and each ostrel_clock_checksum_...() the value defined below; a library
 *   built from another interface differs.
 */

#ifdef __cplusplus
extern "C" {
#endif

/* OSTREL_CONTRACT_VERSION of the library. */
uint32_t ostrel_clock_contract_version(void);
/* Releases a buffer the library returned. */
void ostrel_clock_buffer_free(CoreBuffer buf, CoreCallStatus* status);

/* ---- Functions ---- */
/* The clock's first value: milliseconds since 1970 UTC now. -> Int64 */
int64_t ostrel_clock_fn_func_genesis(CoreCallStatus* status);
/* The next value after last: source when it is later, else last + 1. -> Int64 */
int64_t ostrel_clock_fn_func_monotonic_next(int64_t last, int64_t source, CoreCallStatus* status);

/* ---- Interface checksums, in the order of the check ---- */
#define OSTREL_CLOCK_CHECKSUM_FUNC_GENESIS 37926u
uint16_t ostrel_clock_checksum_func_genesis(void);
#define OSTREL_CLOCK_CHECKSUM_FUNC_MONOTONIC_NEXT 49611u
uint16_t ostrel_clock_checksum_func_monotonic_next(void);

#ifdef __cplusplus
}
#endif

#endif
