// Calls through the host binding of ostrel_ffitest: every value kind, every status code and
// every binding error.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "ostrel_ffitest.h"

namespace ostrel::binding::ffitest {
namespace {

using Bytes = std::vector<uint8_t>;
using K = BindingInternalError::Kind;

TEST(Binding, ScalarsCrossAsThemselves) {
  for (bool v : {false, true}) EXPECT_EQ(echoBool(v), v);
  for (uint8_t v : {0, 255}) EXPECT_EQ(echoU8(v), v);
  for (int32_t v : {INT32_MIN, -1, INT32_MAX}) EXPECT_EQ(echoI32(v), v);
  for (uint32_t v : {0u, UINT32_MAX}) EXPECT_EQ(echoU32(v), v);
  for (int64_t v : {INT64_MIN, int64_t{-1}, INT64_MAX}) EXPECT_EQ(echoI64(v), v);
  for (uint64_t v : {uint64_t{0}, UINT64_MAX}) EXPECT_EQ(echoU64(v), v);
  for (double v : {1.0, -2.5e300, std::numeric_limits<double>::infinity()}) EXPECT_EQ(echoF64(v), v);
  // -0.0 equals 0.0 and NaN differs from itself, so neither can be tested with EXPECT_EQ.
  EXPECT_TRUE(std::signbit(echoF64(-0.0)));
  EXPECT_TRUE(std::isnan(echoF64(std::nan(""))));
}

TEST(Binding, RecordsAndEnumsRoundTrip) {
  // A default record, one with extreme values and multi-byte text, and one whose note is present
  // but empty, which must not come back as absent.
  const Sample samples[] = {
      Sample{},
      Sample{true, 255, INT32_MIN, UINT32_MAX, INT64_MIN, UINT64_MAX, -0.5, "caf\xC3\xA9", {0, 0xFF}, "note",
             Level::High, {"a", "", "caf\xC3\xA9"}},
      Sample{false, 1, 2, 3, 4, 5, 6.0, "", {}, "", Level::Low, {}},
  };
  for (const auto& s : samples) EXPECT_EQ(echoRecord(s), s);
  // The last field added to the list crosses both ways, after every field before it.
  EXPECT_EQ(echoRecord(samples[1]).tags, (std::vector<std::string>{"a", "", "caf\xC3\xA9"}));

  // The absent entries at both ends check that a missing value moves neither its neighbours nor
  // the end of the list.
  const std::vector<std::optional<Shape>> shapes[] = {
      {},
      {std::nullopt, Shape(shape::Dot{}), Shape(shape::Circle{7}), Shape(shape::Label{"\xF0\x9F\x98\x80", 255}),
       std::nullopt},
  };
  for (const auto& list : shapes) EXPECT_EQ(echoShapes(list), list);
}

TEST(Binding, TextsCrossWhole) {
  for (const std::string& text : {std::string(), std::string("a"), std::string("\xE2\x82\xAC and more"),
                                  std::string(4096, 'x')})
    EXPECT_EQ(echoText(text), text);
}

TEST(Binding, InvalidUtf8FromTheCoreBecomesReplacementCharacters) {
  // 0xC3 opens a two-byte sequence that 0x28 cannot continue, so only 0xC3 is replaced and the
  // parenthesis survives.
  EXPECT_EQ(textOf({0xC3, 0x28}), "\xEF\xBF\xBD(");
  EXPECT_EQ(textOf({}), "");
  // Inside a buffer: a sequence with one string.
  const Binding& b = bindingOf<abi::ffitest::Library>();
  // A count of 1, then a length of 3, both as four big-endian bytes, then the three bytes of the
  // string.
  const Bytes payload{0, 0, 0, 1, 0, 0, 0, 3, 'a', 0xC3, 0x28};
  CoreBuffer raw = makeCoreCall(b, [&](CoreCallStatus* s) {
    return ostrel_ffitest_fn_func_respond(0, lower<abi::Bytes>(b, payload), s);
  });
  EXPECT_EQ(lift<abi::Sequence<abi::String>>(b, raw), std::vector<std::string>{"a\xEF\xBF\xBD("});
}

// Runs f and returns the TestError it raised, or nullopt when it raised nothing. Another exception
// type passes through and fails the test instead of being taken for a typed error.
template <class F>
std::optional<TestError> typedError(F&& f) {
  try {
    f();
  } catch (const TestError& e) {
    return e;
  }
  return std::nullopt;
}

TEST(Binding, TypedErrorsReachTheCaller) {
  struct Case {
    const char* name;
    std::function<void()> call;
    TestError error;
  };
  // INT32_MIN / -1 would be 2147483648, one past INT32_MAX, and adding INT64_MAX to a counter at 1
  // overflows in the same way. The Even{3} case fails while its argument is converted, yet arrives
  // as the same error type.
  const Case cases[] = {
      {"divide by zero", [] { divide(1, 0); }, TestError::divideByZero()},
      {"overflow", [] { divide(INT32_MIN, -1); }, TestError::overflow()},
      {"refused by the argument's converter", [] { checkedHalf(Even{3}); }, TestError::odd(3)},
      {"constructor", [] { Counter::open(-1); }, TestError::refused("negative start")},
      {"method", [] { Counter::open(1)->add(INT64_MAX); }, TestError::overflow()},
  };
  for (const auto& c : cases) EXPECT_EQ(typedError(c.call), c.error) << c.name;
  EXPECT_EQ(divide(7, 2), 3);
  EXPECT_EQ(checkedHalf(Even{-4}), -2);
}

// Returns the kind together with the text, as two failures can share a kind and differ only in
// their words.
template <class F>
std::optional<std::pair<K, std::string>> bindingError(F&& f) {
  try {
    f();
  } catch (const BindingInternalError& e) {
    return std::pair{e.kind(), std::string(e.what())};
  }
  return std::nullopt;
}

// Calls the library's respond entry point, which answers with the payload as it is under the
// given status code, and lifts the answer as Kind with the typed-error reader Err.
template <class Kind, class Err = abi::NoError>
void respondAs(uint8_t code, const Bytes& payload) {
  const Binding& b = bindingOf<abi::ffitest::Library>();
  // The payload is lowered inside the outer call, through a nested call with its own status. With
  // code 0 the answer goes on to lift below; any other code raises or stops the process before
  // that.
  CoreBuffer raw = makeCoreCall<Err>(b, [&](CoreCallStatus* s) {
    return ostrel_ffitest_fn_func_respond(code, lower<abi::Bytes>(b, payload), s);
  });
  lift<Kind>(b, raw);
}

TEST(Binding, EveryBindingErrorAndStatusCode) {
  using OptText = abi::Optional<abi::String>;
  using Err = abi::ffitest::TestError;
  struct Case {
    const char* name;
    std::function<void()> call;
    K kind;
    std::string description;
  };
  // Payloads are written byte by byte. {1, 0, 0, 0, 5, 'a', 'b', 'c'} is a present text claiming
  // five bytes with three left, and {0, 0} is an absent one followed by a stray byte. Shape's
  // cases count from 1 to 3, so 0 and 4 fall just outside. The null buffer goes straight to lift,
  // which throws before it would release anything.
  const Case cases[] = {
      {"core panic", [] { fail("boom"); }, K::corePanic, "boom"},
      {"panic without a message", [] { fail(""); }, K::corePanic, "Unknown panic!"},
      {"invalid UTF-8 argument", [] { fail("a\xC3("); }, K::corePanic,
       "Failed to convert arg 'message':\ninvalid UTF-8 sequence at byte index 1"},
      {"empty panic buffer", [] { respondAs<abi::Bytes>(2, {}); }, K::corePanic, "Core panicked without a message"},
      {"panic text", [] { respondAs<abi::Bytes>(2, {'a', 'b', 'c'}); }, K::corePanic, "abc"},
      {"invalid UTF-8 panic text", [] { respondAs<abi::Bytes>(2, {0xC3, 0x28}); }, K::corePanic, "\xEF\xBF\xBD("},
      {"read past the end", [] { respondAs<OptText>(0, {1, 0, 0, 0, 5, 'a', 'b', 'c'}); }, K::bufferOverflow,
       "Reading the requested value would read past the end of the buffer"},
      {"bytes left over", [] { respondAs<OptText>(0, {0, 0}); }, K::incompleteData,
       "The buffer still has data after lifting its containing value"},
      {"bytes left over after a typed error", [] { respondAs<abi::Bytes, Err>(1, {0, 0, 0, 3, 0, 0, 0, 3, 0}); },
       K::incompleteData, "The buffer still has data after lifting its containing value"},
      {"bad optional tag", [] { respondAs<OptText>(0, {2}); }, K::unexpectedOptionalTag,
       "Unexpected optional tag; should be 0 or 1"},
      {"case index 0", [] { respondAs<abi::ffitest::Shape>(0, {0, 0, 0, 0}); }, K::unexpectedEnumCase,
       "Raw enum value doesn't match any cases"},
      {"case index past the last", [] { respondAs<abi::ffitest::Shape>(0, {0, 0, 0, 4}); }, K::unexpectedEnumCase,
       "Raw enum value doesn't match any cases"},
      {"null data", [] { lift<OptText>(bindingOf<abi::ffitest::Library>(), CoreBuffer{3, 3, nullptr}); },
       K::unexpectedNullPointer, "Raw pointer value was null"},
      {"unexpected status code", [] { respondAs<abi::Bytes>(7, {'x'}); }, K::unexpectedCallStatusCode,
       "Unexpected call status code"},
      {"typed error without an error type", [] { respondAs<abi::Bytes>(1, {0, 0, 0, 1}); }, K::unexpectedCallError,
       "CALL_ERROR but no errorClass specified"},
      {"stale handle", [] { Counter(Counter::NoHandle{}).add(1); }, K::unexpectedStaleHandle,
       "The object in the handle map has been dropped already"},
  };
  for (const auto& c : cases) EXPECT_EQ(bindingError(c.call), std::pair(c.kind, c.description)) << c.name;

  // The leftover-bytes payload without its last byte: case 3 with value 3 is read to the end and
  // gives the typed error itself.
  EXPECT_EQ(typedError([] { respondAs<abi::Bytes, Err>(1, {0, 0, 0, 3, 0, 0, 0, 3}); }),
            TestError::odd(3));
}

TEST(BindingDeathTest, FailuresWithoutATypedErrorStopTheProcess) {
  // The threadsafe style runs the test binary afresh for each death test, so the child doesn't
  // depend on threads that a plain fork would leave behind.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  // The messages are regular expressions, and the dot after a colon stands for the line break in
  // the core's text. Cancellation stops the process even though an error type is given, and
  // respondAs needs infallible around it because it would otherwise raise.
  const Case cases[] = {
      {"cancelled", [] { respondAs<abi::Bytes, abi::ffitest::TestError>(3, {}); }, "Cancellation not supported yet"},
      {"argument conversion", [] { half(Even{3}); }, "Failed to convert arg 'value':.odd value 3"},
      {"invalid UTF-8 text", [] { echoText("\xFF"); }, "Failed to convert arg 'text':.invalid UTF-8 sequence"},
      {"typed error status", [] { infallible([] { respondAs<abi::Bytes>(1, {0, 0, 0, 1}); }); },
       "CALL_ERROR but no errorClass specified"},
      {"stale object", [] { Counter(Counter::NoHandle{}).value(); },
       "The object in the handle map has been dropped already"},
  };
  // The pattern is matched against standard error, where fatalError writes before it aborts.
  for (const auto& c : cases) EXPECT_DEATH(c.call(), c.message) << c.name;
}

TEST(Binding, EachCallClonesTheHandleAndReleasesTheClone) {
  {
    // The counts of 2 after a failed add, and on fork after it was an argument, show that the
    // call's clone is released on both paths.
    auto counter = Counter::open(5);
    EXPECT_EQ(counter->refs(), 2u);  // the object's own reference and the call's
    EXPECT_EQ(counter->add(2), 7);
    EXPECT_THROW(counter->add(INT64_MAX), TestError);
    EXPECT_EQ(counter->refs(), 2u);

    auto fork = counter->fork();
    EXPECT_NE(fork->handle(), counter->handle());
    // The failed add left the counter at 7, so the fork starts there and reaches 8. The counter
    // itself stays at 7, and absorbing the fork gives 7 + 8 = 15.
    EXPECT_EQ(fork->add(1), 8);
    EXPECT_EQ(counter->absorb(*fork), 15);
    EXPECT_EQ(fork->refs(), 2u);
    EXPECT_EQ(liveCounters(), 2u);
  }
  // Leaving the scope destroyed both host objects, and with them the last references to the two
  // core counters.
  EXPECT_EQ(liveCounters(), 0u);
  { Counter none(Counter::NoHandle{}); }  // releases nothing
  EXPECT_EQ(liveCounters(), 0u);
}

}  // namespace
}  // namespace ostrel::binding::ffitest
