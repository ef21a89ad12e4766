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
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "Nuvra/Model/wire_error.h"
#include "ostrel_json_shapes.h"
#include "result/result.h"

namespace nuvra {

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

// A member of a shape's field that is checked and not kept.
struct Unkept {};

// Reads one object of the declared shape S into `members`, one per key in order
// (ostrel::abi::json::fields_of gives them for an aggregate whose members are S's fields); the
// first failure, in the shape's order, is returned. A list of texts may be missing.
template <class S, class Members>
std::optional<WireError> readShaped(const nlohmann::json& value, Members&& members) {
  using ostrel::abi::json::Kind;
  FieldReader r(value);
  ostrel::abi::json::each_field<S>(members, [&r](auto key, auto& member) {
    using K = decltype(key);
    using M = std::remove_cvref_t<decltype(member)>;
    const char* name = K::name.data();  // a literal's, ending in NUL
    constexpr bool required = K::kind == Kind::text || K::kind == Kind::integer;
    constexpr bool text = K::kind == Kind::text || K::kind == Kind::text_or_null || K::kind == Kind::text_or_left_out;
    if constexpr (K::kind == Kind::text_list) {
      auto v = r.optionalTexts(name);
      if constexpr (!std::is_same_v<M, Unkept>) member = std::move(v).value_or(QStringList());
    } else if constexpr (text) {
      auto v = required ? std::optional(r.text(name)) : r.optionalText(name);
      if constexpr (!std::is_same_v<M, Unkept>) {
        if constexpr (required) member = std::move(*v);
        else member = std::move(v);
      }
    } else {
      auto v = required ? std::optional(r.integer(name)) : r.optionalInteger(name);
      if constexpr (!std::is_same_v<M, Unkept>) {
        if constexpr (required) member = *v;
        else member = v;
      }
    }
  });
  return r.error();
}

namespace detail {

// The place of S's key I among Names; sizeof...(Names) when it is none of them.
template <class S, std::size_t I, ostrel::abi::Name... Names>
constexpr std::size_t keptAt() {
  std::size_t at = 0;
  (void)((S::names[I] == Names.view() ? false : (++at, true)) && ...);
  return at;
}

template <class S, std::size_t I, ostrel::abi::Name... Names, class Kept>
decltype(auto) keptOrNot(const Kept& kept) {
  constexpr std::size_t at = keptAt<S, I, Names...>();
  if constexpr (at < sizeof...(Names)) return std::get<at>(kept);
  else return Unkept{};
}

}  // namespace detail

// The members for readShaped of an object that keeps only the fields named Names, into `kept`
// in that order; every other field of S is checked and not kept. No list of S's keys to keep in
// step: a field added to S is checked here with no edit.
template <class S, ostrel::abi::Name... Names, class... Kept>
auto keptFields(Kept&... kept) {
  static_assert(sizeof...(Names) == sizeof...(Kept), "one member per kept key");
  static_assert(((S::index_of(Names.view()) < S::size) && ...), "a kept key the shape does not declare");
  const std::tuple<Kept&...> refs(kept...);
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    using Members = std::tuple<decltype(detail::keptOrNot<S, I, Names...>(refs))...>;
    return Members(detail::keptOrNot<S, I, Names...>(refs)...);
  }(std::make_index_sequence<S::size>{});
}

// An aggregate whose members are exactly S's fields, read from one object of that shape.
template <class S, class T>
WireResult<T> decodeShaped(const nlohmann::json& value) {
  T t;
  if (auto failed = readShaped<S>(value, ostrel::abi::json::fields_of<S>(t))) return ostrel::err(*failed);
  return t;
}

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
