// Compact JSON written straight into one text buffer, for shapes whose key order is fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ostrel_json_shapes.h"

namespace ostrel::model {

// `s` as a JSON string: `"` and `\` escaped, \b \t \n \f \r, \u00xx for other controls,
// everything else as UTF-8. Bytes that are not UTF-8 become U+FFFD, so writing never fails.
void append_json_string(std::string& out, std::string_view s);

// Writes one object's members in call order; the caller closes it with `end`.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }

  JsonObjectWriter& text(std::string_view key, std::string_view v);
  JsonObjectWriter& integer(std::string_view key, std::int64_t v);
  JsonObjectWriter& text_list(std::string_view key, const std::vector<std::string>& v);
  // Absent values are written as null.
  JsonObjectWriter& text_or_null(std::string_view key, const std::optional<std::string>& v);
  JsonObjectWriter& integer_or_null(std::string_view key, const std::optional<std::int64_t>& v);
  void end() { out_ += '}'; }

 private:
  void key(std::string_view k);

  std::string& out_;
  bool first_ = true;
};

// One object of the declared shape S from `members`, one per key in order (abi::json::fields_of
// gives them for an aggregate whose members are S's fields).
template <class S, class Members>
void write_shaped(std::string& out, const Members& members) {
  using abi::json::Kind;
  JsonObjectWriter w(out);
  abi::json::each_field<S>(members, [&w](auto key, const auto& v) {
    using K = decltype(key);
    using V = std::remove_cvref_t<decltype(v)>;
    constexpr bool text = K::kind == Kind::text, integer = K::kind == Kind::integer;
    constexpr bool optional_text = K::kind == Kind::text_or_null || K::kind == Kind::text_or_left_out;
    constexpr bool optional_integer = K::kind == Kind::integer_or_null || K::kind == Kind::integer_or_left_out;
    static_assert(!text || std::is_same_v<V, std::string>, "a text field is a std::string");
    static_assert(!integer || std::is_same_v<V, std::int64_t>, "an integer field is a std::int64_t");
    static_assert(!optional_text || std::is_same_v<V, std::optional<std::string>>, "an optional text field");
    static_assert(!optional_integer || std::is_same_v<V, std::optional<std::int64_t>>, "an optional integer field");
    static_assert(K::kind != Kind::text_list || std::is_same_v<V, std::vector<std::string>>, "a list of texts");
    if constexpr (text) w.text(K::name, v);
    else if constexpr (integer) w.integer(K::name, v);
    else if constexpr (K::kind == Kind::text_or_null) w.text_or_null(K::name, v);
    else if constexpr (K::kind == Kind::integer_or_null) w.integer_or_null(K::name, v);
    else if constexpr (K::kind == Kind::text_or_left_out) { if (v) w.text(K::name, *v); }
    else if constexpr (K::kind == Kind::integer_or_left_out) { if (v) w.integer(K::name, *v); }
    else w.text_list(K::name, v);
  });
  w.end();
}

// A JSON array of the items, each written by `write(out, item)`, into a text that first
// reserves `expected_size` bytes.
template <class T, class Write>
std::string json_array(const std::vector<T>& items, Write write, std::size_t expected_size = 128) {
  std::string out;
  out.reserve(expected_size);
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    write(out, items[i]);
  }
  out += ']';
  return out;
}

}  // namespace ostrel::model
