/*
 * Appends JSON text to a string owned by the caller. JsonObjectWriter opens the object when
 * constructed; each member method goes through key, which places the comma and the name, and then
 * appends the value. Texts pass through append_json_string, which copies unchanged stretches whole
 * and breaks them only for escapes and replacements.
 */
#include "model/json_write.h"

#include "text/utf8.h"

namespace ostrel::model {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// Written by hand rather than through a JSON value: entry lists are mostly long strings.
void append_json_string(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  // Bytes from run up to i are accepted but not yet copied. They must be flushed before anything
  // else is appended, and run then moved past the replaced input.
  const auto flush = [&] { out.append(s.data() + run, i - run); };
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t bad = 0;
      // Zero means ill-formed, and bad then tells how many bytes one replacement covers; it must
      // be at least 1 or the loop would not advance. Valid sequences simply stay in the run.
      if (const std::size_t n = text::sequence_at(s, i, &bad)) {
        i += n;
      } else {
        flush();
        out += kReplacement;
        i += bad;
        run = i;
      }
      continue;
    }
    flush();
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++i;
    run = i;
  }
  flush();
  out += '"';
}

void JsonObjectWriter::key(std::string_view k) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += k;  // keys are fixed ASCII names
  out_ += "\":";
}

JsonObjectWriter& JsonObjectWriter::text(std::string_view k, std::string_view v) {
  key(k);
  append_json_string(out_, v);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::integer(std::string_view k, std::int64_t v) {
  key(k);
  out_ += std::to_string(v);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::text_list(std::string_view k, const std::vector<std::string>& v) {
  key(k);
  out_ += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out_ += ',';
    append_json_string(out_, v[i]);
  }
  out_ += ']';
  return *this;
}

JsonObjectWriter& JsonObjectWriter::text_or_null(std::string_view k, const std::optional<std::string>& v) {
  // text writes the key itself, so key is called here only for the null case.
  if (v) return text(k, *v);
  key(k);
  out_ += "null";
  return *this;
}

JsonObjectWriter& JsonObjectWriter::integer_or_null(std::string_view k, const std::optional<std::int64_t>& v) {
  if (v) return integer(k, *v);
  key(k);
  out_ += "null";
  return *this;
}

}  // namespace ostrel::model
