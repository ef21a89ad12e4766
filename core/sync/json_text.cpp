/*
 * Turns text into a Json value plus a note of the keys its objects repeat, and turns Json values
 * back into compact text. For reading, parse_json hands the library's reader a Builder, which
 * grows the value in place as events arrive; its stack of open containers tells where the next
 * value goes and under which path. A handler that returns false stops the reading, and the message
 * kept in the Builder becomes the error. Writing recurses over the value, so its stack use is
 * bounded by the depth limit applied while reading.
 */
#include "sync/json_text.h"

#include "model/json_write.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace ostrel::sync {

namespace {

// Builds the value from reader events, noting keys that an object repeats.
class Builder {
 public:
  explicit Builder(ParsedJson& out) : out_(out) {}

  const std::string& error() const { return error_; }

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool v) { return scalar(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return scalar(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return scalar(Json(v)); }
  bool string(Json::string_t& v) { return scalar(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return false; }  // not produced by the text reader

  bool start_object(std::size_t) { return open(Json::object()); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }

  // Runs before the member's value arrives, so `contains` sees just the earlier members. In
  // {"k":null,"k":1} the first k is already stored as null, and the second is noted as a repeat.
  bool key(Json::string_t& k) {
    Frame& f = stack_.back();
    if (f.container->contains(k)) out_.repeated_keys.emplace(f.location, k);
    f.key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string_view what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!what.empty() && what.front() == '[') {
      if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    error_ = what;
    return false;
  }

 private:
  struct Frame {
    // Points into the parent container's storage. It stays valid because nothing is added to the
    // parent until this container is closed and popped; an array that grew in between could move
    // its elements.
    Json* container;
    std::string location;
    std::string key;  // member being read, for objects
  };

  bool scalar(Json&& v) {
    put(std::move(v));
    return true;
  }

  // Places `v` in the open container (or as the whole value); a repeated key's
  // later value replaces the earlier one.
  Json* put(Json&& v, std::string* location = nullptr) {
    if (stack_.empty()) {
      out_.value = std::move(v);
      return &out_.value;
    }
    Frame& f = stack_.back();
    if (f.container->is_array()) {
      // Taken before push_back, while the size still equals the index the new element will get:
      // the first element of a top-level array is at /0.
      if (location) *location = child_location(f.location, f.container->size());
      f.container->push_back(std::move(v));
      return &f.container->back();
    }
    if (location) *location = child_location(f.location, f.key);
    Json& slot = (*f.container)[f.key];
    slot = std::move(v);
    return &slot;
  }

  bool open(Json&& container) {
    // Tested before the container is placed: with 128 open, the 129th is refused. Scalars take no
    // level.
    if (stack_.size() >= kMaxJsonDepth) {
      error_ = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    std::string location;
    Json* placed = put(std::move(container), &location);
    stack_.push_back(Frame{placed, std::move(location), {}});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  ParsedJson& out_;
  std::vector<Frame> stack_;
  std::string error_;
};

void append_pointer_segment(std::string& out, std::string_view segment) {
  out += '/';
  // Both escapes are made in one pass, so the '~' of a freshly written ~1 is not escaped again:
  // the key a/b~c becomes /a~1b~0c.
  for (char c : segment) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
}

void write_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // Large enough for any finite double: the longest shortest-form text has 24 characters, as in
  // -2.2250738585072014e-308.
  char buf[32];
  // Without a format argument to_chars picks the shorter of fixed and exponent notation: 1e20
  // gives 1e+20, while 1e2 gives 100, which needs the suffix added below.
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  out += text;
  // Keeps the value recognisable as floating point when read back.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace

bool ParsedJson::has_repeated(const std::string& location, const std::string& key) const {
  // The emptiness test spares building a pair of strings per lookup when the text repeats no key.
  return !repeated_keys.empty() && repeated_keys.count({location, key}) > 0;
}

Result<ParsedJson, std::string> parse_json(std::string_view text) {
  ParsedJson parsed;
  Builder builder(parsed);
  // sax_parse by default also demands the end of input after the value, so trailing text arrives
  // at the Builder as a parse error.
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return err(builder.error());
  return parsed;
}

std::string child_location(const std::string& location, std::string_view key) {
  std::string out = location;
  append_pointer_segment(out, key);
  return out;
}

std::string child_location(const std::string& location, std::size_t index) {
  return child_location(location, std::to_string(index));
}

void write_json(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<Json::number_integer_t>());
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<Json::number_unsigned_t>());
      return;
    case Json::value_t::number_float:
      write_double(out, value.get<Json::number_float_t>());
      return;
    case Json::value_t::string:
      model::append_json_string(out, value.get_ref<const Json::string_t&>());
      return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value.get_ref<const Json::array_t&>()) {
        if (!first) out += ',';
        first = false;
        write_json(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        model::append_json_string(out, key);
        out += ':';
        write_json(out, item);
      }
      out += '}';
      return;
    }
    default:  // null; binary and discarded values are never read from text
      out += "null";
      return;
  }
}

}  // namespace ostrel::sync
