/*
 * Builds, prints, compares and hashes the merge error. Every operation first looks at the kind and
 * then touches just the fields that kind uses, so equal errors also hash alike.
 */
#include "OstrelCore/ostrel_sync.h"

#include <functional>
#include <utility>

namespace ostrel::binding::sync {

// The message stays empty, since this kind doesn't use it.
MergeError MergeError::differentRecords(std::string a, std::string b) {
  MergeError e;
  e.kind = Kind::DifferentRecords;
  e.a = std::move(a);
  e.b = std::move(b);
  return e;
}

MergeError MergeError::invalidJson(std::string message) {
  MergeError e;
  e.kind = Kind::InvalidJson;
  e.message = std::move(message);
  return e;
}

std::string MergeError::errorDescription() const {
  if (kind == Kind::DifferentRecords)
    return "OstrelCore.MergeError.DifferentRecords(a: " + quoted(a) + ", b: " + quoted(b) + ")";
  return "OstrelCore.MergeError.InvalidJson(message: " + quoted(message) + ")";
}

const char* MergeError::what() const noexcept {
  try {
    // The text is kept in the object so that the returned pointer stays valid after the call.
    // Building it allocates and may throw, which would end the program in a noexcept function, so
    // the catch returns a fixed text.
    if (what_.empty()) what_ = errorDescription();
  } catch (...) {
    return "OstrelCore.MergeError";
  }
  return what_.c_str();
}

bool MergeError::operator==(const MergeError& other) const {
  if (kind != other.kind) return false;
  if (kind == Kind::DifferentRecords) return a == other.a && b == other.b;
  return message == other.message;
}

std::size_t hashValue(const MergeError& e) {
  const std::hash<std::string> h;
  std::size_t seed = static_cast<std::size_t>(e.kind);
  // Mixing depends on order: a record pair (x, y) and its swap (y, x) normally get different
  // hashes.
  auto mix = [&](const std::string& s) { seed ^= h(s) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  if (e.kind == MergeError::Kind::DifferentRecords) {
    mix(e.a);
    mix(e.b);
  } else {
    mix(e.message);
  }
  return seed;
}

}  // namespace ostrel::binding::sync
