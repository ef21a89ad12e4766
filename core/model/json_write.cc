#include "model/json_write.h"

namespace ostrel::model {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Utf8Step {
  std::size_t length;  // bytes taken
  bool valid;          // a whole well-formed sequence, else the maximal ill-formed part
};

// The sequence starting at a byte >= 0x80 at s[i]. An ill-formed one takes the bytes that could
// still have begun a valid sequence, at least one, so each becomes one U+FFFD.
Utf8Step utf8_step(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char b = at(0);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= s.size()) return {k, false};
    const unsigned char c = at(k);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return {k, false};
  }
  return {n, true};
}

}  // namespace

// Written by hand rather than through a JSON value: entry lists are mostly long strings.
void append_json_string(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  const auto flush = [&] { out.append(s.data() + run, i - run); };
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const Utf8Step step = utf8_step(s, i);
      if (!step.valid) {
        flush();
        out += kReplacement;
        run = i + step.length;
      }
      i += step.length;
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

void JsonObjectWriter::key(const char* k) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += k;  // keys are fixed ASCII names
  out_ += "\":";
}

JsonObjectWriter& JsonObjectWriter::text(const char* k, std::string_view v) {
  key(k);
  append_json_string(out_, v);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::integer(const char* k, std::int64_t v) {
  key(k);
  out_ += std::to_string(v);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::text_list(const char* k, const std::vector<std::string>& v) {
  key(k);
  out_ += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out_ += ',';
    append_json_string(out_, v[i]);
  }
  out_ += ']';
  return *this;
}

JsonObjectWriter& JsonObjectWriter::text_or_null(const char* k, const std::optional<std::string>& v) {
  if (v) return text(k, *v);
  key(k);
  out_ += "null";
  return *this;
}

JsonObjectWriter& JsonObjectWriter::integer_or_null(const char* k, const std::optional<std::int64_t>& v) {
  if (v) return integer(k, *v);
  key(k);
  out_ += "null";
  return *this;
}

}  // namespace ostrel::model
