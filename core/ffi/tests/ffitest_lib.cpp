// ostrel_ffitest's one entry point that abi_gen does not write: respond answers with any status
// and any bytes, which no guarded call can produce.
#include "ffitest/ffi_bind.h"

// Answers with the payload's bytes as they are: as the result for code 0, otherwise as the
// error buffer under that code. Lets tests hand the host any bytes and any status.
extern "C" CoreBuffer ostrel_ffitest_fn_func_respond(uint8_t code, CoreBuffer payload, CoreCallStatus* status) {
  using namespace ostrel;
  try {
    ffi::OwnedBuffer owned(payload);
    ffi::Reader r(owned.data(), owned.size());
    const std::vector<uint8_t> bytes = r.get<abi::Bytes>();
    CoreBuffer raw = ffi::buffer_copy(bytes.data(), bytes.size());
    if (code == 0) return raw;
    status->code = static_cast<int8_t>(code);
    status->errorBuf = raw;
  } catch (const std::exception& e) {
    ffi::set_panic(status, e.what());
  }
  return CoreBuffer{};
}
