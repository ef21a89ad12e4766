// The binding layer's own error, and the fatal stop.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace ostrel::binding {

class BindingInternalError : public std::exception {
 public:
  // In this order.
  enum class Kind {
    corePanic,
    bufferOverflow,
    incompleteData,
    unexpectedOptionalTag,
    unexpectedEnumCase,
    unexpectedNullPointer,
    unexpectedCallStatusCode,
    unexpectedCallError,
    unexpectedStaleHandle,
  };

  explicit BindingInternalError(Kind kind);
  // A failure inside the core, with the core's message.
  static BindingInternalError corePanic(std::string message);

  Kind kind() const { return kind_; }
  // The description: the core's message for corePanic, a fixed sentence otherwise.
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  BindingInternalError(Kind kind, std::string description);
  Kind kind_;
  std::string description_;
};

// A text as a quoted literal, escaped so that the rendering of an error reads back unambiguously.
std::string quoted(std::string_view text);

// what() of a typed error: its description, made once into cache.
template <class E>
const char* describedOnce(const E& e, std::string& cache) noexcept {
  try {
    if (cache.empty()) cache = e.errorDescription();
  } catch (...) {
    return "OstrelBinding error";
  }
  return cache.c_str();
}

// Stops the process with the message on standard error.
[[noreturn]] void fatalError(std::string_view message);

}  // namespace ostrel::binding
