/*
 * Reads day-file text into a tree of YamlValue nodes and turns a single scalar back into text.
 * parse_block_mapping cuts the text into lines, parse_mapping_lines walks them with one index,
 * split_key separates each key from its rest, and parse_inline_value and parse_scalar pick the
 * kind of the value. The pieces in between are views into the caller's text; keys and strings are
 * copied only when stored, so the result does not depend on that text. Calls share no state.
 */
#include "markdown/yaml.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "markdown/utf8.h"

namespace ostrel::markdown {
namespace {

// The result counts bytes, so it can be passed to substr; the loop relies on whitespace_at giving
// 0 at the end of the line.
std::size_t leading_ws(std::string_view line) {
  std::size_t i = 0;
  while (std::size_t n = utf8::whitespace_at(line, i)) i += n;
  return i;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) break;
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  // The tail is pushed even when empty, so there is at least one line: "a\n" gives "a" and "".
  lines.push_back(text.substr(start));
  return lines;
}

// A sign, then ASCII digits with at most one point and at least one digit.
bool is_number_text(std::string_view t) {
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Requiring a digit rejects "." and "+", while "5." and ".5" pass; "1e5" has already failed on
  // the letter.
  return digit;
}

// The text must have passed is_number_text, which guarantees that t[0] exists. The sign is taken
// off by hand because from_chars does not accept a leading '+'.
double read_number(std::string_view t) {
  const bool negative = t[0] == '-';
  if (t[0] == '+' || t[0] == '-') t.remove_prefix(1);
  double v = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large for a double gives infinity; too small gives zero.
    const std::size_t first = t.find_first_not_of('0');
    // from_chars leaves v alone when out of range, so the direction is read from the digits: in
    // "0.00…01" the first character that is not '0' is the point, giving zero, while a "1"
    // followed by 400 digits gives infinity.
    const bool whole_part = first != std::string_view::npos && t[first] != '.';
    v = whole_part ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -v : v;
}

// Pieces of a flow sequence: split at commas outside quoted runs (no escapes).
std::vector<std::string_view> split_flow(std::string_view inner) {
  std::vector<std::string_view> pieces;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    // Inside a run only the same quote closes it, so "a, 'b'", c splits into two pieces.
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      pieces.push_back(inner.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last piece is pushed even when empty: "a," gives "a" and "", and parse_scalar reads the
  // second as null.
  pieces.push_back(inner.substr(start));
  return pieces;
}

YamlValue of_sequence(std::vector<YamlValue> items) {
  YamlValue v;
  v.kind = YamlValue::Kind::Sequence;
  v.sequence = std::move(items);
  return v;
}

YamlValue of_mapping(YamlMapping m) {
  YamlValue v;
  v.kind = YamlValue::Kind::Mapping;
  v.mapping = std::move(m);
  return v;
}

}  // namespace

const YamlValue* YamlMapping::find(std::string_view key) const {
  const auto it = entries.find(key);
  return it == entries.end() ? nullptr : &it->second;
}

YamlValue* YamlMapping::find(std::string_view key) {
  const auto it = entries.find(key);
  return it == entries.end() ? nullptr : &it->second;
}

void YamlMapping::set(std::string_view key, YamlValue value) {
  // One search serves both cases: it finds the present key, or else the place where the new entry
  // is inserted.
  const auto at = entries.lower_bound(key);
  if (at != entries.end() && at->first == key) {
    at->second = std::move(value);
  } else {
    entries.emplace_hint(at, std::string(key), std::move(value));
  }
}

// Comparing the entries needs YamlValue complete, which it is not yet where the header declares
// this; the two operators recurse into each other for nested values.
bool YamlMapping::operator==(const YamlMapping& other) const { return entries == other.entries; }

YamlValue YamlValue::of_number(double v) {
  YamlValue out;
  out.kind = Kind::Number;
  out.number = v;
  return out;
}

YamlValue YamlValue::of_string(std::string_view s) {
  YamlValue out;
  out.kind = Kind::String;
  out.string = s;
  return out;
}

// The first ": " decides, so "time: 10:30" gives "time" and "10:30". A colon left inside the key,
// as in "a:b: c", rejects the line. The rest is returned untrimmed.
std::optional<std::pair<std::string_view, std::string_view>> split_key(std::string_view line) {
  std::string_view key, rest;
  if (const std::size_t colon = line.find(": "); colon != std::string_view::npos) {
    key = utf8::trim(line.substr(0, colon));
    rest = line.substr(colon + 2);
  } else if (line.ends_with(':')) {
    key = utf8::trim(line.substr(0, line.size() - 1));
  } else {
    return std::nullopt;
  }
  if (key.empty() || key.find(':') != std::string_view::npos) return std::nullopt;
  return std::pair{key, rest};
}

YamlValue parse_scalar(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  if (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL") return YamlValue::null();
  // Quotes are checked before numbers, so "12" in quotes stays a string and a quoted empty text is
  // not null. The size check keeps a lone quote from serving as both ends.
  if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) {
    return YamlValue::of_string(t.substr(1, t.size() - 2));
  }
  if (is_number_text(t)) return YamlValue::of_number(read_number(t));
  return YamlValue::of_string(t);
}

// The brackets are looked for at the very ends, so callers trim first. Pieces go to parse_scalar,
// which knows no brackets: [[a], b] gives the strings "[a]" and "b".
YamlValue parse_inline_value(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    const std::string_view inner = text.substr(1, text.size() - 2);
    std::vector<YamlValue> items;
    // split_flow returns one piece even for blank text, so without this check "[]" would hold one
    // null.
    if (!utf8::trim(inner).empty()) {
      for (std::string_view piece : split_flow(inner)) items.push_back(parse_scalar(piece));
    }
    return of_sequence(std::move(items));
  }
  return parse_scalar(text);
}

