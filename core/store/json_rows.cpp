/*
 * Turns JSON text into query parameters and result rows back into JSON text. Reading goes through
 * the JSON library, with a callback that stops at too deep a nesting, and then maps the elements
 * one by one, stopping at the first it cannot take. Writing does without the library and appends
 * to one string, value by value, so the form of numbers and escapes is decided here. No state is
 * kept between calls.
 */
#include "store/json_rows.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

namespace ostrel::store {
namespace {

using Json = nlohmann::json;

// Deeper nesting is refused: writing a refused element back must not run out of stack.
constexpr int kMaxDepth = 128;

// Not derived from the library's exception, so the reader can tell its own refusal from a syntax
// error.
struct TooDeep {};

// "line L, column C" of the byte at `offset`, both counted from 1.
std::string position(std::string_view text, std::size_t offset) {
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1);
}

// Offset of the first bracket that opens a level deeper than kMaxDepth. Only called once the
// reader has accepted everything before it, so strings are well formed up to there.
std::size_t too_deep_offset(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string. Brackets inside strings
      // do not count as nesting.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 128 this is the 129th open bracket. The parser's callback counts from 0
      // and refuses at depth 128, which is the same bracket.
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

StoreError bad_params(const std::string& message) { return StoreError::backend("bad params: " + message); }

// Used for column names and text values alike. Bytes that need no escape are copied unchanged, so
// the output is valid UTF-8 only if the input was.
void write_string(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The shortest digits that read back to the same double, in plain notation for moderate
// exponents (always with a fraction) and as d.ddde<exp> beyond them.
void write_real(std::string& out, double v) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[40];
  // Scientific form puts one digit before the point, so the exponent alone tells where the point
  // belongs once the digits are collected.
  const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));  // [-]d[.ddd]e(+|-)xx
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa)
    if (c != '.') digits += c;
  std::string_view exp_text = sci.substr(e + 1);
  const bool negative_exp = exp_text.front() == '-';
  // The sign is taken off by hand because from_chars does not accept a leading plus.
  exp_text.remove_prefix(1);
  int exp = 0;
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
  if (negative_exp) exp = -exp;

  const auto n = static_cast<int>(digits.size());
  // 1e16 comes out as 1e16 and 0.0000015 as 1.5e-6; the point is left out when there is a single
  // digit.
  if (exp < -5 || exp > 15) {
    out += digits[0];
    if (n > 1) out.append(".").append(digits, 1);
    out += 'e' + std::to_string(exp);
  } else if (exp < 0) {
    // 0.00015 has digits 15 and exponent -4, so three zeros go between the point and the digits.
    out.append("0.").append(static_cast<std::size_t>(-exp - 1), '0').append(digits);
  } else if (n <= exp + 1) {
    // 1500 has digits 15 and exponent 3: two zeros fill it up to four places, giving 1500.0. The
    // fraction makes it read back as Real, not Int.
    out.append(digits).append(static_cast<std::size_t>(exp + 1 - n), '0').append(".0");
  } else {
    // 12.5 has digits 125 and exponent 1, so the point goes after two digits.
    const auto point = static_cast<std::size_t>(exp + 1);
    out.append(digits, 0, point).append(".").append(digits, point);
  }
}

void write_value(std::string& out, const SqlValue& v) {
  switch (v.kind()) {
    case SqlKind::Null: out += "null"; break;
    case SqlKind::Int: out += std::to_string(*v.as_int()); break;
    case SqlKind::Real: write_real(out, *v.as_real()); break;
    case SqlKind::Text: write_string(out, *v.as_text()); break;
    // An empty blob gives []. The form is one-way: params_from_json refuses an array as a
    // parameter.
    case SqlKind::Blob: {
      out += '[';
      bool first = true;
      for (const std::uint8_t b : *v.as_blob()) {
        if (!first) out += ',';
        first = false;
        out += std::to_string(b);
      }
      out += ']';
      break;
    }
  }
}

}  // namespace

StoreResult<Params> params_from_json(std::string_view text) {
  Json parsed;
  try {
    // Throwing ends the parse at once; returning false would just drop the element and read on.
    parsed = Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
      if ((event == Json::parse_event_t::array_start || event == Json::parse_event_t::object_start) &&
          depth >= kMaxDepth)
        throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    return err(bad_params("nesting too deep at " + position(text, too_deep_offset(text))));
  } catch (const Json::exception& e) {
    std::string_view what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (const auto end = what.find("] "); !what.empty() && what.front() == '[' && end != std::string_view::npos)
      what.remove_prefix(end + 2);
    return err(bad_params(std::string(what)));
  }
  if (!parsed.is_array()) {
    // The parse succeeded, so there is a value to find after the leading whitespace.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return err(bad_params("expected an array at " + position(text, start)));
  }

  Params params;
  params.reserve(parsed.size());
  for (Json& element : parsed) {
    switch (element.type()) {
      case Json::value_t::null: params.emplace_back(); break;
      case Json::value_t::string: params.emplace_back(std::move(element.get_ref<std::string&>())); break;
      case Json::value_t::number_integer: params.emplace_back(element.get<std::int64_t>()); break;
      // The library reports non-negative integers as unsigned. 9223372036854775807 still becomes
      // Int; one more becomes Real and may lose digits.
      case Json::value_t::number_unsigned: {
        const auto u = element.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          params.emplace_back(static_cast<std::int64_t>(u));
        else
          params.emplace_back(static_cast<double>(u));
        break;
      }
      case Json::value_t::number_float: params.emplace_back(element.get<double>()); break;
      default: return err(StoreError::backend("unsupported param value: " + element.dump()));
    }
  }
  return params;
}

std::string rows_to_json(const std::vector<Row>& rows) {
  std::string out = "[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    // Assignment lets a later column replace an earlier one: id, name, id gives id -> 2 and name
    // -> 1.
    std::map<std::string_view, std::size_t> columns;  // name -> its last column
    for (std::size_t i = 0; i < row.size(); ++i) columns[row.name(i)] = i;
    if (r > 0) out += ',';
    out += '{';
    bool first = true;
    for (const auto& [name, index] : columns) {
      if (!first) out += ',';
      first = false;
      write_string(out, name);
      out += ':';
      write_value(out, row.value(index));
    }
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace ostrel::store
