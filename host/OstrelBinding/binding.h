// One binding file per core library: the values it was built with, its one-time interface
// check, and makeCoreCall, the frame around every call into the library.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <type_traits>

#include "OstrelBinding/binding_error.h"
#include "OstrelBinding/wire.h"
#include "ostrel_abi.h"
#include "ostrel_declare.h"

namespace ostrel::binding {

struct ChecksumCheck {
  uint16_t (*checksum)();
  uint16_t expected;
};

struct Binding {
  const char* library;
  uint32_t (*contractVersion)();
  std::span<const ChecksumCheck> checksums;  // in check order
  void (*bufferFree)(CoreBuffer, CoreCallStatus*);
  CoreBuffer (*bufferFromBytes)(CoreBytes, CoreCallStatus*);
  const Binding* prerequisite = nullptr;  // a binding whose check must pass as well

  mutable std::once_flag once{};
  mutable std::atomic<bool> checked{false};  // lets later calls skip call_once
  mutable int result = 0;
  // Calls made into the library so far, for measurements. Counted without a locked add, which
  // would cost every call more than the rest of its frame; concurrent calls may go uncounted.
  mutable std::atomic<uint64_t> calls{0};
};

// The binding of a library, defined with its wrappers by abi_gen (ostrel_<lib>_calls.cpp).
template <class Library>
const Binding& bindingOf();

// 0 when the library matches the values the binding was built with, 1 when its contract
// version differs, 2 when a checksum differs. Computed on first use, once per process.
int initializationResult(const Binding& b);

// Stops the process unless initializationResult is 0.
void ensureInitialized(const Binding& b);

// Runs f; any error it raises stops the process with the error's description. The policy of
// every host function without a typed error.
template <class F>
decltype(auto) infallible(F&& f) noexcept {
  try {
    return f();
  } catch (const std::exception& e) {
    fatalError(e.what());
  } catch (...) {
    fatalError("Unknown error");
  }
}

namespace detail {
// Maps a non-zero status without a typed-error reader: releases the error buffer and raises,
// or stops the process. Returns only for code 1 when the caller has a typed-error reader.
void raiseStatus(const Binding& b, CoreCallStatus& status, bool hasErrorType);
}  // namespace detail

template <class Kind>
HostValue<Kind> lift(const Binding& b, abi::c_type<Kind> raw);

// Interface check, a fresh call status, the call, and the status mapped to the result, the
// typed error Err (raised as its host value), a BindingInternalError or a fatal stop.
template <class Err = abi::NoError, class Call>
auto makeCoreCall(const Binding& b, Call&& call) {
  ensureInitialized(b);
  b.calls.store(b.calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  CoreCallStatus status{0, CoreBuffer{0, 0, nullptr}};
  auto check = [&] {
    if (status.code == OSTREL_CALL_SUCCESS) return;
    constexpr bool typed = !std::is_same_v<Err, abi::NoError>;
    detail::raiseStatus(b, status, typed);
    if constexpr (typed) throw lift<Err>(b, status.errorBuf);
  };
  if constexpr (std::is_void_v<std::invoke_result_t<Call, CoreCallStatus*>>) {
    call(&status);
    check();
  } else {
    auto raw = call(&status);
    check();
    return raw;
  }
}

// Releases a buffer the library handed out; a failure stops the process.
void freeBuffer(const Binding& b, CoreBuffer buf);

// Copies bytes into a new buffer of the library; a failure stops the process.
CoreBuffer bufferFromBytes(const Binding& b, const void* data, std::size_t len);

}  // namespace ostrel::binding
