/*
 * Turns a Markdown task list into a document of lines and back, with JSON as the second form of
 * the same document. Text is cut at newlines and each line becomes a task, a section or a
 * passthrough; the last two keep their text untouched, while a task is taken apart into title,
 * tokens and trailer. Writing rebuilds a task line from its fields, so its spacing, bullet and
 * token order are normalised, and tokens that were not understood travel along as extra tokens. No
 * state is shared between calls except the compiled patterns.
 */
#include "records/tasks_md.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "records/calendar.h"
#include "records/items.h"
#include "records/json_strict.h"
#include "text/regex.h"
#include "text/utf8.h"

namespace ostrel::records {
namespace {

using text::Regex;

// Words joined by single spaces.
std::string join_words(const std::vector<std::string_view>& words, size_t begin, size_t end) {
  // The range is half open and an empty one gives an empty string. Runs of white space in the
  // source come out as one space, in titles and in quoted values alike.
  std::string out;
  for (size_t k = begin; k < end; ++k) {
    if (k > begin) out += ' ';
    out += words[k];
  }
  return out;
}

// Group 3 is the box and group 4 the body. Indent and bullet are matched but not passed on, so "
// * [x] a" is written back as "- [x] a". White space after the box is required: a bare "- [ ]" is
// no task.
const Regex& task_re() {
  static const Regex re(R"re(^(\s*)([-*+])\s+\[([ xX])\]\s+(.*)$)re");
  return re;
}
// A single "#" heading does not match and stays a passthrough line, as does "##" without a word
// after it.
const Regex& section_re() {
  static const Regex re(R"re(^#{2,6}\s+\S)re");
  return re;
}
// Tied to the end of the body: a comment that has only plain words after it stays part of the
// title. The leading \s* takes the gap before the comment along.
const Regex& trailer_re() {
  static const Regex re(R"re(\s*<!--\s*(.*?)\s*-->\s*$)re");
  return re;
}
const Regex& quoted_re() {
  static const Regex re(R"re(^"(.*)"$)re");
  return re;
}
const Regex& iso_date_re() {
  static const Regex re(R"re(^(\d{4})-(\d{2})-(\d{2})$)re");
  return re;
}
const Regex& token_shape_re() {
  static const Regex re(R"re((?i)^@?[a-z][a-z-]*:)re");
  return re;
}

// On success `rest` is a view into `token` and lives no longer than it; on failure `rest` is left
// as it was. A token shorter than the prefix simply compares unequal.
bool take_prefix(std::string_view token, std::string_view prefix, std::string_view& rest) {
  if (token.substr(0, prefix.size()) != prefix) return false;
  rest = token.substr(prefix.size());
  return true;
}

// The trailing tokens of the words, in line order; `end` becomes the count of title words.
std::vector<std::string> take_trailing_tokens(const std::vector<std::string_view>& words, size_t& end) {
  // Works from the last word backwards. For `Buy milk @waiting:"for parts" due:2024-05-01`, end
  // goes from 5 to 4 with the due token, then to 2 with the two words of the quoted value; no
  // further word has a token's shape, so "Buy milk" remains as title.
  std::vector<std::string> reversed;
  while (end > 0) {
    size_t k = end - 1;
    while (!token_shape_re().matches(words[k])) {
      // No token starts anywhere in the remaining words, so `end` stays put and they all belong to
      // the title.
      if (k == 0) return {reversed.rbegin(), reversed.rend()};
      --k;
    }
    std::string token = join_words(words, k, end);
    if (k != end - 1) {
      // Several words form one token only as a quoted value that white space split.
      const std::string_view value = std::string_view(token).substr(token.find(':') + 1);
      // For "due:2024-05-01 soon" the value is unquoted, so the scan stops with both words still
      // in the title; tokens found further right are kept.
      if (value.size() < 2 || value.front() != '"' || value.back() != '"') break;
    }
    reversed.push_back(std::move(token));
    end = k;
  }
  return {reversed.rbegin(), reversed.rend()};
}

// The task pattern is tried first, and whatever matches neither pattern is passed through, so
// reading a line cannot be refused.
TasksMdLine read_line(std::string_view line) {
  if (const auto m = task_re().find(line)) {
    const std::string_view box = m->group(line, 3);
    return parse_task_body(m->group(line, 4), box == "x" || box == "X");
  }
  if (section_re().matches(line)) return SectionLine{std::string(line)};
  return PassthroughLine{std::string(line)};
}

OrderedJson line_to_json(const TasksMdLine& line) {
  OrderedJson j = OrderedJson::object();
  // The last branch relies on PassthroughLine being the one alternative left; a new line type
  // needs its own branch, or std::get throws.
  if (const auto* t = std::get_if<TaskLine>(&line)) {
    j["kind"] = "task";
    j["title"] = t->title;
    j["state"] = t->state;
    j["context"] = or_null(t->context);
    j["project"] = or_null(t->project);
    j["energy"] = or_null(t->energy);
    j["waitingReason"] = or_null(t->waiting_reason);
    j["dueAt"] = or_null(t->due_at);
    j["deferAt"] = or_null(t->defer_at);
    j["id"] = or_null(t->id);
    j["rev"] = or_null(t->rev);
    j["extraTokens"] = t->extra_tokens;
  } else if (const auto* s = std::get_if<SectionLine>(&line)) {
    j["kind"] = "section";
    j["text"] = s->text;
  } else {
    j["kind"] = "passthrough";
    j["text"] = std::get<PassthroughLine>(line).text;
  }
  return j;
}

// Field names of a task line, in order; the positional form lists values in this order.
constexpr std::array<const char*, 11> kTaskKeys = {"title", "state", "context", "project", "energy",
                                                   "waitingReason", "dueAt", "deferAt", "id", "rev",
                                                   "extraTokens"};

// Turns the positional form of a record into its keyed form.
Result<Json, std::string> keyed(const Json& values, const std::vector<const char*>& keys, const char* what) {
  // The positional form cannot leave a field out: a task with 10 values is refused, since 11 are
  // expected. The check also keeps values[k] below within range.
  if (values.size() != keys.size()) {
    return err("invalid length " + std::to_string(values.size()) + " for " + what + ", expected " +
               std::to_string(keys.size()));
  }
  Json out = Json::object();
  for (size_t k = 0; k < keys.size(); ++k) out[keys[k]] = values[k];
  return out;
}

// Accepts a keyed object or an array led by the kind, such as ["section", "## Today"], and brings
// both to the keyed form before reading fields.
Result<TasksMdLine, std::string> line_from_json(const Json& raw) {
  Json j;
  if (raw.is_array()) {
    if (raw.empty()) return err(std::string("invalid length 0 for a line, expected a kind first"));
    auto kind = as_text(raw[0], "kind");
    if (!kind) return err(std::move(kind).error());
    const Json rest(raw.begin() + 1, raw.end());
    // Any kind but "task" is treated as a single text here; an unknown one of that length is
    // refused further down, by name.
    auto fields = *kind == "task" ? keyed(rest, {kTaskKeys.begin(), kTaskKeys.end()}, "a task line")
                                  : keyed(rest, {"text"}, "a line");
    if (!fields) return err(std::move(fields).error());
    j = std::move(*fields);
    // `keyed` fills in only the listed fields, so the kind has to be put back for the shared
    // reading below.
    j["kind"] = *kind;
  } else if (raw.is_object()) {
    j = raw;
  } else {
    return err(std::string("invalid type: expected a line object, got ") + raw.type_name());
  }

  auto kind = read_text(j, "kind");
  if (!kind) return err(std::move(kind).error());
  if (*kind == "section" || *kind == "passthrough") {
    auto text = read_text(j, "text");
    if (!text) return err(std::move(text).error());
    if (*kind == "section") return TasksMdLine(SectionLine{std::move(*text)});
    return TasksMdLine(PassthroughLine{std::move(*text)});
  }
  if (*kind != "task") {
    return err("unknown kind \"" + *kind + "\", expected one of \"task\", \"section\", \"passthrough\"");
  }
  TaskLine t;
  // Collects the outcome of all the reads, so one check after the last field decides whether the
  // task is returned.
  FieldReads reads;
  reads.take(read_text(j, "title"), t.title);
  reads.take(read_text(j, "state"), t.state);
  reads.take(read_opt_text(j, "context"), t.context);
  reads.take(read_opt_text(j, "project"), t.project);
  reads.take(read_opt_text(j, "energy"), t.energy);
  reads.take(read_opt_text(j, "waitingReason"), t.waiting_reason);
  reads.take(read_opt_int(j, "dueAt"), t.due_at);
  reads.take(read_opt_int(j, "deferAt"), t.defer_at);
  reads.take(read_opt_text(j, "id"), t.id);
  reads.take(read_opt_text(j, "rev"), t.rev);
  reads.take(read_text_list(j, "extraTokens"), t.extra_tokens);
  if (reads.failed()) return err(std::move(*reads.failed()));
  return TasksMdLine(std::move(t));
}

}  // namespace

TaskLine parse_task_body(std::string_view body, bool checked) {
  TaskLine task;
  std::string_view main = body;
  // The trailer has to go before the words are split. Otherwise "rev:3 -->" would be the last
  // token candidate, fail the quote test and leave the whole trailer in the title.
  if (const auto m = trailer_re().find(body)) {
    main = body.substr(0, m->begin());
    // A repeated id: or rev: replaces the earlier one; other words in the trailer are skipped.
    for (std::string_view word : text::split_white_space(m->group(body, 1))) {
      std::string_view rest;
      if (take_prefix(word, "id:", rest)) {
        task.id = std::string(rest);
      } else if (take_prefix(word, "rev:", rest)) {
        task.rev = std::string(rest);
      }
    }
  }

  const std::vector<std::string_view> words = text::split_white_space(main);
  size_t end = words.size();
  // Must run before the title is joined, because it lowers `end` to the number of title words.
  const std::vector<std::string> tokens = take_trailing_tokens(words, end);
  task.title = join_words(words, 0, end);

  // Held back until all tokens are read, since a waiting status depends on a reason that may stand
  // later in the line.
  std::optional<std::string> status;
  for (const std::string& token : tokens) {
    std::string_view rest;
    // Becomes false for an unknown token or a refused value, which then goes to the extra tokens
    // verbatim: "due:tomorrow" survives as text and leaves due_at unset. When a field is given
    // twice with accepted values, the later one wins.
    bool used = true;
    if (take_prefix(token, "@status:", rest)) {
      used = state_from_wire(rest).has_value();
      if (used) status = std::string(rest);
    } else if (take_prefix(token, "@context:", rest)) {
      task.context = std::string(rest);
    } else if (take_prefix(token, "@project:", rest)) {
      task.project = std::string(rest);
    } else if (take_prefix(token, "@energy:", rest)) {
      used = energy_from_wire(rest).has_value();
      if (used) task.energy = std::string(rest);
    } else if (take_prefix(token, "@waiting:", rest)) {
      // Only this token loses its quotes, and the writer puts them back; other values keep theirs.
      // A blank reason such as `@waiting:""` counts as unused.
      const auto q = quoted_re().find(rest);
      const std::string_view reason = q ? q->group(rest, 1) : rest;
      used = !text::trim_white_space(reason).empty();
      if (used) task.waiting_reason = std::string(reason);
    } else if (take_prefix(token, "due:", rest)) {
      const auto ms = parse_date(rest);
      used = ms.has_value();
      if (used) task.due_at = ms;
    } else if (take_prefix(token, "defer:", rest)) {
      const auto ms = parse_date(rest);
      used = ms.has_value();
      if (used) task.defer_at = ms;
    } else {
      used = false;
    }
    if (!used) task.extra_tokens.push_back(token);
  }

  // The box gives the default and an accepted status overrides it. Waiting without a reason does
  // not: "[ ] Call @status:waiting" becomes "inbox", with the status kept as an extra token.
  task.state = checked ? "done" : "inbox";
  if (status) {
    if (*status == "waiting" && !task.waiting_reason) {
      task.extra_tokens.push_back("@status:waiting");
    } else {
      task.state = *status;
    }
  }
  return task;
}

std::optional<int64_t> parse_date(std::string_view text) {
  const auto m = iso_date_re().find(text);
  if (!m) return std::nullopt;
  // \d also takes other scripts' digits; dates are ASCII only (10 bytes then).
  if (text.size() != 10) return std::nullopt;
  // Gives -1 for a character that is no ASCII digit, which real parts cannot be. "2024" builds up
  // as 2, 20, 202, 2024.
  const auto number = [&](size_t group) {
    int64_t v = 0;
    for (char c : m->group(text, group)) {
      if (c < '0' || c > '9') return int64_t{-1};
      v = v * 10 + (c - '0');
    }
    return v;
  };
  const int64_t y = number(1), mo = number(2), d = number(3);
  if (y < 0 || mo < 0 || d < 0) return std::nullopt;
  // Month and day have only been checked for being digits so far; their ranges are left to this
  // call.
  return utc_ymd_ms(y, mo, d);
}

Result<std::string, RecordsError> format_date(int64_t ms) {
  const auto ymd = ymd_of(ms);
  if (!ymd) {
    return err(RecordsError::store("date ms " + std::to_string(ms) + " out of range: timestamp was not in range"));
  }
  char buf[32];
  // Zero padding yields the ten-character form that parse_date accepts for four-digit years. The
  // time of day is not written.
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(ymd->year), ymd->month, ymd->day);
  return std::string(buf);
}