void insert_scalar(YamlMapping& mapping, std::string_view key, std::string_view raw) {
  const std::string_view v = utf8::trim(raw);
  mapping.set(key, v.empty() ? YamlValue::null() : parse_inline_value(v));
}

// All the loops advance the same index, and each stops on the first line it does not use, leaving
// that line to the loop around it.
YamlMapping parse_mapping_lines(std::span<const std::string_view> lines) {
  YamlMapping m;
  const std::size_t n = lines.size();
  std::size_t i = 0;
  while (i < n) {
    const std::string_view line = lines[i];
    // Indented lines that reach this point belong to no open block and are dropped.
    if (line.empty() || leading_ws(line) > 0) {
      ++i;
      continue;
    }
    const auto kv = split_key(line);
    ++i;
    if (!kv) continue;
    const std::string_view rest = utf8::trim(kv->second);
    if (!rest.empty()) {
      m.set(kv->first, parse_inline_value(rest));
      continue;
    }
    // The key opens a block sequence of small mappings.
    std::vector<YamlValue> items;
    while (i < n) {
      const std::size_t ws = leading_ws(lines[i]);
      const std::string_view content = lines[i].substr(ws);
      if (content.empty()) {
        ++i;
        continue;
      }
      // A line at column 0 ends the block unconsumed, and the outer loop then reads it as a
      // possible key.
      if (ws == 0) break;
      if (content == "-") {
        items.push_back(YamlValue::null());
        ++i;
        continue;
      }
      // Any other indented line ends the sequence too; the outer loop then skips everything up to
      // the next line at column 0.
      if (!content.starts_with("- ")) break;
      YamlMapping item;
      if (const auto first = split_key(content.substr(2))) insert_scalar(item, first->first, first->second);
      ++i;
      while (i < n) {
        const std::size_t ws2 = leading_ws(lines[i]);
        const std::string_view c2 = lines[i].substr(ws2);
        if (c2.empty()) {
          ++i;
          continue;
        }
        // Depth is measured against the dash: with the dash at column 2, a line at column 3 or
        // more continues the item. A deeper line with its own dash starts a new item of the same
        // sequence.
        if (ws2 <= ws || c2.starts_with("- ") || c2 == "-") break;
        if (const auto more = split_key(c2)) insert_scalar(item, more->first, more->second);
        ++i;
      }
      // An item without any key, such as "- plain", becomes null but keeps its place in the
      // sequence.
      items.push_back(item.empty() ? YamlValue::null() : of_mapping(std::move(item)));
    }
    m.set(kv->first, items.empty() ? YamlValue::null() : of_sequence(std::move(items)));
  }
  return m;
}

YamlMapping parse_block_mapping(std::string_view text) {
  const std::vector<std::string_view> lines = split_lines(text);
  return parse_mapping_lines(lines);
}

std::optional<YamlMapping> parse_block_mapping_opt(std::string_view text) {
  // Blank text is answered first, since it parses to an empty mapping that the check below would
  // report as absent.
  if (utf8::trim(text).empty()) return YamlMapping{};
  YamlMapping m = parse_block_mapping(text);
  if (m.empty()) return std::nullopt;
  return m;
}

std::string stringify_scalar(const YamlValue& value) {
  switch (value.kind) {
    case YamlValue::Kind::Null:
      return "null";
    case YamlValue::Kind::String:
      return value.string;
    case YamlValue::Kind::Sequence:
    case YamlValue::Kind::Mapping:
      return {};
    case YamlValue::Kind::Number:
      break;
  }
  const double v = value.number;
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  if (std::isfinite(v) && std::trunc(v) == v) {
    std::int64_t whole;
    // The literal rounds to 2^63, one more than int64 can hold, and casting such a value is
    // undefined, so both ends are clamped. In range, 3.0 gives "3".
    if (v >= 9223372036854775807.0) {
      whole = std::numeric_limits<std::int64_t>::max();
    } else if (v <= -9223372036854775808.0) {
      whole = std::numeric_limits<std::int64_t>::min();
    } else {
      whole = static_cast<std::int64_t>(v);
    }
    return std::to_string(whole);
  }
  // Fixed notation is longest for tiny values: 5e-324 takes 326 characters, which fits.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

}  // namespace ostrel::markdown
