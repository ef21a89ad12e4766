// The editor's C entry points as a host sees them: unreadable arguments end the call with
// code 2 and a message naming the argument; readable ones reach the operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrel_editor_abi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Arguments made here are not released by the tests after a call; only buffers that come back go
// through take().
CoreBuffer buffer(const Bytes& bytes) {
  CoreCallStatus status{};
  CoreBuffer buf = ostrel_editor_buffer_from_bytes({static_cast<int32_t>(bytes.size()), bytes.data()}, &status);
  EXPECT_EQ(status.code, 0);
  return buf;
}
// The bytes are passed on unchecked, so ill-formed UTF-8 can be sent as text.
CoreBuffer buffer(const std::string& text) { return buffer(Bytes(text.begin(), text.end())); }

// The bytes of a result or error buffer, which is released.
std::string take(CoreBuffer buf) {
  // The bytes are copied out before the buffer is freed, and a null data pointer counts as length
  // 0.
  std::string bytes(reinterpret_cast<const char*>(buf.data), buf.data == nullptr ? 0 : buf.len);
  CoreCallStatus status{};
  ostrel_editor_buffer_free(buf, &status);
  EXPECT_EQ(status.code, 0);
  return bytes;
}

// Integers cross the boundary big-endian: 5 is sent as 0, 0, 0, 5.
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// A range is its start followed by its end, eight bytes in all.
Bytes range(uint32_t start, uint32_t end) {
  Bytes b = be32(start);
  for (uint8_t x : be32(end)) b.push_back(x);
  return b;
}

TEST(EditorEntryPoints, ContractVersion) { EXPECT_EQ(ostrel_editor_contract_version(), 30u); }

TEST(EditorEntryPoints, UnreadableArgumentsStopTheCall) {
  struct Case {
    const char* name;
    // The three operations share this shape (text, range, enum value), which lets one table drive
    // them all.
    CoreBuffer (*entry)(CoreBuffer, CoreBuffer, CoreBuffer, CoreCallStatus*);
    Bytes range;
    Bytes enumValue;
    const char* message;
  };
  // One byte short: the start takes four of the seven bytes and leaves three for the end, hence "3
  // < 4" in the message.
  Bytes seven = range(0, 0);
  seven.pop_back();
  // One byte too many: both fields can be read, but a leftover byte is an error as well.
  Bytes nine = range(0, 0);
  nine.push_back(0);
  const Case cases[] = {
      {"short range", ostrel_editor_fn_func_toggle_inline, seven, be32(1),
       "Failed to convert arg 'range':\nnot enough bytes remaining in buffer (3 < 4)"},
      {"long range", ostrel_editor_fn_func_toggle_inline, nine, be32(1),
       "Failed to convert arg 'range':\njunk data left in buffer after lifting (count: 1)"},
      {"mark 0", ostrel_editor_fn_func_toggle_inline, range(0, 0), be32(0),
       "Failed to convert arg 'mark':\nInvalid InlineMark enum value: 0"},
      {"mark 5", ostrel_editor_fn_func_toggle_inline, range(0, 0), be32(5),
       "Failed to convert arg 'mark':\nInvalid InlineMark enum value: 5"},
      {"block toggle 12", ostrel_editor_fn_func_toggle_block, range(0, 0), be32(12),
       "Failed to convert arg 'kind':\nInvalid BlockToggle enum value: 12"},
      {"template -1", ostrel_editor_fn_func_insert_template, range(0, 0), be32(0xFFFFFFFF),
       "Failed to convert arg 'template':\nInvalid InsertTemplate enum value: -1"},
  };
  for (const Case& c : cases) {
    // A fresh status for each row keeps one row's code and error buffer from being taken for the
    // next one's.
    CoreCallStatus status{};
    CoreBuffer result = c.entry(buffer("text"), buffer(c.range), buffer(c.enumValue), &status);
    EXPECT_EQ(status.code, 2) << c.name;
    EXPECT_EQ(take(status.errorBuf), c.message) << c.name;
    // A failed call hands back an empty buffer, so there is no result to release, only the error
    // message.
    EXPECT_EQ(result.data, nullptr) << c.name;
    EXPECT_EQ(result.len, 0u) << c.name;
  }

  // Scalar results fall back to 0.
  CoreCallStatus status{};
  // Three bytes cannot hold the first four-byte integer of a map. Since 0 could also be a real
  // offset, a host has to look at the status code to tell the two apart.
  EXPECT_EQ(ostrel_editor_fn_func_map_to_source(buffer(Bytes{0, 0, 0}), 7, &status), 0u);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take(status.errorBuf), "Failed to convert arg 'map':\nnot enough bytes remaining in buffer (3 < 4)");
}

TEST(EditorEntryPoints, AnyTextReachesTheOperation) {
  struct Case {
    std::string line;
    int8_t isTask;
  };
  // In the last row "\xC3" needs a continuation byte and "(" is not one. The line therefore starts
  // with a replacement character and is no task, but the call itself still succeeds.
  const Case cases[] = {
      {"", 0},
      {"- [x] done", 1},
      {"- [ ] \xFF\xFE", 1},    // ill-formed bytes are read as U+FFFD
      {"\xC3(- [ ] a", 0},
  };
  for (const Case& c : cases) {
    CoreCallStatus status{};
    EXPECT_EQ(ostrel_editor_fn_func_is_task_line(buffer(c.line), &status), c.isTask) << c.line;
    EXPECT_EQ(status.code, 0) << c.line;
  }
  CoreCallStatus status{};
  // The bad byte becomes U+FFFD, the tab and newline together become one space, and the trailing
  // space is dropped.
  EXPECT_EQ(take(ostrel_editor_fn_func_table_normalize_cell_text(buffer("a\xFF\t\nb "), &status)),
            "a\xEF\xBF\xBD b");
  // The CJK character is two columns wide and the replacement character one, which makes 3.
  EXPECT_EQ(ostrel_editor_fn_func_table_display_width(buffer("\xE4\xB8\xAD\xFF"), &status), 3u);
  EXPECT_EQ(status.code, 0);
}

// A list is a four-byte count followed by its items: here 1, then start 0, end 3 and kind 1, 16
// bytes in all. The expected strings are built with explicit lengths because they contain NUL
// bytes, which would otherwise end them early.
TEST(EditorEntryPoints, ResultsInTheirWireForm) {
  CoreCallStatus status{};
  // "# a": one heading block over scalars 0..3.
  EXPECT_EQ(take(ostrel_editor_fn_func_segment(buffer("# a"), buffer(be32(4)), &status)),
            std::string("\0\0\0\1" "\0\0\0\0" "\0\0\0\3" "\0\0\0\1", 16));
  // "x" is not a table: an absent optional.
  EXPECT_EQ(take(ostrel_editor_fn_func_parse_gfm_table(buffer("x"), &status)), std::string("\0", 1));
  // Lines are numbered from 0, and a text result is the bare bytes with no length in front.
  EXPECT_EQ(take(ostrel_editor_fn_func_toggle_task_line(buffer("- [ ] a"), 0, &status)), "- [x] a");
  EXPECT_EQ(status.code, 0);
}

}  // namespace
