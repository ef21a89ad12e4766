/* The plain records every core library's C entry points pass by value or by pointer.
   C-compatible: both the core libraries and the host bindings include it. */
#ifndef OSTREL_ABI_H
#define OSTREL_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes owned by the core library that made them; released once, by that library. */
typedef struct CoreBuffer {
  uint64_t capacity; /* bytes allocated at data */
  uint64_t len;      /* bytes in use, never more than capacity */
  uint8_t* data;     /* null only when capacity and len are both 0 */
} CoreBuffer;

/* Host bytes lent to the core for the duration of one call. */
typedef struct CoreBytes {
  int32_t len;
  const uint8_t* data; /* null only when len is 0 */
} CoreBytes;

/* The last argument of every working entry point. The caller zeroes it; the core writes it
   only when the call fails. */
typedef struct CoreCallStatus {
  int8_t code; /* 0 success, 1 typed error, 2 panic or argument failure, 3 cancelled */
  CoreBuffer errorBuf;
} CoreCallStatus;

#define OSTREL_CALL_SUCCESS 0
#define OSTREL_CALL_ERROR 1
#define OSTREL_CALL_PANIC 2
#define OSTREL_CALL_CANCELLED 3

/* Bumped whenever the calling conventions change; both sides must agree. */
#define OSTREL_CONTRACT_VERSION 30u

#ifdef __cplusplus
}
#endif

#endif
