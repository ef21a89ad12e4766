// Why a call into the core failed, as a value the window can show without knowing the core.
#pragma once

#include <QString>
#include <utility>

#include "result/result.h"

namespace nuvra {

// Why a core call failed: its words for the window, and the kind of failure a caller must tell
// apart, taken from the core's typed error, never from its words.
class CoreFailure : public QString {
 public:
  enum class Kind { other, journalDeleted };
  explicit CoreFailure(QString words = {}, Kind kind = Kind::other) : QString(std::move(words)), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

template <class T>
using CoreResult = ostrel::Result<T, CoreFailure>;

}  // namespace nuvra