Result<std::string, RecordsError> serialize_task(const TaskLine& task) {
  std::vector<std::string> tokens;
  // The box alone expresses "inbox" and "done". "trash" needs both marks: a ticked box and
  // "@status:trash", without which it would be read back as "done".
  if (task.state != "inbox" && task.state != "done") tokens.push_back("@status:" + task.state);
  if (task.context) tokens.push_back("@context:" + *task.context);
  if (task.project) tokens.push_back("@project:" + *task.project);
  if (task.energy) tokens.push_back("@energy:" + *task.energy);
  // The quotes let a reason of several words be recognised as one token when the line is read
  // again.
  if (task.waiting_reason) tokens.push_back("@waiting:\"" + *task.waiting_reason + "\"");
  if (task.due_at) {
    auto date = format_date(*task.due_at);
    if (!date) return err(date.error());
    tokens.push_back("due:" + *date);
  }
  if (task.defer_at) {
    auto date = format_date(*task.defer_at);
    if (!date) return err(date.error());
    tokens.push_back("defer:" + *date);
  }
  tokens.insert(tokens.end(), task.extra_tokens.begin(), task.extra_tokens.end());

  std::string line = "- [";
  line += task.state == "done" || task.state == "trash" ? 'x' : ' ';
  line += "] " + task.title;
  for (const std::string& t : tokens) line += " " + t;
  // Comes last because the trailer is recognised only at the end of the line, for example "<!--
  // id:7 rev:3 -->".
  if (task.id || task.rev) {
    line += " <!--";
    if (task.id) line += " id:" + *task.id;
    if (task.rev) line += " rev:" + *task.rev;
    line += " -->";
  }
  return line;
}

