// Calls into the core through its bindings with the reason of a failure kept: a typed error of the
// core, or a failure inside the binding, comes back as words the window can show.
#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <type_traits>

#include "platform/result.h"

namespace nuvra {

template <class T>
using CoreResult = ostrel::Result<T, QString>;

// Why a core call failed, in words: the records facade's refusal as StoreProblem::refusal says it,
// any other failure by its own description.
QString coreFailure(const std::exception& error);
QString unknownCoreFailure();

// The call's value, or why it failed; nothing the core throws goes past here.
template <class F>
auto callCore(F&& call) -> CoreResult<std::invoke_result_t<F>> {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      call();
      return {};
    } else {
      return call();
    }
  } catch (const std::exception& error) {
    return ostrel::err(coreFailure(error));
  } catch (...) {
    return ostrel::err(unknownCoreFailure());
  }
}

template <class F>
auto attempt(F&& call) -> std::optional<decltype(call())> {
  try {
    return call();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace nuvra
