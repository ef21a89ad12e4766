/*
 * Checks that a library matches the values its binding was built with, and turns failed call
 * statuses into exceptions or a fatal stop. makeCoreCall runs the check before entering the
 * library and hands a non-zero status to raiseStatus. Releasing an error buffer is itself such a
 * call, so the frame is re-entered with a fresh status.
 */
#include "OstrelBinding/binding.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace ostrel::binding {
namespace {

constexpr const char* kContractMismatch =
    "OstrelBinding contract version mismatch: try cleaning and rebuilding your project";
constexpr const char* kChecksumMismatch =
    "OstrelBinding API checksum mismatch: try cleaning and rebuilding your project";

[[noreturn]] void stopFor(int result) { fatalError(result == 1 ? kContractMismatch : kChecksumMismatch); }

int compute(const Binding& b) {
  if (b.contractVersion() != OSTREL_CONTRACT_VERSION) return 1;
  for (const ChecksumCheck& c : b.checksums)
    if (c.checksum() != c.expected) return 2;
  if (b.prerequisite != nullptr) {
    // A failed prerequisite stops the process here, so a returned 1 or 2 concerns b itself.
    const int r = initializationResult(*b.prerequisite);
    if (r != 0) stopFor(r);
  }
  return 0;
}

}  // namespace

int initializationResult(const Binding& b) {
  // The acquire load pairs with the release store below: whoever reads true also sees the finished
  // result.
  if (!b.checked.load(std::memory_order_acquire)) {
    std::call_once(b.once, [&] {
      b.result = compute(b);
      b.checked.store(true, std::memory_order_release);
    });
  }
  return b.result;
}

void ensureInitialized(const Binding& b) {
  const int r = initializationResult(b);
  if (r != 0) stopFor(r);
}

namespace detail {

void raiseStatus(const Binding& b, CoreCallStatus& status, bool hasErrorType) {
  using K = BindingInternalError::Kind;
  switch (status.code) {
    case OSTREL_CALL_ERROR:
      // The buffer stays unreleased here, because makeCoreCall still lifts the typed error from
      // it.
      if (hasErrorType) return;
      freeBuffer(b, status.errorBuf);
      throw BindingInternalError(K::unexpectedCallError);
    case OSTREL_CALL_PANIC: {
      const CoreBuffer buf = status.errorBuf;
      std::string message;
      if (buf.len == 0)
        message = BindingInternalError(K::corePanic).what();
      else if (buf.data != nullptr)
        message = decodeUtf8Lossy(buf.data, static_cast<std::size_t>(buf.len));
      freeBuffer(b, buf);
      throw BindingInternalError::corePanic(std::move(message));
    }
    case OSTREL_CALL_CANCELLED:
      fatalError("Cancellation not supported yet");
    default:
      freeBuffer(b, status.errorBuf);
      throw BindingInternalError(K::unexpectedCallStatusCode);
  }
}

}  // namespace detail

void freeBuffer(const Binding& b, CoreBuffer buf) {
  infallible([&] { makeCoreCall(b, [&](CoreCallStatus* s) { b.bufferFree(buf, s); }); });
}

CoreBuffer bufferFromBytes(const Binding& b, const void* data, std::size_t len) {
  return infallible([&] {
    // The length crosses as int32_t, so 2147483647 bytes is the limit; one more throws, which
    // infallible turns into a fatal stop.
    if (len > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
      throw std::length_error("argument too long to cross the interface");
    const CoreBytes bytes{static_cast<int32_t>(len), static_cast<const uint8_t*>(data)};
    return makeCoreCall(b, [&](CoreCallStatus* s) { return b.bufferFromBytes(bytes, s); });
  });
}

}  // namespace ostrel::binding
