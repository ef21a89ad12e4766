/*
 * Forwards typed C++ calls to the functions of the test library. The template argument picks the
 * library function, and the argument and result types are those of the wrapper. Free functions and
 * the opening of a counter go through call, while counter methods go through callMethod, which
 * also takes the object itself.
 */
#include "ffitest_binding.h"

// Pairs with OSTREL_DECLARE_BINDING(ffitest) at the end of the header; both must name the same
// library.
OSTREL_DEFINE_BINDING(ffitest, OSTREL_FFITEST_INTERFACE)

namespace ostrel::binding::ffitest {

namespace fn = abi::ffitest::fn;
namespace method = abi::ffitest::method;

// Static, so there is no object to pass yet: a ctor entry is called with plain arguments.
std::shared_ptr<Counter> Counter::open(int64_t start) { return call<abi::ffitest::ctor::counter_open>(start); }
// Two counters cross in this call, the receiver and the argument.
int64_t Counter::absorb(const Counter& other) const { return callMethod<method::counter_absorb>(*this, other); }
int64_t Counter::add(int64_t by) const { return callMethod<method::counter_add>(*this, by); }
std::shared_ptr<Counter> Counter::fork() const { return callMethod<method::counter_fork>(*this); }
uint64_t Counter::refs() const { return callMethod<method::counter_refs>(*this); }
int64_t Counter::value() const { return callMethod<method::counter_value>(*this); }

int32_t checkedHalf(Even value) { return call<fn::checked_half>(value); }
int32_t divide(int32_t a, int32_t b) { return call<fn::divide>(a, b); }
bool echoBool(bool value) { return call<fn::echo_bool>(value); }
double echoF64(double value) { return call<fn::echo_f64>(value); }
int32_t echoI32(int32_t value) { return call<fn::echo_i32>(value); }
int64_t echoI64(int64_t value) { return call<fn::echo_i64>(value); }
Sample echoRecord(const Sample& value) { return call<fn::echo_record>(value); }
// An empty element is not the same as a Dot, which is a shape without fields.
std::vector<std::optional<Shape>> echoShapes(const std::vector<std::optional<Shape>>& shapes) {
  return call<fn::echo_shapes>(shapes);
}
std::string echoText(std::string_view text) { return call<fn::echo_text>(text); }
uint32_t echoU32(uint32_t value) { return call<fn::echo_u32>(value); }
uint64_t echoU64(uint64_t value) { return call<fn::echo_u64>(value); }
uint8_t echoU8(uint8_t value) { return call<fn::echo_u8>(value); }
void fail(std::string_view message) { call<fn::fail>(message); }
int32_t half(Even value) { return call<fn::half>(value); }
uint64_t liveCounters() { return call<fn::live_counters>(); }
// Takes raw bytes, not text, so turning them into text is left to the library function.
std::string textOf(const std::vector<uint8_t>& bytes) { return call<fn::text_of>(bytes); }

}  // namespace ostrel::binding::ffitest
