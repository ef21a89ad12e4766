/*
 * Checks the JSON form of an Item in both directions: the exact text written, the return of every
 * field through a write and a read, and the inputs the reader refuses together with the part of
 * the error that names the cause.
 */
#include "records/item_json.h"

#include <gtest/gtest.h>

namespace ostrel::records {
namespace {

// Unset optional fields are written as null, except the device id and lamport, whose keys are left
// out altogether. The text is compared whole, so key order counts too.
const std::string kMinimal =
    R"({"id":"i1","body":"b","title":null,"state":"inbox","projectId":null,"contextId":null,"dueAt":null,)"
    R"("deferAt":null,"energy":null,"timeEstimateMinutes":null,"sortKey":null,"decidedOn":null,"nextOn":null,)"
    R"("waitingOn":null,"tags":[],"people":[],"createdAt":1,"updatedAt":2,"completedAt":null,"deletedAt":null})";

TEST(ItemJson, WritesEveryKeyInOrder) {
  Item item;
  item.id = "i1";
  item.body = "b";
  item.created_at = 1;
  item.updated_at = 2;
  EXPECT_EQ(item_to_json(item), kMinimal);

  item.device_id = "D";
  item.lamport = -4;
  item.energy = Energy::High;
  item.state = ItemState::InProgress;
  const std::string json = item_to_json(item);
  EXPECT_NE(json.find(R"("state":"in-progress")"), std::string::npos);
  EXPECT_NE(json.find(R"("energy":"high")"), std::string::npos);
  // The expected ending is 45 characters long, so this pins both the order of the last keys and
  // that nothing follows them.
  EXPECT_EQ(json.substr(json.size() - 45), R"("deletedAt":null,"deviceId":"D","lamport":-4})");
}

// The values are picked to break a careless codec: a quote and a newline need escaping, the title
// mark is multi-byte UTF-8, and the extreme 64-bit times would lose digits if they passed through
// a double.
TEST(ItemJson, RoundTrip) {
  Item item;
  item.id = "i\"1";
  item.body = "line\nline \xE2\x9C\x93";
  item.title = "T";
  item.state = ItemState::Waiting;
  item.project_id = "p";
  item.context_id = "c";
  item.due_at = -1;
  item.defer_at = std::numeric_limits<int64_t>::max();
  item.energy = Energy::Low;
  item.time_estimate_minutes = 30;
  item.sort_key = "a0V";
  item.decided_on = 0;
  item.next_on = 5;
  item.waiting_on = "bank";
  item.tags = {"a", "b"};
  item.people = {"ann"};
  item.created_at = std::numeric_limits<int64_t>::min();
  item.updated_at = 2;
  item.completed_at = 3;
  item.deleted_at = 4;
  item.device_id = "D";
  item.lamport = 9;
  Item bare;
  bare.id = "x";
  // The bare item shows that a device id and lamport missing from the JSON come back unset rather
  // than as empty text or 0.
  for (const Item& i : {item, bare}) {
    const auto back = item_from_json(item_to_json(i));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, i);
  }
}

// Optional keys may be missing or null, but tags must be an array. Integers must be written as
// such: 1e3 is refused although it is whole, and 9223372036854775808 is one above the 64-bit
// maximum. Unknown keys are ignored, yet a repeated key is refused even inside one of them.
TEST(ItemJson, Reading) {
  // The closing brace is left off so that each case can append its own keys; the case that adds
  // nothing is cut-off JSON.
  const std::string base = R"("id":"i","body":"b","state":"next","people":[],"createdAt":1,"updatedAt":2)";
  struct Case {
    std::string json;
    bool ok;
    const char* needle;  // part of the error text
  } cases[] = {
      {"{" + base + R"(,"tags":[]})", true, ""},
      {"{" + base + R"(,"tags":[],"dueAt":null,"title":null,"extra":{"x":[1,2]}})", true, ""},
      {"{" + base + "}", false, "tags"},
      {"{" + base + R"(,"tags":null})", false, "tags"},
      {"{" + base + R"(,"tags":[],"dueAt":1.5})", false, "dueAt"},
      {"{" + base + R"(,"tags":[],"dueAt":1e3})", false, "dueAt"},
      {"{" + base + R"(,"tags":[],"dueAt":9223372036854775808})", false, "dueAt"},
      {"{" + base + R"(,"tags":[],"dueAt":"5"})", false, "dueAt"},
      {"{" + base + R"(,"tags":[1]})", false, "tags"},
      {"{" + base + R"(,"tags":[],"id":"again"})", false, "duplicate key \"id\""},
      {"{" + base + R"(,"tags":[],"extra":{"k":1,"k":2}})", false, "duplicate key \"k\""},
      {R"({"id":"i","body":"b","state":"Done","tags":[],"people":[],"createdAt":1,"updatedAt":2})", false, "Done"},
      {"{" + base + R"(,"tags":[],"energy":"max"})", false, "max"},
      {"{" + base + R"(,"tags":[]} x)", false, "parse error"},
      {"{" + base, false, "parse error"},
      {"[]", false, "object"},
  };
  for (const Case& c : cases) {
    const auto r = item_from_json(c.json);
    EXPECT_EQ(r.ok(), c.ok) << c.json;
    if (!r.ok()) {
      EXPECT_NE(r.error().find(c.needle), std::string::npos) << r.error();
    }
  }
}

}  // namespace
}  // namespace ostrel::records
