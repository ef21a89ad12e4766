// One binding file per core library: the values it was built with, its one-time interface
// check, and makeCoreCall, the frame around every call into the library.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <type_traits>

#include "OstrelCore/binding_error.h"
#include "OstrelCore/wire.h"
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

// The binding of a library, defined by OSTREL_DEFINE_BINDING in its binding file.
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

// ---- Binding files -----------------------------------------------------------------------
// In the binding's header: OSTREL_DECLARE_BINDING(foo).
// In its source: OSTREL_DEFINE_BINDING(foo, OSTREL_FOO_INTERFACE), or with a further library
// whose check must pass first: OSTREL_DEFINE_BINDING(records, OSTREL_RECORDS_INTERFACE, markdown).

#define OSTREL_DECLARE_BINDING(lib) \
  template <>                       \
  const ::ostrel::binding::Binding& ::ostrel::binding::bindingOf<::ostrel::abi::lib::Library>();

#define OSTREL_BINDING_CHECK(decl) \
  ::ostrel::binding::ChecksumCheck{::ostrel::abi::Entry<decl>::checksum, ::ostrel::abi::checksum<decl>},
#define OSTREL_BINDING_FUNC_CHECK(lib, name, ...) OSTREL_BINDING_CHECK(::ostrel::abi::lib::fn::name)
#define OSTREL_BINDING_METHOD_CHECK(lib, cls, name, ...) \
  OSTREL_BINDING_CHECK(::ostrel::abi::lib::method::cls##_##name)
#define OSTREL_BINDING_CTOR_CHECK(lib, cls, name, ...) OSTREL_BINDING_CHECK(::ostrel::abi::lib::ctor::cls##_##name)

#define OSTREL_DEFINE_BINDING(lib, IFACE, ...)                                                     \
  template <>                                                                                      \
  const ::ostrel::binding::Binding& ::ostrel::binding::bindingOf<::ostrel::abi::lib::Library>() {  \
    static constexpr ::ostrel::binding::ChecksumCheck checks[] = {                                 \
        IFACE(OSTREL_ABI_SKIP, OSTREL_BINDING_FUNC_CHECK, OSTREL_BINDING_METHOD_CHECK,             \
              OSTREL_BINDING_CTOR_CHECK)};                                                         \
    static const ::ostrel::binding::Binding binding{                                               \
        #lib, &ostrel_##lib##_contract_version, checks, &ostrel_##lib##_buffer_free,                \
        &ostrel_##lib##_buffer_from_bytes,                                                         \
        __VA_OPT__(&::ostrel::binding::bindingOf<::ostrel::abi::__VA_ARGS__::Library>())};         \
    return binding;                                                                                \
  }
