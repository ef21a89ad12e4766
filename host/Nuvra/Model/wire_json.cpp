/*
 * Turns JSON text into a checked value and reads typed fields out of it, reporting failures as
 * WireError values rather than exceptions. parseWireJson feeds the parser's events to a
 * DuplicateKeyCheck, because the finished object no longer shows that a key came twice.
 * FieldReader then looks fields up through field() and records trouble through fail(), which keeps
 * only the first error. Once an error is set, later reads yield empty values, so a caller can read
 * everything and look at error() once at the end.
 */
#include "Nuvra/Model/wire_json.h"

#include <algorithm>
#include <limits>

namespace nuvra {

QString WireError::message() const {
  switch (kind) {
    case Kind::invalidJson:
      return "invalid JSON";
    case Kind::duplicateKey:
      return "duplicate key in JSON object";
    case Kind::wrongShape:
      return "unexpected JSON value";
    case Kind::missingKey:
      return "missing key: " + key;
    case Kind::wrongType:
      return "wrong type for key: " + key;
  }
  return {};
}

void DuplicateKeyCheck::openObject() {
  // depth_ counts the open objects and may be less than levels_.size(), since closing keeps the
  // level. The slot may still hold an earlier object's keys, hence the clearing below.
  if (depth_ == levels_.size()) levels_.emplace_back();
  Keys& keys = levels_[depth_++];
  keys.few.clear();
  keys.many.clear();
}

void DuplicateKeyCheck::closeObject() {
  if (depth_ > 0) --depth_;
}

bool DuplicateKeyCheck::addKey(std::string_view key) {
  constexpr std::size_t kFew = 32;  // past this a linear search would make huge objects quadratic
  if (depth_ == 0) return true;
  Keys& keys = levels_[depth_ - 1];
  // A non-empty set means this object has outgrown the list, whose keys have all moved over. The
  // 33rd distinct key causes the move.
  if (!keys.many.empty()) return keys.many.emplace(key).second;
  if (std::find(keys.few.begin(), keys.few.end(), key) != keys.few.end()) return false;
  if (keys.few.size() < kFew) {
    keys.few.emplace_back(key);
    return true;
  }
  keys.many.insert(std::make_move_iterator(keys.few.begin()), std::make_move_iterator(keys.few.end()));
  keys.few.clear();
  return keys.many.emplace(key).second;
}

WireResult<nlohmann::json> parseWireJson(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  DuplicateKeyCheck keys;
  bool duplicate = false;
  // Returning true keeps every value. A repeat only sets the flag and parsing goes on, so text
  // that is both cut short and repeating, such as {"a":1,"a":2 with no closing brace, is reported
  // as invalidJson.
  const auto watch = [&](int, Event event, nlohmann::json& parsed) {
    if (event == Event::object_start) {
      keys.openObject();
    } else if (event == Event::object_end) {
      keys.closeObject();
    } else if (event == Event::key && !keys.addKey(parsed.get_ref<const std::string&>())) {
      duplicate = true;
    }
    return true;
  };
  nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return ostrel::err(WireError{WireError::Kind::invalidJson, {}});
  if (duplicate) return ostrel::err(WireError{WireError::Kind::duplicateKey, {}});
  return parsed;
}

FieldReader::FieldReader(const nlohmann::json& value) : value_(value) {
  if (!value_.is_object()) error_ = WireError{WireError::Kind::wrongShape, {}};
}

void FieldReader::fail(WireError::Kind kind, const char* key) {
  if (!error_) error_ = WireError{kind, QString::fromUtf8(key)};
}

const nlohmann::json* FieldReader::field(const char* key) {
  if (error_) return nullptr;
  const auto it = value_.find(key);
  return it == value_.end() || it->is_null() ? nullptr : &*it;
}

namespace {

bool isInt64(const nlohmann::json& v) {
  // The parser stores non-negative integers as unsigned, so 9223372036854775808 arrives intact and
  // must be refused here, before get<qint64>() would turn it into a negative number.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
  return v.is_number_integer();
}

QString toQString(const nlohmann::json& v) { return QString::fromStdString(v.get_ref<const std::string&>()); }

}  // namespace

QString FieldReader::text(const char* key) {
  auto value = optionalText(key);
  if (!value) fail(WireError::Kind::missingKey, key);  // keeps an earlier wrongType
  return value.value_or(QString());
}

qint64 FieldReader::integer(const char* key) {
  const auto value = optionalInteger(key);
  if (!value) fail(WireError::Kind::missingKey, key);
  return value.value_or(0);
}

std::optional<QString> FieldReader::optionalText(const char* key) {
  const nlohmann::json* v = field(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(WireError::Kind::wrongType, key);
    return std::nullopt;
  }
  return toQString(*v);
}

std::optional<qint64> FieldReader::optionalInteger(const char* key) {
  const nlohmann::json* v = field(key);
  if (!v) return std::nullopt;
  if (!isInt64(*v)) {
    fail(WireError::Kind::wrongType, key);
    return std::nullopt;
  }
  return v->get<qint64>();
}

std::optional<QStringList> FieldReader::optionalTexts(const char* key) {
  const nlohmann::json* v = field(key);
  if (!v) return std::nullopt;
  QStringList out;
  if (v->is_array()) {
    for (const nlohmann::json& element : *v) {
      if (!element.is_string()) break;
      out.append(toQString(element));
    }
    // The loop stops at the first element that is not a string, so ["a",1,"b"] yields 1 of 3 and
    // fails, while an empty array passes as an empty list.
    if (out.size() == static_cast<qsizetype>(v->size())) return out;
  }
  fail(WireError::Kind::wrongType, key);
  return std::nullopt;
}

}  // namespace nuvra
