/*
 * Pins how lines of task Markdown become task, section or passthrough values, how those values are
 * written back, and how the same document passes through JSON. Reader cases compare whole TaskLine
 * values, so a field the case leaves alone must come back equal to its default. Writer and JSON
 * cases compare exact text, which fixes token order, spacing and quoting. The round trip joins
 * both sides: the first write may change the text, but it must read back as an equal document.
 */
#include "records/tasks_md.h"

#include <gtest/gtest.h>

#include "records/calendar.h"

namespace ostrel::records {
namespace {

TaskLine task(std::string title, std::string state = "inbox") {
  TaskLine t;
  t.title = std::move(title);
  t.state = std::move(state);
  return t;
}

// Returns a value, so it can't use gtest's ASSERT macros, which need a void function. A line that
// isn't a task records a failure and yields an empty TaskLine, and the caller's loop goes on.
TaskLine only_task(const std::string& line) {
  const TasksMdDoc doc = read_tasks_md(line);
  EXPECT_EQ(doc.lines.size(), 1u);
  const auto* t = std::get_if<TaskLine>(&doc.lines[0]);
  EXPECT_NE(t, nullptr) << line;
  return t ? *t : TaskLine{};
}

TEST(TasksMd, ReadsTaskLines) {
  struct Case {
    std::string line;
    TaskLine want;
  } cases[] = {
      {"  * [X] Pay rent", task("Pay rent", "done")},
      {"- [ ] Call mom @context:phone @waiting:bank due:2024-02-29 <!-- id:abc rev:r1 -->", [] {
         TaskLine t = task("Call mom");
         // 2024-02-29 lies 19,782 days after 1970-01-01, and 19,782 × 86,400,000 ms gives this UTC
         // midnight.
         t.context = "phone", t.waiting_reason = "bank", t.due_at = 1'709'164'800'000, t.id = "abc", t.rev = "r1";
         return t;
       }()},
      {R"(- [ ] Ask @waiting:"the   bank" defer:1970-01-02)", [] {
         TaskLine t = task("Ask");
         t.waiting_reason = "the bank", t.defer_at = 86'400'000;
         return t;
       }()},
      // Unquoted words after a token stop the backward scan: all of it is title.
      {"- [ ] Ask @context:x @waiting:the bank", task("Ask @context:x @waiting:the bank")},
      {"- [ ] Note: buy milk", task("Note: buy milk")},
      {"- [ ] Buy milk note:", [] {
         TaskLine t = task("Buy milk");
         // A last word ending in a colon counts as a token and leaves the title; "Note:" above
         // stays because plain words follow it.
         t.extra_tokens = {"note:"};
         return t;
       }()},
      {"- [x] Fix sink @status:next", task("Fix sink", "next")},
      {"- [ ] Wait @status:waiting", [] {
         TaskLine t = task("Wait");
         t.extra_tokens = {"@status:waiting"};
         return t;
       }()},
      {"- [x] Wait @status:waiting zz:1", [] {
         TaskLine t = task("Wait", "done");
         // The waiting status moves behind zz:1, although it came first in the line, and the
         // ticked box decides the state. @status:Done in the next case keeps its place among the
         // extras instead.
         t.extra_tokens = {"zz:1", "@status:waiting"};
         return t;
       }()},
      {"- [ ] Bad due:2023-02-29 due:2024-13-01 due:24-01-01 @status:Done Due:2024-01-01 @energy:max "
       "due:\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94-01-01 @waiting:\"\" @waiting:",
       [] {
         TaskLine t = task("Bad");
         // A token with a refused value is kept word for word, not dropped: 2023 has no 29
         // February, the key must be lower case, and a waiting reason can't be empty.
         t.extra_tokens = {"due:2023-02-29", "due:2024-13-01", "due:24-01-01", "@status:Done", "Due:2024-01-01",
                           "@energy:max", "due:\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94-01-01",
                           "@waiting:\"\"", "@waiting:"};
         return t;
       }()},
      {"- [ ] a   b\t c\r", task("a b c")},
      {"+ [ ] x <!-- id:1 --> y", task("x <!-- id:1 --> y")},
      {"- [ ] @context: @energy:low @energy:high @project:p", [] {
         TaskLine t = task("");
         // A repeated energy keeps its last value, and a bare @context: sets an empty string
         // rather than leaving the field unset. With nothing but tokens the title is empty.
         t.context = "", t.energy = "high", t.project = "p";
         return t;
       }()},
      {"- [ ] t <!--id:1 junk id:2 rev:-->", [] {
         TaskLine t = task("t");
         // The last id in the comment wins, junk is skipped, and rev is present but empty.
         t.id = "2", t.rev = "";
         return t;
       }()},
      {"- [ ] ", task("")},
  };
  for (const Case& c : cases) EXPECT_EQ(only_task(c.line), c.want) << c.line;
}

TEST(TasksMd, OtherLines) {
  // Eight line feeds give nine lines, the last one empty. A box needs a space after it to make a
  // task, and a carriage return stays in passthrough text.
  const TasksMdDoc doc = read_tasks_md("## Later\n# Title\n####### x\n##x\n- [ ]\n-[ ] y\n\nplain\r\n");
  const TasksMdDoc want{{SectionLine{"## Later"}, PassthroughLine{"# Title"}, PassthroughLine{"####### x"},
                         PassthroughLine{"##x"}, PassthroughLine{"- [ ]"}, PassthroughLine{"-[ ] y"},
                         PassthroughLine{""}, PassthroughLine{"plain\r"}, PassthroughLine{""}}};
  EXPECT_EQ(doc, want);
  EXPECT_EQ(read_tasks_md("").lines, std::vector<TasksMdLine>{PassthroughLine{""}});
}

TEST(TasksMd, WritesTasks) {
  TaskLine full = task("t", "next");
  full.context = "c", full.project = "p", full.energy = "low", full.waiting_reason = "the bank";
  // One millisecond before 1970 belongs to 1969-12-31, so the day is rounded down, not toward
  // zero.
  full.due_at = -1, full.defer_at = -377'705'116'800'000, full.extra_tokens = {"zz:1"};
  full.id = "i", full.rev = "r";
  TaskLine rev_only = task("", "trash");
  rev_only.rev = "r";
  TaskLine year_minus5 = task("y");
  // The sign counts toward the four-character year: -5 becomes -005, while -9999 takes five.
  year_minus5.due_at = utc_ymd_ms(-5, 3, 1);
  struct Case {
    TaskLine task;
    std::string want;
  } cases[] = {
      {task("Pay rent", "done"), "- [x] Pay rent"},
      {task("x", "inbox"), "- [ ] x"},
      {task("", "inbox"), "- [ ] "},
      {rev_only, "- [x]  @status:trash <!-- rev:r -->"},
      {full, "- [ ] t @status:next @context:c @project:p @energy:low @waiting:\"the bank\" due:1969-12-31 "
             "defer:-9999-01-01 zz:1 <!-- id:i rev:r -->"},
      {year_minus5, "- [ ] y due:-005-03-01"},
      {task("odd", "whatever"), "- [ ] odd @status:whatever"},
  };
  for (const Case& c : cases) EXPECT_EQ(serialize_task(c.task).value(), c.want);

  TaskLine late = task("late");
  // The first millisecond of the year 10000; one less is the last the writer accepts.
  late.due_at = 253'402'300'800'000;
  EXPECT_EQ(serialize_task(late).error().message(),
            "Storage error: date ms 253402300800000 out of range: timestamp was not in range");
  late.due_at = 253'402'300'799'999;
  EXPECT_EQ(serialize_task(late).value(), "- [ ] late due:9999-12-31");
}

// What the writer writes reads back as the same document, and what it leaves alone
// (sections, passthrough and empty lines, the final line feed) comes back byte for byte.
TEST(TasksMd, RoundTrip) {
  const std::string text =
      "# Groceries\n"
      "\n"
      "## Today\n"
      "  * [X] Pay rent\n"
      "- [ ] Call mom @context:phone @waiting:bank due:2024-02-29 <!-- id:abc rev:r1 -->\n"
      "- [ ] Ask @waiting:\"the bank\" @status:waiting\n"
      "- [x] Wait @status:waiting\n"
      "- [ ] Note: buy milk @energy:max\n"
      "- [ ]   @context:c\n"
      "- [ ] \n"
      "- [x] gone @status:trash\n"
      "- [ ] x <!-- a --> y\n"
      "not a task\r\n"
      "\tindented\n";
  const TasksMdDoc first = read_tasks_md(text);
  const std::string written = write_tasks_md(first).value();
  // The indented "* [X]" line is written as "- [x]", so the documents are compared, not the texts.
  EXPECT_EQ(read_tasks_md(written), first) << written;
  EXPECT_EQ(written.substr(0, 21), "# Groceries\n\n## Today");
  EXPECT_EQ(written.substr(written.size() - 22), "not a task\r\n\tindented\n");
}

TEST(TasksMd, Json) {
  const std::string line = "- [ ] Buy milk @context:home due:2024-05-01";
  const std::string want =
      R"({"lines":[{"kind":"task","title":"Buy milk","state":"inbox","context":"home","project":null,)"
      R"("energy":null,"waitingReason":null,"dueAt":1714521600000,"deferAt":null,"id":null,"rev":null,)"
      R"("extraTokens":[]},{"kind":"section","text":"## S"},{"kind":"passthrough","text":""}]})";
  EXPECT_EQ(parse_tasks_md(line + "\n## S\n"), want);
  // The final empty passthrough stands for the closing line feed: three lines joined by two line
  // feeds.
  EXPECT_EQ(serialize_tasks_md(want).value(), line + "\n## S\n");

  // Objects may carry unknown keys and leave out nullable fields, but not extraTokens, and no key
  // twice. Arrays give the fields by position, in the order the object form prints them: 86400000
  // sits eighth, where dueAt belongs.
  struct Case {
    std::string json;
    std::string want;  // the text, or "!" and a part of the error message
  } cases[] = {
      {R"({"lines":[{"kind":"task","title":"t","state":"next","extraTokens":["a:1"],"x":1}],"y":2})",
       "- [ ] t @status:next a:1"},
      {R"({"lines":[{"text":"p","kind":"passthrough"}]})", "p"},
      {R"([[["task","t","done",null,null,null,null,86400000,null,"i",null,[]],["section","## s"]]])",
       "- [x] t due:1970-01-02 <!-- id:i -->\n## s"},
      {R"({"lines":[]})", ""},
      {R"({"lines":[{"kind":"note","text":"x"}]})", "!Invalid JSON: unknown kind \"note\""},
      {R"({"lines":[{"kind":"task","title":"t","state":"inbox"}]})", "!Invalid JSON: missing field \"extraTokens\""},
      {R"({"lines":[{"kind":"task","title":"t","state":"inbox","extraTokens":[],"dueAt":1.5}]})", "!dueAt"},
      {R"({"lines":[{"kind":"section","text":"a","text":"b"}]})", "!duplicate key \"text\""},
      {R"({"lines":[]} [])", "!Invalid JSON: [json.exception.parse_error"},
      {R"({"line":[]})", "!missing field \"lines\""},
      {R"([[["section"]]])", "!invalid length"},
      {R"({"lines":[{"kind":"task","title":"t","state":"inbox","extraTokens":[],"dueAt":253402300800000}]})",
       "!Storage error: date ms 253402300800000 out of range"},
  };
  for (const Case& c : cases) {
    const auto r = serialize_tasks_md(c.json);
    if (c.want.starts_with("!")) {
      ASSERT_FALSE(r.ok()) << c.json;
      EXPECT_NE(r.error().message().find(c.want.substr(1)), std::string::npos) << r.error().message();
    } else {
      EXPECT_EQ(r.ok() ? *r : r.error().message(), c.want);
    }
  }
  EXPECT_EQ(serialize_tasks_md("{}").error().kind, RecordsError::Kind::InvalidJson);
}

}  // namespace
}  // namespace ostrel::records
