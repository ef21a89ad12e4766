/*
 * Exports the title function under a C name, run through a guarded wrapper that also receives the
 * caller's status.
 */
#include "ffi/call.h"
#include "title.h"
#include "title_abi.h"

using namespace ostrel;

OSTREL_FFI_LIBRARY(benchtitle, OSTREL_BENCHTITLE_INTERFACE)
OSTREL_FFI_BUFFER_FROM_BYTES(benchtitle)

extern "C" CoreBuffer ostrel_benchtitle_fn_func_extract_title(CoreBuffer body, CoreCallStatus* status) {
  return ffi::guarded<abi::benchtitle::fn::extract_title>(status, benchtitle::extract_title, body);
}
