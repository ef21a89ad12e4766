// Every operation returns on the deepest nesting and the longest delimiter
// runs a megabyte holds, on a thread with a small stack: nothing recurses as
// deep as the input goes.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "editor/editor.h"

namespace ostrel::editor {
namespace {

#ifdef NUVRA_SANITIZED
// A sanitized build runs each operation several times slower and its frames are larger: a quarter
// of the input nests far deeper than its stack holds all the same.
constexpr size_t kBytes = 1 << 18;
#else
constexpr size_t kBytes = 1 << 20;
#endif

std::string repeated(std::string_view unit, size_t bytes = kBytes) {
  std::string s;
  s.reserve(bytes);
  while (s.size() + unit.size() <= bytes) s += unit;
  return s;
}

// `open` and `close` around one letter, as often as the bytes allow.
std::string nested(std::string_view open, std::string_view close) {
  const size_t n = kBytes / (open.size() + close.size());
  return repeated(open, n * open.size()) + "a" + repeated(close, n * close.size());
}

// List items, each indented two more columns than the one above.
std::string indented_items() {
  std::string s;
  for (size_t depth = 0; s.size() < kBytes; ++depth) s += std::string(2 * depth, ' ') + "- a\n";
  return s;
}

// Runs `body` on a thread with a 512 KB stack.
void on_small_stack(const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

void every_operation(const std::string& s) {
  const uint32_t n = static_cast<uint32_t>(s.size());
  const Range all{0, n}, middle{n / 2, n / 2};
  EXPECT_FALSE(segment(s, {}).empty());
  EXPECT_FALSE(highlight_spans(s).empty());
  const OffsetMap map = offset_map(s, {});
  map_to_source(map, n / 2);
  map_to_visual(map, n / 2);
  render_model(s, {});
  selection_context(s, middle);
  toggle_inline(s, all, InlineMark::bold);
  toggle_block(s, all, BlockToggle::quote);
  toggle_block(s, middle, BlockToggle::codeFence);
  insert_template(s, middle, InsertTemplate::table);
  parse_task_list(s);
  is_task_line(s);
  toggle_task_line(s, 1000);
  const RichProjection rich = rich_projection(s, {4, true});
  source_to_rich(rich, n / 2);
  rich_to_source(rich, n / 2);
  if (const std::optional<GfmTable> t = parse_gfm_table(s)) serialize_gfm_table(*t);
  table_normalize_cell_text(s);
  table_display_width(s);
  const FormatResult f = format_source(s);
  EXPECT_EQ(f.map.visual_len, decode_utf8(f.new_source).size());
}

TEST(DeepInput, EveryOperationReturnsOnSmallStack) {
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"quote item", repeated(">- ")},
      {"quote spaced item", repeated("> - ")},
      {"item quote", repeated("- > ")},
      {"quote star item", repeated(">* ")},
      {"ordered quote", repeated("1. > ")},
      {"quote tab item", repeated(">\t-\t")},
      {"emphasis nested", nested("*", "*")},
      {"emphasis in brackets", nested("*[", "]*")},
      {"links nested", nested("[", "](u)")},
      {"star underscore", repeated("*_")},
      {"underscore backtick", repeated("_`")},
      {"backtick star underscore", repeated("`*_")},
      {"unclosed openers", repeated("*a_ [<")},
      {"indented items", indented_items()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    on_small_stack([&] { every_operation(c.source); });
  }
}

// Nesting up to the depth read is formatted; a line that opens more markers is left as written.
TEST(DeepInput, LinesPastTheDepthReadStayAsWritten) {
  const std::string shallow = repeated("1. ", 3 * 20) + "_a_\n";
  EXPECT_EQ(format_source(shallow).new_source, repeated("1. ", 3 * 20) + "*a*\n");
  const std::string deep = repeated("1. ", 3 * 40) + "_a_\n";
  EXPECT_EQ(format_source(deep).new_source, deep);
  const std::string quoted = repeated("> - ", 4 * 40) + "a  \n" + repeated("> - ", 4 * 40) + "b\n";
  EXPECT_EQ(format_source(quoted).new_source, quoted);
}

}  // namespace
}  // namespace ostrel::editor
