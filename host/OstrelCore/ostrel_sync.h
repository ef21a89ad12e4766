// Host binding of libostrel_sync: merging replicas of records given as JSON text.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "OstrelCore/call.h"
#include "ostrel_sync_abi.h"

namespace ostrel::binding::sync {

// The merge library's error, thrown by the functions below.
class MergeError : public std::exception {
 public:
  enum class Kind { DifferentRecords, InvalidJson };

  static MergeError differentRecords(std::string a, std::string b);
  static MergeError invalidJson(std::string message);

  Kind kind = Kind::DifferentRecords;
  std::string a;        // DifferentRecords: the first argument's id
  std::string b;        // DifferentRecords: the second argument's id
  std::string message;  // InvalidJson: the JSON reader's description

  // The value's debug rendering, e.g. OstrelCore.MergeError.DifferentRecords(a: "x", b: "y").
  std::string errorDescription() const;
  const char* what() const noexcept override;

  // Over the case and that case's fields.
  bool operator==(const MergeError& other) const;

 private:
  mutable std::string what_;
};

std::size_t hashValue(const MergeError& e);

}  // namespace ostrel::binding::sync

#include "OstrelCore/ostrel_sync_calls.h"

template <>
struct std::hash<ostrel::binding::sync::MergeError> {
  std::size_t operator()(const ostrel::binding::sync::MergeError& e) const { return hashValue(e); }
};

namespace ostrel::binding {
template <>
struct Wire<abi::sync::MergeError>
    : abi::TaggedOf<abi::sync::MergeError, sync::MergeError, &sync::MergeError::kind,
                    abi::Members<&sync::MergeError::a, &sync::MergeError::b>,
                    abi::Members<&sync::MergeError::message>> {};
}  // namespace ostrel::binding
