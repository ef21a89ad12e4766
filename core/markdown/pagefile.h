// Page files: a page's id and optional title in a small front matter between
// "---" lines, then the page body. Pure functions that never fail; a text that
// is no readable page file reads as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::markdown {

struct ParsedPage {
  std::string id;                    // never empty
  std::optional<std::string> title;  // absent when missing or null
  std::string body;                  // trailing line feeds removed

  bool operator==(const ParsedPage&) const = default;
};

// "---", "id: <id>", "title: <title>" (only for a non-empty title), "---",
// then the body with its trailing line feeds trimmed plus one line feed (only
// when something is left). Every line ends with a line feed.
std::string serialize_page_file(std::string_view id, std::optional<std::string_view> title,
                                std::string_view body);

// Reads what serialize_page_file writes, and hand-written variants: CRLF line
// ends, other keys, plain, single- or double-quoted values. Absent when the
// front matter is missing, unclosed, blank or has a bad line anywhere, and
// when the id is missing, null or empty.
std::optional<ParsedPage> parse_page_file(std::string_view text);

// `value` as a front-matter scalar: double-quoted when written plain it would
// read back as another text or as no text at all, else unchanged.
std::string yaml_scalar(std::string_view value);

// Whether a plain value reads as null, a boolean or a number.
bool core_schema_resolves_to_non_string(std::string_view value);

// Whether a plain value is a number: decimal, 0x hexadecimal or 0o octal
// integer, decimal float, infinity or not-a-number.
bool looks_like_core_number(std::string_view value);

// The value of the "\u" escape of four hexadecimal digits (the first may be a
// plus sign) starting with the backslash at `position`; absent when there is
// none there.
std::optional<uint32_t> read_u_escape(std::u32string_view chars, std::size_t position);

// `text` without its trailing line feeds (carriage returns and spaces stay).
std::string trim_body(std::string_view text);

}  // namespace ostrel::markdown
