#include "OstrelCore/ostrel_clock.h"

// By hand rather than OSTREL_DEFINE_BINDING: the clock takes no buffers, so its library has
// no buffer_from_bytes.
template <>
const ostrel::binding::Binding& ostrel::binding::bindingOf<ostrel::abi::clock::Library>() {
  static constexpr ChecksumCheck checks[] = {
      OSTREL_CLOCK_INTERFACE(OSTREL_ABI_SKIP, OSTREL_BINDING_FUNC_CHECK, OSTREL_BINDING_METHOD_CHECK,
                             OSTREL_BINDING_CTOR_CHECK)};
  static const Binding binding{"clock", &ostrel_clock_contract_version, checks, &ostrel_clock_buffer_free,
                               nullptr};
  return binding;
}

namespace ostrel::binding::clock {

int64_t genesis() { return call<abi::clock::fn::genesis>(); }
int64_t monotonicNext(int64_t last, int64_t source) { return call<abi::clock::fn::monotonic_next>(last, source); }

void ensureClockInitialized() { ensureInitialized(bindingOf<abi::clock::Library>()); }

}  // namespace ostrel::binding::clock
