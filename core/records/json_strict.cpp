/*
 * Parses JSON text into a DOM while refusing repeated keys, and reads typed fields out of the
 * resulting objects. The parser sends events to a builder, which tracks the open containers on a
 * stack and stops the parse by returning false after storing an error text. The field readers look
 * a key up, settle the absent and null cases, and leave the type check to as_text or as_int, so
 * that wrong types are worded alike and name the key.
 */
#include "records/json_strict.h"

#include <limits>

namespace ostrel::records {
namespace {

// Builds the document like nlohmann's own DOM reader, but refuses repeated keys.
class StrictBuilder : public nlohmann::json_sax<Json> {
 public:
  Json root;
  std::string error;

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  // Creates the member as null at once and remembers its address; the next value or container
  // event fills it. For {"a":1,"a":2} the second "a" is already present, so the parse stops there.
  bool key(string_t& k) override {
    Json& object = *stack_.back();
    if (object.contains(k)) {
      error = "duplicate key \"" + k + "\"";
      return false;
    }
    slot_ = &object[k];
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // Stores a value where the parse currently stands: as the root, at the end of the open array, or
  // in the slot of the last key. The returned address is what open pushes for a container.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }
  bool open(Json&& v) {
    // These pointers stay valid while they are on the stack. An array gets no further element
    // until its open child is closed, and object members keep their address when others are added.
    stack_.push_back(place(std::move(v)));
    return true;
  }
  bool close() {
    // Drops just the pointer; the finished container already sits inside its parent or in root.
    stack_.pop_back();
    return true;
  }

  std::vector<Json*> stack_;
  Json* slot_ = nullptr;
};

}  // namespace

Result<Json, std::string> parse_json_strict(std::string_view text) {
  StrictBuilder builder;
  // A false result means that key or parse_error has already set the error text.
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return err(std::move(builder.error));
  return std::move(builder.root);
}

std::string dump_compact(const OrderedJson& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

Result<std::string, std::string> as_text(const Json& value, const char* key) {
  if (!value.is_string()) {
    return err(std::string("invalid type for \"") + key + "\": expected a string, got " +
               value.type_name());
  }
  return value.get<std::string>();
}

Result<int64_t, std::string> as_int(const Json& value, const char* key) {
  if (value.is_number_integer()) {
    // The parser delivers non-negative integers as unsigned, so the upper limit needs its own
    // test. 9223372036854775807 passes, while 9223372036854775808 is refused here instead of
    // turning negative in the conversion below.
    if (value.is_number_unsigned() &&
        value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return err(std::string("invalid value for \"") + key + "\": out of the signed 64-bit range");
    }
    return value.get<int64_t>();
  }
  // Numbers written as 5.0 or 1e3 arrive as floats and are refused, although their value is whole.
  return err(std::string("invalid type for \"") + key + "\": expected an integer, got " +
             (value.is_number_float() ? "a number with a fraction or exponent" : value.type_name()));
}

Result<std::string, std::string> read_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  // A null counts as missing for a required field, so it gets this message and not the type error.
  if (it == object.end() || it->is_null()) return err(std::string("missing field \"") + key + "\"");
  return as_text(*it, key);
}

Result<std::optional<std::string>, std::string> read_opt_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  // Only absence and null are forgiven; a present value of another type is still an error.
  auto v = as_text(*it, key);
  if (!v) return err(std::move(v).error());
  return std::optional<std::string>(std::move(*v));
}

Result<int64_t, std::string> read_int(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return err(std::string("missing field \"") + key + "\"");
  return as_int(*it, key);
}

Result<std::optional<int64_t>, std::string> read_opt_int(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<int64_t>();
  auto v = as_int(*it, key);
  if (!v) return err(std::move(v).error());
  return std::optional<int64_t>(*v);
}

Result<std::vector<std::string>, std::string> read_text_list(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return err(std::string("missing field \"") + key + "\"");
  if (!it->is_array()) return err(std::string("invalid type for \"") + key + "\": expected an array");
  std::vector<std::string> out;
  // An empty array gives an empty list. A single element that is not a string, null included,
  // fails the whole read.
  for (const Json& v : *it) {
    auto s = as_text(v, key);
    if (!s) return err(std::move(s).error());
    out.push_back(std::move(*s));
  }
  return out;
}

}  // namespace ostrel::records
