/*
 * Writes a day's entries as one Markdown text and reads such a text back. A YAML header between
 * --- lines comes first, then for each entry a marker comment, its own front matter and the body.
 * Writing sorts the entries by creation time; reading cuts the text at the marker lines and parses
 * each piece on its own, so damaged front matter in one entry leaves the others readable. The two
 * sides depend on each other: both drop trailing line feeds, and a CR doubled by the writer is
 * made single again by the reader.
 */
#include "markdown/dayfile.h"

#include <algorithm>
#include <numeric>

#include "markdown/local_time.h"
#include "markdown/utf8.h"
#include "markdown/yaml.h"
#include "text/utf8.h"

namespace ostrel::markdown {
namespace {

constexpr std::string_view kMarkerPrefix = "<!-- nuvra:entry ";
constexpr std::string_view kMarkerSuffix = " -->";
constexpr std::size_t npos = std::string_view::npos;

// ---- Writing ----------------------------------------------------------------

// Appends `value` without the characters in `drop`.
void append_without(std::string& out, std::string_view value, const char* drop) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = value.find_first_of(drop, start);
    if (cut == npos) break;
    out.append(value, start, cut - start);
    start = cut + 1;
  }
  out.append(value, start);
}

// A line break inside a value would end its line and let the remainder be read as further fields,
// so it is removed: "a\nid: b" becomes "aid: b".
void append_clean(std::string& out, std::string_view value) { append_without(out, value, "\n\r"); }

std::string_view collapse_trailing_newlines(std::string_view text) {
  const std::size_t last = text.find_last_not_of('\n');
  return last == npos ? std::string_view{} : text.substr(0, last + 1);
}

// The writer drops trailing line ends, LF and CR LF alike: a CR left before a
// dropped LF would change the body's revision.
std::string_view without_trailing_line_ends(std::string_view text) {
  // "a\r\n\n" loses the last LF, then the CR LF pair, and ends as "a"; a final CR with no LF after
  // it stays.
  while (text.ends_with('\n')) {
    text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);
  }
  return text;
}

// The body and its closing line feed. The reader turns every CR LF into LF, so
// a CR that ends a body line is written twice and comes back once.
void append_body(std::string& out, std::string_view body) {
  for (std::size_t from = 0;;) {
    const std::size_t lf = body.find('\n', from);
    const std::string_view line = body.substr(from, lf == npos ? npos : lf - from);
    out += line;
    // "a\r\nb" is written as "a\r\r\nb\n". The reader drops only the CR directly before the LF and
    // so gets "a\r\nb" back.
    if (line.ends_with('\r')) out += '\r';
    out += '\n';
    if (lf == npos) return;
    from = lf + 1;
  }
}

void serialize_block(std::string& out, const ArchiveBlock& b) {
  out += kMarkerPrefix;
  append_clean(out, b.id);
  out += kMarkerSuffix;
  out += "\n---\nid: ";
  append_clean(out, b.id);
  out += "\ncreated_at: ";
  append_clean(out, b.created_at);
  out += "\nupdated_at: ";
  append_clean(out, b.updated_at);
  out += "\nrev: ";
  append_clean(out, b.rev);
  out += "\nbase: ";
  if (b.base) {
    append_clean(out, *b.base);
  } else {
    out += "null";
  }
  out += "\ntags: [";
  for (std::size_t i = 0; i < b.tags.size(); ++i) {
    if (i > 0) out += ", ";
    // Commas and brackets would split the list or end it, so they go too: the tag "a,b" is written
    // as "ab".
    append_without(out, b.tags[i], "\n\r,[]");
  }
  out += "]\n---\n";
  append_body(out, without_trailing_line_ends(b.body));
}

// Entries sort by creation time. Keys of one kind compare by value; a day that mixes
// kinds (never written by the app) groups them instants first, then local times, then
// unreadable ones, so the order stays a strict weak order.
struct SortKey {
  // The order of declaration is the sort order between kinds, as key_less compares the
  // enumerators.
  enum class Kind { Instant, Local, Unparsed };
  Kind kind = Kind::Unparsed;
  std::int64_t ms = 0;
  std::string_view local;
};

