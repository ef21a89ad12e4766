/*
 * Gives the binding layer's errors their descriptions, renders text as quoted literals and ends
 * the process on failures that cannot be raised to a caller.
 */
#include "OstrelBinding/binding_error.h"

#include <cstdio>
#include <cstdlib>

namespace ostrel::binding {
namespace {

const char* describe(BindingInternalError::Kind kind) {
  using K = BindingInternalError::Kind;
  switch (kind) {
    case K::corePanic: return "Core panicked without a message";
    case K::bufferOverflow: return "Reading the requested value would read past the end of the buffer";
    case K::incompleteData: return "The buffer still has data after lifting its containing value";
    case K::unexpectedOptionalTag: return "Unexpected optional tag; should be 0 or 1";
    case K::unexpectedEnumCase: return "Raw enum value doesn't match any cases";
    case K::unexpectedNullPointer: return "Raw pointer value was null";
    case K::unexpectedCallStatusCode: return "Unexpected call status code";
    case K::unexpectedCallError: return "CALL_ERROR but no errorClass specified";
    case K::unexpectedStaleHandle: return "The object in the handle map has been dropped already";
  }
  // Reached only by a value outside the enumerators; leaving out a default case lets compilers
  // warn about a kind without a sentence.
  return "";
}

}  // namespace

BindingInternalError::BindingInternalError(Kind kind) : BindingInternalError(kind, describe(kind)) {}

BindingInternalError::BindingInternalError(Kind kind, std::string description)
    : kind_(kind), description_(std::move(description)) {}

BindingInternalError BindingInternalError::corePanic(std::string message) {
  return BindingInternalError(Kind::corePanic, std::move(message));
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

void fatalError(std::string_view message) {
  // The precision bounds the read, since a string_view need not end in a null.
  std::fprintf(stderr, "Fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace ostrel::binding
