// Interface of ostrel_ffitest, a library that exists only to exercise the calling conventions
// from both sides in tests.
#pragma once

#include "ostrel_declare.h"

namespace ostrel::abi::ffitest {

struct Level : Enum<"Level", Case<"Low">, Case<"High">> {};

struct Shape : Enum<"Shape", Case<"Dot">, Case<"Circle", Field<"radius", UInt32>>,
                    Case<"Label", Field<"text", String>, Field<"size", UInt8>>> {};

struct Sample : Record<"Sample", Field<"flag", Bool>, Field<"byte", UInt8>, Field<"small", Int32>,
                       Field<"count", UInt32>, Field<"big", Int64>, Field<"huge", UInt64>,
                       Field<"real", Double>, Field<"text", String>, Field<"blob", Bytes>,
                       Field<"note", Optional<String>>, Field<"level", Level>> {};

// An Int32 that the core refuses when it is odd.
struct Even : Record<"Even", Field<"value", Int32>> {};

struct TestError : Enum<"TestError", Case<"DivideByZero">, Case<"Overflow">,
                        Case<"Odd", Field<"value", Int32>>,
                        Case<"Refused", Field<"reason", String>>> {};

}  // namespace ostrel::abi::ffitest

#define OSTREL_FFITEST_INTERFACE(CLASS, FUNC, METHOD, CTOR)                              \
  CLASS(ffitest, counter)                                                                \
  FUNC(ffitest, checked_half, Int32, TestError, Arg<"value", Even>)                      \
  FUNC(ffitest, divide, Int32, TestError, Arg<"a", Int32>, Arg<"b", Int32>)              \
  FUNC(ffitest, echo_bool, Bool, NoError, Arg<"value", Bool>)                            \
  FUNC(ffitest, echo_f64, Double, NoError, Arg<"value", Double>)                         \
  FUNC(ffitest, echo_i32, Int32, NoError, Arg<"value", Int32>)                           \
  FUNC(ffitest, echo_i64, Int64, NoError, Arg<"value", Int64>)                           \
  FUNC(ffitest, echo_record, Sample, NoError, Arg<"value", Sample>)                      \
  FUNC(ffitest, echo_shapes, Sequence<Optional<Shape>>, NoError,                         \
       Arg<"shapes", Sequence<Optional<Shape>>>)                                         \
  FUNC(ffitest, echo_text, String, NoError, Arg<"text", String>)                         \
  FUNC(ffitest, echo_u32, UInt32, NoError, Arg<"value", UInt32>)                         \
  FUNC(ffitest, echo_u64, UInt64, NoError, Arg<"value", UInt64>)                         \
  FUNC(ffitest, echo_u8, UInt8, NoError, Arg<"value", UInt8>)                            \
  FUNC(ffitest, fail, Nothing, TestError, Arg<"message", String>)                        \
  FUNC(ffitest, half, Int32, NoError, Arg<"value", Even>)                                \
  FUNC(ffitest, live_counters, UInt64, NoError)                                          \
  FUNC(ffitest, respond, Bytes, NoError, Arg<"code", UInt8>, Arg<"payload", Bytes>)      \
  FUNC(ffitest, text_of, String, NoError, Arg<"bytes", Bytes>)                           \
  METHOD(ffitest, counter, absorb, Int64, NoError, Arg<"other", counter>)                \
  METHOD(ffitest, counter, add, Int64, TestError, Arg<"by", Int64>)                      \
  METHOD(ffitest, counter, fork, counter, NoError)                                       \
  METHOD(ffitest, counter, refs, UInt64, NoError)                                        \
  METHOD(ffitest, counter, value, Int64, NoError)                                        \
  CTOR(ffitest, counter, open, TestError, Arg<"start", Int64>)

OSTREL_ABI_LIBRARY(ffitest, OSTREL_FFITEST_INTERFACE)