bool two_digits(std::string_view s, std::size_t at, int max) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  return (s[at] - '0') * 10 + (s[at + 1] - '0') <= max;
}

// HH:MM, HH:MM:SS or HH:MM:SS.F with one or more fraction digits.
bool is_local_time(std::string_view s) {
  // "07:05", "07:05:09" and "07:05:09.5" pass; "07:05:9" and "07:05:09." do not.
  if (s.size() < 5 || !two_digits(s, 0, 23) || s[2] != ':' || !two_digits(s, 3, 59)) return false;
  if (s.size() == 5) return true;
  if (s.size() < 8 || s[5] != ':' || !two_digits(s, 6, 59)) return false;
  if (s.size() == 8) return true;
  if (s[8] != '.' || s.size() == 9) return false;
  return s.find_first_not_of("0123456789", 9) == npos;
}

SortKey sort_key(std::string_view created_at) {
  const std::string_view t = utf8::trim(created_at);
  if (const auto instant = parse_rfc3339(t)) {
    // Counted in 128 bits because nanoseconds since 1970 overflow 64 bits after about 292 years.
    const __int128 ns = static_cast<__int128>(instant->seconds) * 1'000'000'000 + instant->nanos;
    return {SortKey::Kind::Instant, static_cast<std::int64_t>(ns / 1'000'000), {}};
  }
  if (const auto date = parse_date(t)) {
    // A bare date counts as midnight UTC: 1970-01-02 is day 1 and gives 86,400,000 ms.
    return {SortKey::Kind::Instant, std::chrono::sys_days{*date}.time_since_epoch().count() * 86'400'000LL, {}};
  }
  const std::size_t sep = t.find_first_of("T ");
  if (sep != npos && parse_date(t.substr(0, sep)) && is_local_time(t.substr(sep + 1))) {
    return {SortKey::Kind::Local, 0, t};
  }
  return {};
}

bool key_less(const SortKey& a, const SortKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.kind == SortKey::Kind::Instant) return a.ms < b.ms;
  if (a.kind == SortKey::Kind::Local) return a.local < b.local;
  return false;
}

// ---- Reading ----------------------------------------------------------------

struct Line {
  std::string_view text;
  std::size_t next;  // offset of the following line, npos after the last one
};

// A text that ends in a line feed yields one more, empty line. pos may equal the size but not
// exceed it, so loops must stop once next is npos.
Line line_at(std::string_view text, std::size_t pos) {
  const std::size_t lf = text.find('\n', pos);
  if (lf == npos) return {text.substr(pos), npos};
  return {text.substr(pos, lf - pos), lf + 1};
}

bool is_fence(std::string_view line) { return utf8::trim_end(line) == "---"; }

std::optional<std::string_view> marker_id(std::string_view line) {
  if (!line.starts_with(kMarkerPrefix)) return std::nullopt;
  const std::string_view rest = line.substr(kMarkerPrefix.size());
  const std::size_t end = rest.find(kMarkerSuffix);
  // Only spaces and tabs may follow the suffix; a line with other text after it is ordinary text,
  // not a marker.
  if (end == npos || rest.find_first_not_of(" \t", end + kMarkerSuffix.size()) != npos) return std::nullopt;
  return rest.substr(0, end);
}

std::optional<std::string> take_string(YamlMapping& m, std::string_view key) {
  YamlValue* v = m.find(key);
  if (v == nullptr || v->kind != YamlValue::Kind::String) return std::nullopt;
  return std::move(v->string);
}

