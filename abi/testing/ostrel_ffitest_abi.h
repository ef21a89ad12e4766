// Interface of ostrel_ffitest, a library that exists only to exercise the calling conventions
// from both sides in tests.
#pragma once

#include "ostrel_declare.h"

namespace ostrel::abi::ffitest {

// The plain enumeration case: no fields, so a value is just its number, 1 for Low and 2 for High.
struct Level : Enum<"Level", Case<"Low">, Case<"High">> {};

// The cases carry no, one and two fields, which covers each form of a variant's payload. Dot is
// only the case number 1, while a Label of "ab" and 9 is 3, then the text, then the size.
struct Shape : Enum<"Shape", Case<"Dot">, Case<"Circle", Field<"radius", UInt32>>,
                    Case<"Label", Field<"text", String>, Field<"size", UInt8>>> {};

// Puts the scalar kinds beside text, bytes, an optional, an enumeration and a sequence, so one
// round trip through echo_record shows any field read out of step. Its 12 fields fit the 14
// members that FieldsOf can bind; growing past 14 needs another OSTREL_ABI_TIE line.
struct Sample : Record<"Sample", Field<"flag", Bool>, Field<"byte", UInt8>, Field<"small", Int32>,
                       Field<"count", UInt32>, Field<"big", Int64>, Field<"huge", UInt64>,
                       Field<"real", Double>, Field<"text", String>, Field<"blob", Bytes>,
                       Field<"note", Optional<String>>, Field<"level", Level>, Field<"tags", Sequence<String>>> {};

// An Int32 that the core refuses when it is odd.
struct Even : Record<"Even", Field<"value", Int32>> {};

// Mixes cases without fields and cases with an Int32 or a String, so that errors with and without
// a payload both cross the boundary.
struct TestError : Enum<"TestError", Case<"DivideByZero">, Case<"Overflow">,
                        Case<"Odd", Field<"value", Int32>>,
                        Case<"Refused", Field<"reason", String>>> {};

}  // namespace ostrel::abi::ffitest

// The pair half and checked_half take the same Even and part only on refusal: 6 gives 3 in both,
// but 7 is a typed error in checked_half and a failed conversion in half, which declares NoError.
// The counter travels in both directions, as an argument of absorb and as the result of fork,
// while refs and live_counters let a test see whether references and objects are released. In
// echo_shapes an optional sits inside a sequence, so absent elements must keep their places.
#define OSTREL_FFITEST_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                          \
  CLASS(ffitest, counter, Counter)                                                                                   \
  FUNC(ffitest, checked_half, "Half of an even value; an odd one is a typed error.", Int32, TestError,               \
       Arg<"value", Even>)                                                                                           \
  FUNC(ffitest, divide, "a / b, or a typed error.", Int32, TestError, Arg<"a", Int32>, Arg<"b", Int32>)              \
  FUNC(ffitest, echo_bool, "Its argument.", Bool, NoError, Arg<"value", Bool>)                                       \
  FUNC(ffitest, echo_f64, "Its argument.", Double, NoError, Arg<"value", Double>)                                    \
  FUNC(ffitest, echo_i32, "Its argument.", Int32, NoError, Arg<"value", Int32>)                                      \
  FUNC(ffitest, echo_i64, "Its argument.", Int64, NoError, Arg<"value", Int64>)                                      \
  FUNC(ffitest, echo_record, "Its argument.", Sample, NoError, Arg<"value", Sample>)                                 \
  FUNC(ffitest, echo_shapes, "Its argument.", Sequence<Optional<Shape>>, NoError,                                    \
       Arg<"shapes", Sequence<Optional<Shape>>>)                                                                     \
  FUNC(ffitest, echo_text, "Its argument.", String, NoError, Arg<"text", String>)                                    \
  FUNC(ffitest, echo_u32, "Its argument.", UInt32, NoError, Arg<"value", UInt32>)                                    \
  FUNC(ffitest, echo_u64, "Its argument.", UInt64, NoError, Arg<"value", UInt64>)                                    \
  FUNC(ffitest, echo_u8, "Its argument.", UInt8, NoError, Arg<"value", UInt8>)                                       \
  FUNC(ffitest, fail, "Always fails, with the message.", Nothing, TestError, Arg<"message", String>)                 \
  FUNC(ffitest, half, "Half of an even value; an odd one fails the conversion.", Int32, NoError, Arg<"value", Even>) \
  FUNC(ffitest, live_counters, "How many counters are alive.", UInt64, NoError)                                      \
  FUNC(ffitest, respond, "A raw result chosen by code.", Bytes, NoError, Arg<"code", UInt8>, Arg<"payload", Bytes>)  \
  FUNC(ffitest, text_of, "The bytes as text.", String, NoError, Arg<"bytes", Bytes>)                                 \
  METHOD(ffitest, counter, absorb, "Adds the other counter's value.", Int64, NoError, Arg<"other", counter>)         \
  METHOD(ffitest, counter, add, "Adds by; overflow is a typed error.", Int64, TestError, Arg<"by", Int64>)           \
  METHOD(ffitest, counter, fork, "A new counter with the same value.", counter, NoError)                             \
  METHOD(ffitest, counter, refs, "The counter's reference count.", UInt64, NoError)                                  \
  METHOD(ffitest, counter, value, "The counter's value.", Int64, NoError)                                            \
  CTOR(ffitest, counter, open, "A counter starting at start.", TestError, Arg<"start", Int64>)

// Registered in the same way as the shipped libraries, so tests go through the same declarations
// as real callers.
OSTREL_ABI_LIBRARY(ffitest, OSTREL_FFITEST_INTERFACE)
