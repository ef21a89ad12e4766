// Why a JSON text the core handed over could not be read. Apart from wire_json.h so that headers
// that only return a WireResult do not pull the JSON library into every unit that includes them.
#pragma once

#include <QString>

#include "result/result.h"

namespace nuvra {

struct WireError {
  enum class Kind { invalidJson, duplicateKey, wrongShape, missingKey, wrongType };

  Kind kind = Kind::invalidJson;
  QString key;  // the key concerned, for missingKey and wrongType

  QString message() const;

  friend bool operator==(const WireError&, const WireError&) = default;
};

template <class T>
using WireResult = ostrel::Result<T, WireError>;

}  // namespace nuvra