ParsedBlock parse_block_chunk(std::optional<std::string_view> marker, std::string_view chunk) {
  ParsedBlock block;
  std::optional<YamlMapping> mapping;
  std::size_t body = npos;  // npos: empty body

  std::size_t pos = 0;
  Line line = line_at(chunk, pos);
  while (utf8::trim(line.text).empty() && line.next != npos) {
    pos = line.next;
    line = line_at(chunk, pos);
  }
  if (!utf8::trim(line.text).empty()) {
    body = pos;
    if (is_fence(line.text)) {
      // Front matter needs a closing fence. If none follows, body still points at the opening
      // fence, so that line and all after it stay the body and malformed is left unset. With both
      // fences but unreadable YAML, malformed is set and the body starts after the closing one.
      for (std::size_t j = line.next; j != npos;) {
        const Line close = line_at(chunk, j);
        if (is_fence(close.text)) {
          // With no line between the fences, j - 1 - line.next would wrap around to npos and take
          // the rest of the chunk, hence the separate case.
          const std::string_view front = j == line.next ? std::string_view{} : chunk.substr(line.next, j - 1 - line.next);
          mapping = parse_block_mapping_opt(front);
          block.malformed = !mapping;
          body = close.next;
          break;
        }
        j = close.next;
      }
    }
  }
  if (body != npos) block.body = collapse_trailing_newlines(chunk.substr(body));

  if (mapping) {
    if (const YamlValue* tags = mapping->find("tags"); tags && tags->kind == YamlValue::Kind::Sequence) {
      for (const YamlValue& t : tags->sequence) block.tags.push_back(stringify_scalar(t));
    }
    block.id = take_string(*mapping, "id");
    block.created_at = take_string(*mapping, "created_at");
    block.updated_at = take_string(*mapping, "updated_at");
    block.rev = take_string(*mapping, "rev");
    block.base = take_string(*mapping, "base");
  }
  // The front matter's id wins; the marker's is used when the front matter is absent, unreadable
  // or has no string under that key.
  if (!block.id && marker) block.id = std::string(*marker);
  return block;
}

void read_header(std::string_view text, ParsedDayFile& out) {
  YamlMapping m = parse_block_mapping(text);
  if (const YamlValue* v = m.find("nuvra_archive"); v && v->kind == YamlValue::Kind::Number) {
    const double n = v->number;
    // The range is tested before the cast, as converting a double outside the target's range is
    // undefined. 1 is accepted; 1.5 casts to 1, differs, and leaves the field unset.
    if (n >= 0 && n <= 4294967295.0 && n == static_cast<double>(static_cast<std::uint64_t>(n))) {
      out.header.nuvra_archive = static_cast<std::uint32_t>(n);
    }
  }
  out.header.date = take_string(m, "date");
  out.header.generated_at = take_string(m, "generated_at");
  if (YamlValue* list = m.find("tombstones"); list && list->kind == YamlValue::Kind::Sequence) {
    for (YamlValue& item : list->sequence) {
      if (item.kind != YamlValue::Kind::Mapping) continue;
      auto id = take_string(item.mapping, "id");
      auto deleted_at = take_string(item.mapping, "deleted_at");
      auto rev = take_string(item.mapping, "rev");
      // A tombstone that lacks one of the three strings is skipped and the rest of the list is
      // still read.
      if (id && deleted_at && rev) out.tombstones.push_back({std::move(*id), std::move(*deleted_at), std::move(*rev)});
    }
  }
}

}  // namespace

