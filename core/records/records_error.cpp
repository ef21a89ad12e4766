/*
 * Builds the display texts of records errors; ids and names go through quoted, which walks the
 * text one scalar at a time and escapes what would not show plainly, while store and JSON messages
 * are appended as they are.
 */
#include "records/records_error.h"

#include <cstdio>

#include "text/regex.h"
#include "text/utf8.h"

namespace ostrel::records {
namespace {

using text::Regex;

// Controls, format, unassigned, private-use, separators other than the plain space, and marks.
bool needs_escape(std::string_view encoded) {
  // Compiled on first use and kept for later calls. The plain space belongs to \p{Z}, hence its
  // exception below.
  static const Regex unprintable(R"re(^[\p{C}\p{Z}\p{M}]$)re");
  return encoded != " " && unprintable.matches(encoded);
}

}  // namespace

std::string quoted(const std::string& text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    const char32_t cp = text::next_scalar(text, i);
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    const bool malformed = cp == 0xFFFD && text.compare(at, 3, "\xEF\xBF\xBD") != 0;
    if (!malformed && !needs_escape(std::string_view(text).substr(at, i - at))) {
      out.append(text, at, i - at);
      continue;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
    out += buf;
  }
  out += '"';
  return out;
}

std::string RecordsError::message() const {
  switch (kind) {
    case Kind::BodyEmpty:
      return "Body must not be empty.";
    case Kind::TooLarge:
      return "Body is " + std::to_string(size) + " characters; the limit is " + std::to_string(limit) + ".";
    case Kind::NotFound:
      return "No record with id " + quoted(text) + ".";
    case Kind::InvalidIdentifier:
      return "Invalid SQL identifier: " + quoted(text) + ".";
    case Kind::Store:
      return "Storage error: " + text;
    case Kind::InvalidJson:
      return "Invalid JSON: " + text;
    case Kind::JournalDeleted:
      return "The journal " + quoted(text) + " was deleted.";
  }
  // Reached only when kind holds a number outside the enum.
  return {};
}

}  // namespace ostrel::records
