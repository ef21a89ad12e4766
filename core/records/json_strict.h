// Reading JSON text the way every reader of the records core must: a key given twice
// anywhere in the document is an error, and errors carry the reader's own description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrel_json_shapes.h"
#include "result/result.h"

namespace ostrel::records {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The whole text must be one JSON value (nothing but white space after it).
Result<Json, std::string> parse_json_strict(std::string_view text);

// The value, or null when absent.
template <class T>
OrderedJson or_null(const std::optional<T>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

// Compact text; invalid UTF-8 inside strings is written as U+FFFD instead of throwing.
std::string dump_compact(const OrderedJson& value);

// Field readers over an object. Each returns the error text when the value has the wrong
// shape. "Optional" readers take an absent key and null alike as absent.
Result<std::string, std::string> read_text(const Json& object, const char* key);
Result<std::optional<std::string>, std::string> read_opt_text(const Json& object, const char* key);
Result<int64_t, std::string> read_int(const Json& object, const char* key);
Result<std::optional<int64_t>, std::string> read_opt_int(const Json& object, const char* key);
Result<std::vector<std::string>, std::string> read_text_list(const Json& object, const char* key);

// Field reads in turn, keeping the first failure; after one, later values are not stored.
class FieldReads {
 public:
  template <class R, class T>
  void take(R result, T& field) {
    if (failed_) return;
    if (result) field = std::move(*result);
    else failed_ = std::move(result).error();
  }
  std::optional<std::string>& failed() { return failed_; }

 private:
  std::optional<std::string> failed_;
};

// Reads one object of the declared shape S into `members`, one per key in order
// (abi::json::fields_of gives them for an aggregate whose members are S's fields), with the field
// readers above; the first failure in the shape's order is returned.
template <class S, class Members>
std::optional<std::string> read_shaped(const Json& object, Members&& members) {
  using abi::json::Kind;
  std::optional<std::string> failed;
  abi::json::each_field<S>(members, [&](auto key, auto& member) {
    using K = decltype(key);
    if (failed) return;
    const char* name = K::name.data();  // a literal's, ending in NUL
    auto v = [&] {
      if constexpr (K::kind == Kind::text) return read_text(object, name);
      else if constexpr (K::kind == Kind::integer) return read_int(object, name);
      else if constexpr (K::kind == Kind::text_list) return read_text_list(object, name);
      else if constexpr (K::kind == Kind::text_or_null || K::kind == Kind::text_or_left_out)
        return read_opt_text(object, name);
      else return read_opt_int(object, name);
    }();
    static_assert(std::is_same_v<std::remove_cvref_t<decltype(member)>, std::remove_cvref_t<decltype(*v)>>,
                  "member type does not match the declared field");
    if (v) member = std::move(*v);
    else failed = std::move(v).error();
  });
  return failed;
}

// Type checks on a single value, with the key named in the error text.
Result<std::string, std::string> as_text(const Json& value, const char* key);
Result<int64_t, std::string> as_int(const Json& value, const char* key);

}  // namespace ostrel::records