std::string serialize_day_file(const SerializeDayFileInput& input) {
  std::size_t size = 128;
  for (const ArchiveBlock& b : input.blocks) size += 200 + b.id.size() * 2 + b.body.size() + b.rev.size();
  std::string out;
  out.reserve(size);
  out += "---\nnuvra_archive: 1\ndate: ";
  append_clean(out, input.date);
  out += "\ngenerated_at: ";
  append_clean(out, input.generated_at);
  out += "\nentry_count: ";
  out += std::to_string(input.blocks.size());
  out += '\n';
  if (!input.tombstones.empty()) {
    out += "tombstones:\n";
    for (const ArchiveTombstone& t : input.tombstones) {
      out += "  - id: ";
      append_clean(out, t.id);
      out += "\n    deleted_at: ";
      append_clean(out, t.deleted_at);
      out += "\n    rev: ";
      append_clean(out, t.rev);
      out += '\n';
    }
  }
  out += "---\n";

  // Keys are parsed once per block rather than at each comparison, and positions are sorted so
  // that the input stays unchanged.
  std::vector<SortKey> keys;
  keys.reserve(input.blocks.size());
  for (const ArchiveBlock& b : input.blocks) keys.push_back(sort_key(b.created_at));
  std::vector<std::size_t> order(input.blocks.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Equal times, and two unreadable ones count as equal, fall back to the id; blocks that match in
  // both keep their input order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (key_less(keys[a], keys[b])) return true;
    if (key_less(keys[b], keys[a])) return false;
    return input.blocks[a].id < input.blocks[b].id;
  });
  for (std::size_t i : order) {
    out += '\n';
    serialize_block(out, input.blocks[i]);
  }

  if (ostrel::text::is_valid(out)) return out;
  std::string repaired;
  return std::string(ostrel::text::sanitize(out, repaired));
}

ParsedDayFile parse_day_file(std::string_view input) {
  std::string repaired;
  std::string_view text = ostrel::text::sanitize(input, repaired);
  // Declared outside the branch because text, and the views cut from it below, point into this
  // string until the function returns.
  std::string lf_only;
  if (text.find("\r\n") != npos) {
    lf_only.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') lf_only += text[i];
    }
    text = lf_only;
  }

  ParsedDayFile out;
  std::string_view rest = text;
  if (text.starts_with("---\n")) {
    // Starts after the four bytes of the opening fence line. If no closing fence is found, the
    // header stays unset and rest remains the whole text, to be read as entries.
    for (std::size_t pos = 4; pos != npos;) {
      const Line line = line_at(text, pos);
      if (is_fence(line.text)) {
        read_header(pos == 4 ? std::string_view{} : text.substr(4, pos - 1 - 4), out);
        rest = line.next == npos ? std::string_view{} : text.substr(line.next);
        break;
      }
      pos = line.next;
    }
  }

  // Entry markers split the rest into blocks; text before the first marker is a block too.
  struct Marker {
    std::size_t start, next;
    std::string_view id;
  };
  std::vector<Marker> markers;
  for (std::size_t pos = 0; pos != npos;) {
    const Line line = line_at(rest, pos);
    if (const auto id = marker_id(line.text)) markers.push_back({pos, line.next, *id});
    pos = line.next;
  }
  const std::size_t preamble_end = markers.empty() ? rest.size() : markers[0].start;
  // The LF before the first marker belongs to neither side: with "hi" on the line above, the
  // marker starts at 3 and the preamble is 2 bytes long. Without markers there is no such LF, and
  // the whole rest is the preamble.
  const std::string_view preamble = rest.substr(0, preamble_end == 0 ? 0 : preamble_end - (markers.empty() ? 0 : 1));
  if (!utf8::trim(preamble).empty()) out.blocks.push_back(parse_block_chunk(std::nullopt, preamble));
  out.blocks.reserve(out.blocks.size() + markers.size());
  for (std::size_t k = 0; k < markers.size(); ++k) {
    const std::size_t begin = markers[k].next;
    // A chunk leaves out the LF before the next marker, hence end - 1 below. The last chunk has no
    // such LF to give up, so its end is set one past the size. A marker on the final line without
    // an LF has begin npos, and one directly followed by another marker has begin equal to end;
    // both get an empty chunk.
    const std::size_t end = k + 1 < markers.size() ? markers[k + 1].start : rest.size() + 1;
    const std::string_view chunk = begin == npos || begin >= end ? std::string_view{} : rest.substr(begin, end - 1 - begin);
    out.blocks.push_back(parse_block_chunk(markers[k].id, chunk));
  }
  return out;
}

}  // namespace ostrel::markdown
