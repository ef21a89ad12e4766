// Calls into the core through its bindings with the reason of a failure kept: a typed error of the
// core, or a failure inside the binding, comes back as words the window can show.
#pragma once

#include <QString>
#include <exception>
#include <type_traits>

#include "Nuvra/Model/core_failure.h"
#include "Nuvra/Model/wire_error.h"
#include "result/result.h"

namespace nuvra {

// Why a core call failed, in words: the records facade's refusal of an entry and the journals
// facade's failure by their own reason, any other failure by its description.
CoreFailure coreFailure(const std::exception& error);
QString unknownCoreFailure();
// The records facade's refusal of a journal deleted meanwhile: nothing of it is written or listed.
QString journalDeleted();
inline bool isJournalDeleted(const CoreFailure& failure) { return failure.kind() == CoreFailure::Kind::journalDeleted; }
// An entry longer than the limit, both counted in UTF-16 code units.
QString entryTooLarge(qint64 units, qint64 limit);
// Why an answer of the core could not be read.
QString unreadableAnswer(const WireError& error);

// A decoded answer of the core, or why it could not be read.
template <class T>
CoreResult<T> decoded(WireResult<T> answer) {
  if (!answer) return ostrel::err(unreadableAnswer(answer.error()));
  return std::move(answer).value();
}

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
    return ostrel::err(CoreFailure(unknownCoreFailure()));
  }
}

}  // namespace nuvra
