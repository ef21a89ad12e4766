/*
 * Turns column values and raw text into printable forms for messages. render_value picks the form
 * by kind and sends reals through format_real and text through quoted_form. quoted_form walks the
 * bytes once and sorts them into ASCII, bytes that start no well-formed sequence, and whole
 * multi-byte characters, which needs_escape then keeps or sends to decode for their code point.
 */
#include "store/render.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "store/utf8.h"
#include "text/regex.h"

namespace ostrel::store {
namespace {

// Non-ASCII characters shown as \u{...}: controls, format characters, private
// use, unassigned, separators, and combining marks that would fuse with what precedes them.
bool needs_escape(std::string_view character) {
  // Compiled on the first call and kept for later ones. A plain space is not caught by \p{Zs},
  // because quoted_form handles ASCII before it asks here.
  static const text::Regex pattern(R"(\A[\p{Cc}\p{Cf}\p{Co}\p{Cn}\p{Zl}\p{Zp}\p{Zs}\p{M}])");
  return pattern.matches(character);
}

// Expects exactly one well-formed sequence of one to four bytes and checks nothing itself. For
// example E2 80 8B gives 0x2 << 12 | 0 << 6 | 0x0B = 0x200B.
char32_t decode(std::string_view s) {
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[k])); };
  switch (s.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

void append_hex_escape(std::string& out, char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
  out += buf;
}

// Shortest text that reads back to the same double, always with a fraction or
// an exponent; very large and very small magnitudes use the exponent form.
std::string format_real(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char buf[64];
  const double a = std::fabs(x);
  // Zero fails the lower bound, so it is named apart to get the fixed form. 1e-4 is still written
  // as 0.0001, while 1e16 is the first power of ten in exponent form.
  if (a == 0 || (a >= 1e-4 && a < 1e16)) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    std::string s(buf, end);
    // A whole number comes back without a point, so 2 becomes 2.0 and cannot be mistaken for an
    // integer.
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string s(buf, end);
  const auto e = s.find('e');
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);
  bool negative = exponent[0] == '-';
  // to_chars pads the exponent to two digits and signs it: 1e+16 becomes 1e16 and 1.5e-07 becomes
  // 1.5e-7.
  std::size_t first = exponent.find_first_not_of("+-0");
  return mantissa + "e" + (negative ? "-" : "") + (first == std::string::npos ? "0" : exponent.substr(first));
}

}  // namespace

std::string quoted_form(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default:
          if (byte < 0x20 || byte == 0x7F)
            append_hex_escape(out, byte);
          else
            out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence_length(text, i);
    // Only this one byte is skipped, so a valid character right after a bad byte is still read as
    // itself.
    if (n == 0) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", byte);
      out += buf;
      ++i;
      continue;
    }
    const std::string_view character = text.substr(i, n);
    if (needs_escape(character))
      append_hex_escape(out, decode(character));
    else
      out += character;
    i += n;
  }
  out += '"';
  return out;
}

std::string render_value(const SqlValue* value) {
  // A null pointer means there is no value at all; a stored SQL NULL is a value and shows as
  // Some(Null).
  if (value == nullptr) return "None";
  switch (value->kind()) {
    case SqlKind::Null: return "Some(Null)";
    case SqlKind::Int: return "Some(Int(" + std::to_string(*value->as_int()) + "))";
    case SqlKind::Real: return "Some(Real(" + format_real(*value->as_real()) + "))";
    case SqlKind::Text: return "Some(Text(" + quoted_form(*value->as_text()) + "))";
    case SqlKind::Blob: {
      std::string out = "Some(Blob([";
      const Blob& bytes = *value->as_blob();
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (k > 0) out += ", ";
        out += std::to_string(bytes[k]);
      }
      return out + "]))";
    }
  }
  return "None";
}

}  // namespace ostrel::store
