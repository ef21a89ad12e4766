/*
 * Checks the text of each kind of error and the quoted form used for ids and names inside it.
 * Quoting keeps printable characters, accented and Chinese ones included, and escapes quotes,
 * control characters, and marks or spaces that would not be visible on their own.
 */
#include "records/records_error.h"

#include <gtest/gtest.h>

namespace ostrel::records {
namespace {

TEST(RecordsError, Messages) {
  struct Case {
    RecordsError error;
    std::string want;
  } cases[] = {
      {RecordsError::body_empty(), "Body must not be empty."},
      {RecordsError::too_large(5, 3), "Body is 5 characters; the limit is 3."},
      {RecordsError::not_found("a\"b"), "No record with id \"a\\\"b\"."},
      {RecordsError::invalid_identifier("bad name"), "Invalid SQL identifier: \"bad name\"."},
      {RecordsError::store("disk full"), "Storage error: disk full"},
      {RecordsError::invalid_json("eof"), "Invalid JSON: eof"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.want);
  // Pins the number behind the enum value, which changes if a kind is inserted ahead of it.
  EXPECT_EQ(static_cast<int>(RecordsError::Kind::InvalidJson), 6);
}

TEST(RecordsError, QuotedForm) {
  // The text with the NUL is built with its length of 8, because without it the string would end
  // before that byte.
  struct Case {
    std::string text, want;
  } cases[] = {
      {"plain é 漢", "\"plain é 漢\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {std::string("t\tr\rn\nz\0", 8), "\"t\\tr\\rn\\nz\\0\""},
      {"\x01\x7F", "\"\\u{1}\\u{7f}\""},
      {"e\xCC\x81", "\"e\\u{301}\""},        // combining acute accent
      {"\xE2\x80\x8B", "\"\\u{200b}\""},     // zero-width space
      {"nb\xC2\xA0sp", "\"nb\\u{a0}sp\""},
      {"bad\xFF", "\"bad\\u{fffd}\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted(c.text), c.want);
}

}  // namespace
}  // namespace ostrel::records
