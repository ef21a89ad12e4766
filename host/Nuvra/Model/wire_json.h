// Strict reading of the JSON texts the core hands over: a key that appears twice in one object, a
// missing required key, a null where a value is required, a value of the wrong type, and a number
// with a fraction or beyond 64 bits are all refused.
#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// Finds a key repeated inside one object, fed with a parse's object and key events in order.
class DuplicateKeyCheck {
 public:
  void openObject();
  void closeObject();
  // False when the innermost open object already holds `key`.
  bool addKey(std::string_view key);

 private:
  // Keys of one open object: a short list, or a set once the object grows large.
  struct Keys {
    std::vector<std::string> few;
    std::unordered_set<std::string> many;
  };
  std::vector<Keys> levels_;  // kept, not freed, as objects close: the next ones reuse them
  std::size_t depth_ = 0;
};

// The parsed text; invalidJson for text that is not JSON (invalid UTF-8 included), duplicateKey when
// any object in it repeats a key.
WireResult<nlohmann::json> parseWireJson(std::string_view text);

// Reads the fields of one JSON object, remembering the first failure. Keys it is not asked for are
// ignored; an optional field may be missing or null.
class FieldReader {
 public:
  explicit FieldReader(const nlohmann::json& value);

  QString text(const char* key);
  qint64 integer(const char* key);
  std::optional<QString> optionalText(const char* key);
  std::optional<qint64> optionalInteger(const char* key);
  std::optional<QStringList> optionalTexts(const char* key);

  const std::optional<WireError>& error() const { return error_; }

 private:
  // The value under `key`; nothing when it is missing or null, or after a failure.
  const nlohmann::json* field(const char* key);
  void fail(WireError::Kind kind, const char* key);

  const nlohmann::json& value_;
  std::optional<WireError> error_;
};

// Decodes a JSON text holding one object with `decodeOne`.
template <class T, class DecodeOne>
WireResult<T> decodeWireObject(std::string_view text, DecodeOne decodeOne) {
  auto parsed = parseWireJson(text);
  if (!parsed) return ostrel::err(parsed.error());
  return decodeOne(*parsed);
}

// Decodes a JSON text holding an array of objects, each with `decodeOne`; the first failure fails all.
template <class T, class DecodeOne>
WireResult<QList<T>> decodeWireArray(std::string_view text, DecodeOne decodeOne) {
  auto parsed = parseWireJson(text);
  if (!parsed) return ostrel::err(parsed.error());
  if (!parsed->is_array()) return ostrel::err(WireError{WireError::Kind::wrongShape, {}});
  QList<T> out;
  out.reserve(static_cast<qsizetype>(parsed->size()));
  for (const nlohmann::json& element : *parsed) {
    WireResult<T> one = decodeOne(element);
    if (!one) return ostrel::err(one.error());
    out.append(std::move(*one));
  }
  return out;
}

}  // namespace nuvra
