// Markdown task lists: check-box lines with trailing tokens and an id/rev comment, read into
// a structured document and written back. Every other line is carried over unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/records_error.h"
#include "result/result.h"

namespace ostrel::records {

struct TaskLine {
  std::string title;
  std::string state;  // one of the item state names when read; written as given
  std::optional<std::string> context;
  std::optional<std::string> project;
  std::optional<std::string> energy;
  std::optional<std::string> waiting_reason;
  std::optional<int64_t> due_at;    // 00:00 UTC of the date, in ms
  std::optional<int64_t> defer_at;  // likewise
  std::optional<std::string> id;
  std::optional<std::string> rev;
  std::vector<std::string> extra_tokens;  // unrecognised trailing tokens, as written

  bool operator==(const TaskLine&) const = default;
};

struct SectionLine {
  std::string text;
  bool operator==(const SectionLine&) const = default;
};

struct PassthroughLine {
  std::string text;
  bool operator==(const PassthroughLine&) const = default;
};

using TasksMdLine = std::variant<TaskLine, SectionLine, PassthroughLine>;

struct TasksMdDoc {
  std::vector<TasksMdLine> lines;
  bool operator==(const TasksMdDoc&) const = default;
};

// One line per "\n"-separated piece of the text; never fails.
TasksMdDoc read_tasks_md(std::string_view text);
// The lines joined by "\n", tasks in normal form. Fails only on a date outside -9999..9999.
Result<std::string, RecordsError> write_tasks_md(const TasksMdDoc& doc);

// The text of a check-box item after the box.
TaskLine parse_task_body(std::string_view body, bool checked);
Result<std::string, RecordsError> serialize_task(const TaskLine& task);

// "YYYY-MM-DD" (ASCII digits, a real date) to its UTC midnight in ms.
std::optional<int64_t> parse_date(std::string_view text);
Result<std::string, RecordsError> format_date(int64_t ms);

// The document as compact JSON {"lines":[...]}, each line tagged by "kind".
std::string tasks_md_doc_to_json(const TasksMdDoc& doc);
// Also takes the positional form of a record (an array of its values in field order, a
// line's tag first). Fails with the reader's message.
Result<TasksMdDoc, std::string> tasks_md_doc_from_json(std::string_view text);

// Text in, document JSON out.
std::string parse_tasks_md(std::string_view text);
// Document JSON in, markdown out; InvalidJson for a document that does not read.
Result<std::string, RecordsError> serialize_tasks_md(std::string_view doc_json);

}  // namespace ostrel::records