TasksMdDoc read_tasks_md(std::string_view text) {
  TasksMdDoc doc;
  // Exactly one line more than there are newlines: "a\n" gives "a" and an empty line, and an empty
  // text gives one empty line.
  doc.lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    doc.lines.push_back(read_line(text.substr(start, nl == std::string_view::npos ? nl : nl - start)));
    if (nl == std::string_view::npos) return doc;
    start = nl + 1;
  }
}

Result<std::string, RecordsError> write_tasks_md(const TasksMdDoc& doc) {
  std::string out;
  for (size_t k = 0; k < doc.lines.size(); ++k) {
    // Newlines go between lines and not after the last; the empty line read after a final newline
    // is what restores it.
    if (k > 0) out += '\n';
    const TasksMdLine& line = doc.lines[k];
    if (const auto* t = std::get_if<TaskLine>(&line)) {
      auto text = serialize_task(*t);
      // A date that cannot be formatted abandons the whole text, so no partial output is returned.
      if (!text) return err(text.error());
      out += *text;
    } else if (const auto* s = std::get_if<SectionLine>(&line)) {
      out += s->text;
    } else {
      out += std::get<PassthroughLine>(line).text;
    }
  }
  return out;
}

std::string tasks_md_doc_to_json(const TasksMdDoc& doc) {
  OrderedJson lines = OrderedJson::array();
  for (const TasksMdLine& line : doc.lines) lines.push_back(line_to_json(line));
  OrderedJson j = OrderedJson::object();
  j["lines"] = std::move(lines);
  return dump_compact(j);
}

