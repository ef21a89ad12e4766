// Day-file reader on arbitrary bytes, followed by what the app does with its result:
// the reconcile plan against a database holding every block's id, writing the day again,
// and the derived text facts of every body. Nothing may crash, hang or read out of bounds;
// a file the writer wrote must read back with one block per entry (unless a body holds
// a marker line or an id holds " -->").
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "markdown/dayfile.h"
#include "markdown/derive.h"
#include "markdown/reconcile.h"

using namespace ostrel::markdown;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedDayFile parsed = parse_day_file(text);

  std::vector<DbDoc> db;
  SerializeDayFileInput again{parsed.header.date.value_or(""), parsed.header.generated_at.value_or(""), {},
                              parsed.tombstones};
  bool marker_in_body = false;
  const auto cleaned = [](std::string s) {
    std::erase_if(s, [](char c) { return c == '\n' || c == '\r'; });
    return s;
  };
  for (const ParsedBlock& b : parsed.blocks) {
    if (b.id) db.push_back({*b.id, b.rev, b.created_at.value_or("2025-03-14T08:00:00Z")});
    again.blocks.push_back({b.id.value_or(""), b.created_at.value_or(""), b.updated_at.value_or(""),
                            b.rev.value_or(""), b.base, b.tags, b.body});
    // A marker line inside a body, or an id that holds " -->" once written, changes the block count.
    marker_in_body = marker_in_body || b.body.find("<!-- nuvra:entry ") != std::string::npos ||
                     (b.id && cleaned(*b.id).find(" -->") != std::string::npos);
    (void)extract_title(b.body);
    (void)journal_heading(b.body);
    (void)extract_hashtags(b.body);
    (void)hashtag_spans(b.body);
  }
  (void)reconcile_day(db, parsed);

  const std::string written = serialize_day_file(again);
  const ParsedDayFile reread = parse_day_file(written);
  if (!marker_in_body && reread.blocks.size() != again.blocks.size()) std::abort();
  return 0;
}
