// Compact JSON written straight into one text buffer, for shapes whose key order is fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::model {

// `s` as a JSON string: `"` and `\` escaped, \b \t \n \f \r, \u00xx for other controls,
// everything else as UTF-8. Bytes that are not UTF-8 become U+FFFD, so writing never fails.
void append_json_string(std::string& out, std::string_view s);

// Writes one object's members in call order; the caller closes it with `end`.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }

  JsonObjectWriter& text(const char* key, std::string_view v);
  JsonObjectWriter& integer(const char* key, std::int64_t v);
  JsonObjectWriter& text_list(const char* key, const std::vector<std::string>& v);
  // Absent values are written as null.
  JsonObjectWriter& text_or_null(const char* key, const std::optional<std::string>& v);
  JsonObjectWriter& integer_or_null(const char* key, const std::optional<std::int64_t>& v);
  void end() { out_ += '}'; }

 private:
  void key(const char* k);

  std::string& out_;
  bool first_ = true;
};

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
