/*
 * Checks the rules records are held to before they are stored: SQL identifiers, body size, and the
 * conversion of times between epoch milliseconds and ISO text. Each test is a table of inputs with
 * the value or error expected, the limits tried on both sides.
 */
#include "records/record_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::records {
namespace {

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(RecordRules, Identifiers) {
  for (const char* good : {"documents", "_x1", "A_b9", "z"}) EXPECT_TRUE(validate_identifier(good).ok()) << good;
  // Letters outside ASCII are refused too, and the error carries the rejected text unchanged.
  for (const char* bad : {"", "1a", "doc-tags", "a b", "t;", "\xC3\xA9t\xC3\xA9"}) {
    auto r = validate_identifier(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error(), RecordsError::invalid_identifier(bad));
  }
}

TEST(RecordRules, Body) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // Whitespace, including the Unicode kinds, is ignored when deciding whether a body is empty but
  // counts towards its size: four spaces, x and six spaces make 11. The limit is inclusive and
  // measured in UTF-16 units, so five emoji exactly fill a limit of 10.
  const struct {
    std::string body;
    uint32_t limit;
    std::optional<RecordsError> error;
  } cases[] = {
      {"", 10, RecordsError::body_empty()},
      {" \t\r\n\xE3\x80\x80\xC2\xA0\xE2\x80\xA8", 10, RecordsError::body_empty()},
      {"x", 10, std::nullopt},
      {"0123456789", 10, std::nullopt},
      {"0123456789a", 10, RecordsError::too_large(11, 10)},
      {"    x     ", 10, std::nullopt},
      {"    x      ", 10, RecordsError::too_large(11, 10)},
      {repeat(emoji, 5), 10, std::nullopt},
      {repeat(emoji, 5) + "x", 10, RecordsError::too_large(11, 10)},
      {repeat(emoji, 100000), 200000, std::nullopt},
      {repeat(emoji, 100001), 200000, RecordsError::too_large(200002, 200000)},
      {"\xFF\xFE", 2, std::nullopt},  // each stray byte counts as one unit
  };
  for (const auto& c : cases) {
    auto r = validate_body(c.body, c.limit);
    if (c.error) {
      // The size is printed in place of the text, since the longest body here is 400,004 bytes.
      ASSERT_FALSE(r.ok()) << c.body.size();
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r.ok()) << c.body.size() << ": " << r.error().message();
    }
  }
  EXPECT_EQ(RecordsError::too_large(200002, 200000).message(), "Body is 200002 characters; the limit is 200000.");
}

TEST(RecordRules, EpochMsToIso) {
  // Milliseconds are written without trailing zeros, so 120 becomes .12, and a whole second has no
  // fraction. Negative times count back from the epoch: -1 is the last millisecond of 1969. Years
  // 0000 to 9999 can be written; a time outside them is an error whose wording depends on how far
  // out it lies.
  const struct {
    int64_t ms;
    const char* text;  // or the start of the error message
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {500, "1970-01-01T00:00:00.5Z"},
      {120, "1970-01-01T00:00:00.12Z"},
      {1709285400000, "2024-03-01T09:30:00Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {-62167219200000, "0000-01-01T00:00:00Z"},
      {253402300800000, "Storage error: timestamp 253402300800000 out of range: "},
      {-62167219200001, "Storage error: timestamp -62167219200001 \xE2\x86\x92 ISO: "},
      {-377705116800000, "Storage error: timestamp -377705116800000 \xE2\x86\x92 ISO: "},
      {-377705116800001, "Storage error: timestamp -377705116800001 out of range: "},
      {std::numeric_limits<int64_t>::min(), "Storage error: timestamp -9223372036854775808 out of range: "},
  };
  for (const auto& c : cases) {
    auto r = epoch_ms_to_iso(c.ms);
    const std::string got = r ? *r : r.error().message();
    // Just the length of the expected text is compared, which leaves the detail at the end of an
    // error message open.
    EXPECT_EQ(got.substr(0, std::string(c.text).size()), c.text) << c.ms;
  }
}

TEST(RecordRules, IsoToEpochMs) {
  // Digits finer than a millisecond are cut towards zero: 1.5 ms gives 1, and half a millisecond
  // before the epoch gives 0 and not -1. A time without a zone is refused because it names no
  // instant.
  const struct {
    const char* text;
    std::optional<int64_t> ms;
  } cases[] = {
      {"1970-01-01T00:00:00.0015Z", 1},
      {"1969-12-31T23:59:59.9995Z", 0},
      {"1969-12-31T23:59:59.999Z", -1},
      {"2024-03-01T09:30:00+01:00", 1709281800000},
      {"2024-03-01T09:30:00.25z", 1709285400250},
      {"2024-03-01 09:30", std::nullopt},
      {"2024-03-01T09:30:00", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = iso_to_epoch_ms(c.text);
    if (c.ms) {
      // No row expects -999, so a failed parse shows up as a mismatch and the result is not
      // dereferenced.
      EXPECT_EQ(r.ok() ? *r : -999, *c.ms) << c.text;
    } else {
      ASSERT_FALSE(r.ok()) << c.text;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(r.error().message().rfind(std::string("Storage error: created_at \"") + c.text +
                                              "\" not a tz-bearing instant: ",
                                          0),
                0u)
          << r.error().message();
    }
  }
}

}  // namespace
}  // namespace ostrel::records