Result<TasksMdDoc, std::string> tasks_md_doc_from_json(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return err(std::move(parsed).error());
  // Points into `parsed`, which must stay alive and unchanged until the loop is done.
  const Json* lines = nullptr;
  if (parsed->is_array()) {
    // The positional form of a document is an array holding just the array of lines.
    if (parsed->size() != 1) {
      return err("invalid length " + std::to_string(parsed->size()) + " for a document, expected 1");
    }
    lines = &(*parsed)[0];
  } else if (parsed->is_object()) {
    const auto it = parsed->find("lines");
    if (it == parsed->end()) return err(std::string("missing field \"lines\""));
    lines = &*it;
  } else {
    return err(std::string("invalid type: expected a document object, got ") + parsed->type_name());
  }
  if (!lines->is_array()) return err(std::string("invalid type for \"lines\": expected an array"));
  TasksMdDoc doc;
  for (const Json& raw : *lines) {
    auto line = line_from_json(raw);
    // The first bad line refuses the whole document.
    if (!line) return err(std::move(line).error());
    doc.lines.push_back(std::move(*line));
  }
  return doc;
}

std::string parse_tasks_md(std::string_view text) { return tasks_md_doc_to_json(read_tasks_md(text)); }

// Malformed JSON and ill-formed lines are reported as invalid_json, whereas a date out of range
// keeps the store error from format_date.
Result<std::string, RecordsError> serialize_tasks_md(std::string_view doc_json) {
  auto doc = tasks_md_doc_from_json(doc_json);
  if (!doc) return err(RecordsError::invalid_json(std::move(doc).error()));
  return write_tasks_md(*doc);
}

}  // namespace ostrel::records
