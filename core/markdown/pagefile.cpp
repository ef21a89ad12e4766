/*
 * Turns a page into text with a small front matter and back. Writing passes the id and title
 * through yaml_scalar, which quotes what read_scalar would not give back as the same text; both
 * sides ask core_schema_resolves_to_non_string, so a change there moves writer and reader
 * together. Reading folds CRLF to LF, looks for the closing fence, then checks the front matter
 * line by line, and one bad line makes the whole text absent.
 */
#include "markdown/pagefile.h"

#include <array>
#include <cstdio>
#include <vector>

#include "markdown/page_text.h"
#include "text/regex.h"

namespace ostrel::markdown {

using text::Regex;

namespace {

// serialize_page_file and the opening check in parse_page_file spell the same dashes out, so a
// change here must reach them too.
constexpr std::string_view kFence = "---";

// Exact spellings only: "nUll" and "yes" stay text.
bool is_null_or_bool_word(std::string_view v) {
  static constexpr std::array<std::string_view, 10> kWords = {
      "~", "null", "Null", "NULL", "true", "True", "TRUE", "false", "False", "FALSE"};
  for (std::string_view w : kWords) {
    if (v == w) return true;
  }
  return false;
}

bool needs_quotes(std::string_view v) {
  if (v.empty()) return true;
  if (v.find_first_of("\n\r") != std::string_view::npos) return true;
  if (page_text::trim_white_space(v).size() != v.size()) return true;
  static constexpr std::string_view kIndicators = "[]{}#&*!|>'\"%@`, \t";
  if (kIndicators.find(v.front()) != std::string_view::npos) return true;
  // read_scalar would keep ": " and " #" inside a plain value, but YAML does not allow them there,
  // so these checks serve other readers of the file.
  if (v.find(": ") != std::string_view::npos) return true;
  if (v.back() == ':') return true;
  if (v.find(" #") != std::string_view::npos) return true;
  return core_schema_resolves_to_non_string(v);
}

std::string double_quoted(std::string_view v) {
  std::string out = "\"";
  for (char ch : v) {
    switch (ch) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        // The cast matters where char is signed: the bytes of a multi-byte UTF-8 sequence would be
        // negative and pass for control characters.
        if (static_cast<unsigned char>(ch) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(ch));
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

bool is_high_surrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDBFF; }
bool is_low_surrogate(uint32_t v) { return v >= 0xDC00 && v <= 0xDFFF; }

// Works on scalars rather than bytes because read_u_escape counts its positions in characters.
std::string unescape_double_quoted(std::string_view inner) {
  std::u32string chars;
  for (std::size_t i = 0; i < inner.size();) chars.push_back(page_text::next_scalar(inner, i));
  std::string out;
  std::size_t i = 0;
  while (i < chars.size()) {
    if (chars[i] != U'\\') {
      page_text::append_utf8(out, chars[i++]);
      continue;
    }
    if (i + 1 == chars.size()) {
      out.push_back('\\');
      ++i;
      continue;
    }
    const char32_t next = chars[i + 1];
    if (next != U'u') {
      // "n", "r" and "t" name control characters; any other character stands for itself.
      const char32_t c = next == U'n' ? U'\n' : next == U'r' ? U'\r' : next == U't' ? U'\t' : next;
      page_text::append_utf8(out, c);
      i += 2;
      continue;
    }
    const std::optional<uint32_t> unit = read_u_escape(chars, i);
    if (!unit) {
      out.push_back('u');
      i += 2;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const std::optional<uint32_t> low = read_u_escape(chars, i + 6);
      if (low && is_low_surrogate(*low)) {
        page_text::append_utf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
        i += 12;
        continue;
      }
    }
    // Only these six characters are consumed, so an escape that follows a lone high surrogate is
    // still decoded on its own.
    const bool lone = is_high_surrogate(*unit) || is_low_surrogate(*unit);
    page_text::append_utf8(out, lone ? page_text::kReplacement : *unit);
    i += 6;
  }
  return out;
}

std::string unescape_single_quoted(std::string_view inner) {
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    // Skips the second quote of a pair: "it''s" gives "it's", while an unpaired quote is kept.
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
  }
  return out;
}

// A front-matter value: false when the line makes the file unreadable,
// else `out` holds the text, or nothing for null.
bool read_scalar(std::string_view v, std::optional<std::string>& out) {
  out.reset();
  if (v.empty()) return true;
  if (v.front() == '"' || v.front() == '\'') {
    // The size check refuses a lone quote, which would otherwise count as its own closing mark.
    if (v.size() < 2 || v.back() != v.front()) return false;
    const std::string_view inner = v.substr(1, v.size() - 2);
    out = v.front() == '"' ? unescape_double_quoted(inner) : unescape_single_quoted(inner);
    return true;
  }
  if (v.front() == '[' || v.front() == '{') return false;
  // A plain 42 or true is no error but leaves `out` empty, so an unquoted id of 42 makes the page
  // absent while a quoted one is read.
  if (!core_schema_resolves_to_non_string(v)) out = std::string(v);
  return true;
}

std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A carriage return goes only right before a line feed: "a\r\r\n" becomes "a\r\n".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string serialize_page_file(std::string_view id, std::optional<std::string_view> title,
                                std::string_view body) {
  std::string out = "---\nid: " + yaml_scalar(id) + "\n";
  if (title && !title->empty()) out += "title: " + yaml_scalar(*title) + "\n";
  out += "---\n";
  const std::string trimmed = trim_body(body);
  if (!trimmed.empty()) {
    out += trimmed;
    out.push_back('\n');
  }
  return out;
}

std::optional<ParsedPage> parse_page_file(std::string_view raw) {
  const std::string text = crlf_to_lf(raw);
  // The opening fence must be bare, while the closing one below may have white space after it.
  if (!std::string_view(text).starts_with("---\n")) return std::nullopt;

  std::vector<std::string_view> front;
  std::optional<std::size_t> body_begin;
  for (std::size_t pos = kFence.size() + 1;;) {
    const std::size_t nl = text.find('\n', pos);
    const std::string_view line =
        std::string_view(text).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (page_text::trim_end_white_space(line) == kFence) {
      body_begin = nl == std::string::npos ? text.size() : nl + 1;
      break;
    }
    front.push_back(line);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  if (!body_begin) return std::nullopt;

  bool blank = true;
  // The outer optional tells whether the key was seen, the inner one whether its value was null.
  // The first occurrence wins, so "title: ~" followed by "title: x" leaves the title absent.
  std::optional<std::optional<std::string>> id, title;
  for (std::string_view line : front) {
    if (page_text::trim_white_space(line).empty()) continue;
    blank = false;
    const std::string_view trimmed = page_text::trim_end_white_space(line);
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = page_text::trim_white_space(trimmed.substr(0, colon));
    if (key.empty()) return std::nullopt;
    std::optional<std::string> value;
    // Values of other keys are read too, so a line such as "tags: [a]" makes the whole file
    // absent.
    if (!read_scalar(page_text::trim_white_space(trimmed.substr(colon + 1)), value)) {
      return std::nullopt;
    }
    if (key == "id" && !id) id = std::move(value);
    if (key == "title" && !title) title = std::move(value);
  }
  if (blank || !id || !*id || (*id)->empty()) return std::nullopt;

  ParsedPage page;
  page.id = std::move(**id);
  if (title) page.title = std::move(*title);
  page.body = trim_body(std::string_view(text).substr(*body_begin));
  return page;
}

std::string yaml_scalar(std::string_view value) {
  return needs_quotes(value) ? double_quoted(value) : std::string(value);
}

// The empty text gives false here; needs_quotes and read_scalar deal with it beforehand.
bool core_schema_resolves_to_non_string(std::string_view value) {
  return is_null_or_bool_word(value) || looks_like_core_number(value);
}

// "1.", ".5" and "-1e3" are numbers; "1.2.3" stays text, and so does "-0x1F", as the hexadecimal
// form takes no sign.
bool looks_like_core_number(std::string_view value) {
  static const Regex kNumberPatterns[] = {
      Regex(R"(^[-+]?[0-9]+$)"),
      Regex(R"(^0x[0-9a-fA-F]+$)"),
      Regex(R"(^0o[0-7]+$)"),
      Regex(R"(^[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?$)"),
      Regex(R"(^[-+]?\.(inf|Inf|INF)$)"),
      Regex(R"(^\.(nan|NaN|NAN)$)"),
  };
  for (const Regex& re : kNumberPatterns) {
    if (re.matches(value)) return true;
  }
  return false;
}

std::optional<uint32_t> read_u_escape(std::u32string_view chars, std::size_t position) {
  // The first test keeps the unsigned subtraction in the second from wrapping.
  if (position > chars.size() || chars.size() - position < 6) return std::nullopt;
  if (chars[position] != U'\\' || chars[position + 1] != U'u') return std::nullopt;
  uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const char32_t c = chars[position + 2 + k];
    uint32_t digit;
    if (c >= U'0' && c <= U'9') {
      digit = c - U'0';
    } else if (c >= U'a' && c <= U'f') {
      digit = c - U'a' + 10;
    } else if (c >= U'A' && c <= U'F') {
      digit = c - U'A' + 10;
    } else if (c == U'+' && k == 0) {
      continue;
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::string trim_body(std::string_view text) {
  const std::size_t end = text.find_last_not_of('\n');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

}  // namespace ostrel::markdown
