// The store shows no errors: a failed core call is an absent result, whatever the failure.
#pragma once

#include <optional>

namespace nuvra {

template <class F>
auto attempt(F&& call) -> std::optional<decltype(call())> {
  try {
    return call();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace nuvra
