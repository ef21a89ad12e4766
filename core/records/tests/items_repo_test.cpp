/*
 * Exercises the items repository against SQLite databases, along with the JSON reader for its
 * queries and the JSON writers for its results. Tests build an Item or a query, hand it to the
 * repository and compare what it reads back; where the stored rows themselves matter, plain SQL
 * fetches them as well. The fixture migrates a file database anew for each test, while one test
 * leaves the schema out on purpose. Failures are compared as text, so the wording of the error
 * messages is part of what is checked here.
 */
#include "records/items_repo.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "records/item_json.h"
#include "store/schemas.h"
#include "store/tests/test_support.h"

namespace ostrel::records {
namespace {

using store::testing::must;
using store::testing::rows_of;

// Unwraps a result or throws its message, which GoogleTest reports as a failure of the running
// test. Setup steps can thus be chained without checking each one.
template <class T>
T ok(ItemsResult<T> r) {
  if (!r) throw std::runtime_error(r.error().message());
  return std::move(r).value();
}
// Writes return a result without a value, which the template above cannot unwrap; overload
// resolution prefers this plain function for them.
void ok(ItemsResult<void> r) {
  if (!r) throw std::runtime_error(r.error().message());
}
// Gives a fixed marker on success, so a call that should have failed shows up as a text mismatch
// instead of an error being read from a result that holds none.
template <class R>
std::string failure(const R& r) {
  return r.ok() ? "<succeeded>" : r.error().message();
}

// Throws on bad JSON, so a typing slip in a case table is not mistaken for a repository failure.
ItemQuery query(const std::string& json) {
  auto q = item_query_from_json(json);
  if (!q) throw std::runtime_error(q.error());
  return *q;
}

// Fills the device id and lamport because storage gives an unset one back as empty text or 0; an
// item made here can be compared whole with what is read back. One number serves as creation time,
// update time and lamport, so tests that need them to differ set them afterwards.
Item make(std::string id, ItemState state, int64_t created_at) {
  Item item;
  item.id = std::move(id);
  item.body = "body of " + item.id;
  item.state = state;
  item.created_at = created_at;
  item.updated_at = created_at;
  item.device_id = "D";
  item.lamport = created_at;
  return item;
}

std::vector<std::string> ids(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const Item& i : items) out.push_back(i.id);
  return out;
}

// A file database migrated by the task schema.
class ItemsRepoTest : public ::testing::Test {
 protected:
  // The repository is constructed before this body creates the tables, which works as long as its
  // constructor runs no statement that needs them.
  ItemsRepoTest() : db_(must(store::NativeStore::open(dir_.file("tasks.db")))), repo_(db_) {
    const auto bundle = store::schema_bundle(store::AppSchema::brackwheel);
    must(store::run_migrations(db_, bundle.migrations, bundle.meta_table));
  }

  // Declaration order matters: the database file lives in the directory and the repository works
  // on the database. Destruction runs in reverse, so the database is closed before the directory
  // object goes.
  store::testing::TempDir dir_;
  store::NativeStore db_;
  ItemsRepo repo_;
};

TEST(ItemQueryJson, Reads) {
  ItemQuery full;
  full.states = std::vector{ItemState::Waiting, ItemState::InProgress};
  full.context_id = {Filter::Kind::Eq, "Home"};
  full.context_ids = std::vector<std::string>{"a", "b"};
  full.project_id = {Filter::Kind::IsNull, {}};
  full.person = "ann";
  full.tag = "x";
  full.include_deleted = true;
  full.deferral = Deferral::Scheduled;
  full.now = -7;
  // Present but empty lists, which must stay distinct from absent ones: an empty state list
  // matches nothing, while an empty context list sets no condition.
  ItemQuery empty_lists;
  empty_lists.states.emplace();
  empty_lists.context_ids.emplace();

  // For the lists, person, tag and now, null means the same as leaving the key out. The word "any"
  // does that for the filters and the deferral, and an unknown top-level key is skipped with its
  // contents.
  const struct {
    const char* json;
    ItemQuery expected;
  } cases[] = {
      {"{}", ItemQuery{}},
      {R"({"states":null,"contextIds":null,"person":null,"tag":null,"now":null,"other":{"a":[1]}})", ItemQuery{}},
      {R"({"contextId":"any","projectId":"any","includeDeleted":false,"deferral":"any"})", ItemQuery{}},
      {R"({"states":[],"contextIds":[]})", empty_lists},
      {R"({"states":["waiting","in-progress"],"contextId":{"eq":"Home"},"contextIds":["a","b"],)"
       R"("projectId":"isnull","person":"ann","tag":"x","includeDeleted":true,"deferral":"scheduled","now":-7})",
       full},
  };
  for (const auto& c : cases) {
    const auto q = item_query_from_json(c.json);
    ASSERT_TRUE(q.ok()) << c.json << ": " << q.error();
    EXPECT_EQ(*q, c.expected) << c.json;
  }
}

// Null is not accepted everywhere: the two filters, includeDeleted and deferral refuse it. Words
// are matched by exact case, and a filter object must hold "eq" alone, so an extra key is an error
// there although it would be ignored at the top level.
TEST(ItemQueryJson, RefusesBadShapes) {
  const struct {
    const char* json;
    const char* error_part;
  } cases[] = {
      {"", "parse error"},
      {"{} x", "parse error"},
      {"[]", "expected a query object"},
      {R"({"tag":"a","tag":"b"})", "duplicate key \"tag\""},
      {R"({"contextId":{"eq":"a","eq":"b"}})", "duplicate key \"eq\""},
      {R"({"states":["Done"]})", "unknown state \"Done\""},
      {R"({"states":"inbox"})", "\"states\""},
      {R"({"states":[1]})", "\"states\""},
      {R"({"contextId":null})", "\"contextId\""},
      {R"({"projectId":null})", "\"projectId\""},
      {R"({"contextId":"ISNULL"})", "unknown filter \"ISNULL\""},
      {R"({"contextId":{}})", "\"contextId\""},
      {R"({"contextId":{"eq":"a","ne":"b"}})", "\"contextId\""},
      {R"({"projectId":{"eq":null}})", "\"eq\""},
      {R"({"contextIds":["a",2]})", "\"contextIds\""},
      {R"({"person":3})", "\"person\""},
      {R"({"includeDeleted":null})", "\"includeDeleted\""},
      {R"({"includeDeleted":1})", "\"includeDeleted\""},
      {R"({"deferral":null})", "\"deferral\""},
      {R"({"deferral":"later"})", "unknown deferral \"later\""},
      {R"({"now":1.5})", "\"now\""},
      {R"({"now":9223372036854775808})", "\"now\""},
  };
  for (const auto& c : cases) {
    const auto q = item_query_from_json(c.json);
    ASSERT_FALSE(q.ok()) << c.json;
    EXPECT_NE(q.error().find(c.error_part), std::string::npos) << c.json << " -> " << q.error();
  }
}

TEST_F(ItemsRepoTest, ListsAndCountsByQuery) {
  // Creation times 0 to 4 fix the expected order e, a, b, c, d. The items differ in the case of a
  // context, in deferral before, at and after 0, and in d being deleted.
  Item e = make("e", ItemState::Someday, 0);
  e.context_id = "work";
  e.defer_at = 0;
  Item a = make("a", ItemState::Inbox, 1);
  a.context_id = "home";
  a.project_id = "p1";
  a.tags = {"x"};
  a.people = {"ann"};
  Item b = make("b", ItemState::Next, 2);
  b.context_id = "Home";
  b.tags = {"x", "y"};
  b.defer_at = 500;
  Item c = make("c", ItemState::Waiting, 3);
  c.waiting_on = "bob";
  c.project_id = "p1";
  c.people = {"bob"};
  c.defer_at = -5;
  Item d = make("d", ItemState::Done, 4);
  d.context_id = "work";
  d.tags = {"y"};
  d.people = {"bob"};
  d.deleted_at = 10;
  // Stored in an order other than that of creation, so a listing that merely followed insertion
  // would fail.
  for (const Item& item : {d, c, b, a, e}) ok(repo_.upsert(item));

  // Conditions combine with "and": context null together with contextIds ["home"] matches nothing.
  // Deleted items stay out even when their state is asked for. An item is active once now reaches
  // its defer time, so b, deferred to 500, is scheduled at 499 and active at 500; one without a
  // defer time is active throughout. With now left out the results are those for 0, where e (0)
  // and c (-5) are active and b is not.
  const struct {
    const char* json;
    std::vector<std::string> expected;
  } cases[] = {
      {"{}", {"e", "a", "b", "c"}},
      {R"({"includeDeleted":true})", {"e", "a", "b", "c", "d"}},
      {R"({"states":[]})", {}},
      {R"({"states":[],"includeDeleted":true})", {}},
      {R"({"states":["next","inbox"]})", {"a", "b"}},
      {R"({"states":["done"]})", {}},
      {R"({"states":["done"],"includeDeleted":true})", {"d"}},
      {R"({"contextId":"isnull"})", {"c"}},
      {R"({"contextId":{"eq":"home"}})", {"a"}},
      {R"({"contextIds":[]})", {"e", "a", "b", "c"}},
      {R"({"contextIds":["work","home"]})", {"e", "a"}},
      {R"({"contextId":"isnull","contextIds":["home"]})", {}},
      {R"({"contextId":{"eq":"work"},"contextIds":["work","home"]})", {"e"}},
      {R"({"projectId":{"eq":"p1"}})", {"a", "c"}},
      {R"({"projectId":"isnull"})", {"e", "b"}},
      {R"({"person":"bob"})", {"c"}},
      {R"({"person":"bob","includeDeleted":true})", {"c", "d"}},
      {R"({"person":"Bob"})", {}},
      {R"({"tag":"y"})", {"b"}},
      {R"({"tag":"y","includeDeleted":true})", {"b", "d"}},
      {R"({"deferral":"active"})", {"e", "a", "c"}},
      {R"({"deferral":"scheduled"})", {"b"}},
      {R"({"deferral":"active","now":499})", {"e", "a", "c"}},
      {R"({"deferral":"active","now":500})", {"e", "a", "b", "c"}},
      {R"({"deferral":"scheduled","now":-6})", {"e", "b", "c"}},
      {R"({"states":["inbox","next","waiting"],"tag":"x","deferral":"active","now":100})", {"a"}},
  };
  for (const auto& c : cases) {
    const ItemQuery q = query(c.json);
    EXPECT_EQ(ids(ok(repo_.list(q))), c.expected) << c.json;
    // Counting must apply the same conditions as listing, so both are held to one expected list.
    EXPECT_EQ(ok(repo_.count(q)), c.expected.size()) << c.json;
  }

  // Listed items carry their tags and people.
  const auto listed = ok(repo_.list(query(R"({"includeDeleted":true})")));
  // In creation order the five are e, a, b, c, d, so index 2 is b and index 4 is the deleted d.
  EXPECT_EQ(listed[2], b);
  EXPECT_EQ(listed[4], d);
}

TEST(ItemsRepoNoSchema, EmptyStateListRunsNoStatement) {
  // Without the task schema any statement fails, so success shows none ran.
  store::NativeStore db = store::testing::memory_store();
  ItemsRepo repo(db);
  // The tag is there to show that the empty state list decides alone, whatever else the query
  // asks.
  const ItemQuery nothing = query(R"({"states":[],"tag":"x"})");
  EXPECT_TRUE(ok(repo.list(nothing)).empty());
  EXPECT_EQ(ok(repo.count(nothing)), 0u);
  // The control: an unrestricted query does reach the database and fails on the missing table, so
  // the successes above mean something.
  EXPECT_EQ(failure(repo.count(ItemQuery{})), "Storage error: Storage backend error: no such table: items");
}

// Covers every field with awkward values, among them negative times and both 64-bit extremes. The
// two people differ only in case and must both survive, and ids are matched by exact case too.
TEST_F(ItemsRepoTest, GetRoundTripsEveryField) {
  Item item = make("i1", ItemState::Waiting, -3);
  item.title = "T";
  item.project_id = "p";
  item.context_id = "c";
  item.due_at = -86'400'001;
  item.defer_at = INT64_MAX;
  item.energy = Energy::Medium;
  item.time_estimate_minutes = 25;
  item.sort_key = "a0V";
  item.decided_on = 86'400'000;
  item.next_on = 7;
  item.waiting_on = "bank";
  item.tags = {"a", "b \xE2\x9C\x93"};
  item.people = {"Ann", "ann"};
  item.updated_at = 4;
  item.completed_at = 5;
  item.deleted_at = 6;
  item.lamport = INT64_MIN;
  ok(repo_.upsert(item));
  EXPECT_EQ(ok(repo_.get("i1")), item);
  EXPECT_EQ(ok(repo_.get("I1")), std::nullopt);

  // Unset sync fields do not round-trip: they come back as empty text and 0. The JSON of a stored
  // item therefore carries both keys, where that of an item never stored leaves them out.
  Item bare = make("bare", ItemState::Inbox, 1);
  bare.device_id.reset();
  bare.lamport.reset();
  ok(repo_.upsert(bare));
  const Item back = *ok(repo_.get("bare"));
  EXPECT_EQ(back.device_id, "");
  EXPECT_EQ(back.lamport, 0);
  const std::string json = item_to_json(back);
  EXPECT_TRUE(json.ends_with(R"("deletedAt":null,"deviceId":"","lamport":0})")) << json;
}

// An upsert replaces rather than merges: the old title and due time vanish because the second item
// has none, and its tags and people take the place of the stored ones.
TEST_F(ItemsRepoTest, UpsertReplacesAllButCreationTime) {
  Item first = make("i1", ItemState::Inbox, 100);
  first.tags = {"old"};
  first.people = {"ann"};
  first.title = "old";
  first.due_at = 9;
  ok(repo_.upsert(first));

  Item second = make("i1", ItemState::Next, 999);
  second.updated_at = 200;
  second.tags = {"b", "a"};
  second.people = {};
  second.body = "new";
  // Lower than the stored lamport of 100, yet the write goes through: upsert does not compare
  // lamports, so deciding which version wins is left to the caller.
  second.lamport = 3;
  ok(repo_.upsert(second));

  Item expected = second;
  expected.created_at = 100;
  // Tags are read back in alphabetical order, not in the order they were given.
  expected.tags = {"a", "b"};
  EXPECT_EQ(ok(repo_.get("i1")), expected);
  EXPECT_EQ(rows_of(db_, "SELECT item_id, tag FROM item_tags ORDER BY tag"),
            (std::vector<std::string>{"i1|a", "i1|b"}));
  EXPECT_TRUE(rows_of(db_, "SELECT * FROM item_people").empty());
  EXPECT_EQ(rows_of(db_, "SELECT COUNT(*) FROM items"), std::vector<std::string>{"1"});
}

// The id i1 takes the path over an existing row and i2 that of a new one, each once with a
// repeated tag and once with a repeated person. In every case the item row and both lists must end
// as they were.
TEST_F(ItemsRepoTest, RepeatedTagOrPersonFailsTheWholeWrite) {
  Item stored = make("i1", ItemState::Inbox, 1);
  stored.tags = {"keep"};
  stored.people = {"ann"};
  ok(repo_.upsert(stored));

  for (const bool repeat_tag : {true, false}) {
    for (const char* id : {"i1", "i2"}) {
      Item bad = make(id, ItemState::Next, 2);
      bad.body = "changed";
      bad.tags = repeat_tag ? std::vector<std::string>{"b", "a", "b"} : std::vector<std::string>{"c"};
      bad.people = repeat_tag ? std::vector<std::string>{"bob"} : std::vector<std::string>{"bob", "bob"};
      const std::string message = failure(repo_.upsert(bad));
      // Only the start is compared, since the rest of SQLite's message names the columns
      // concerned.
      EXPECT_EQ(message.rfind("Storage error: Storage backend error: UNIQUE constraint failed", 0), 0u) << message;
    }
  }
  EXPECT_EQ(ok(repo_.get("i1")), stored);
  EXPECT_EQ(ok(repo_.get("i2")), std::nullopt);
  // Looks at the tables directly, because tag or person rows left behind for i2 would not show
  // through a lookup of an item that does not exist.
  EXPECT_EQ(rows_of(db_, "SELECT item_id || ':' || tag FROM item_tags UNION ALL "
                         "SELECT item_id || ':' || person FROM item_people"),
            (std::vector<std::string>{"i1:keep", "i1:ann"}));
  // No savepoint is left open: a later write commits and is seen by another connection.
  ok(repo_.upsert(make("i3", ItemState::Inbox, 3)));
  store::NativeStore other = must(store::NativeStore::open(dir_.file("tasks.db")));
  EXPECT_EQ(rows_of(other, "SELECT id FROM items ORDER BY id"), (std::vector<std::string>{"i1", "i3"}));
}

TEST_F(ItemsRepoTest, SoftDeleteAndRestoreWriteThePassedItem) {
  Item item = make("i1", ItemState::Done, 1);
  item.completed_at = 50;
  item.waiting_on = "w";
  item.tags = {"t"};
  ok(repo_.upsert(item));

  Item sent = item;
  // Differs from the stored body, to show that deletion writes the item it is handed instead of
  // just marking the stored row. A caller with a stale copy would overwrite newer text.
  sent.body = "edited before deleting";
  const Item deleted = ok(repo_.soft_delete(sent, 1000, 41));
  Item expected = sent;
  expected.state = ItemState::Trash;
  expected.deleted_at = 1000;
  expected.updated_at = 1000;
  expected.lamport = 41;
  EXPECT_EQ(deleted, expected);
  EXPECT_EQ(ok(repo_.get("i1")), deleted);
  EXPECT_TRUE(ok(repo_.list(ItemQuery{})).empty());
  // Trashed items drop out of the tag counts, but the highest lamport still includes them, so a
  // number used by a deletion is not handed out again by a caller counting on from it.
  EXPECT_TRUE(ok(repo_.count_tags()).empty());
  EXPECT_EQ(ok(repo_.max_lamport()), 41);

  // The item was Done before it was deleted, but the trash state replaced that, so a restored item
  // lands in the inbox.
  const Item restored = ok(repo_.restore(deleted, 2000, 42));
  expected.state = ItemState::Inbox;
  expected.deleted_at.reset();
  expected.updated_at = 2000;
  expected.lamport = 42;
  EXPECT_EQ(restored, expected);  // completedAt and waitingOn kept
  EXPECT_EQ(ok(repo_.get("i1")), restored);
  EXPECT_EQ(ids(ok(repo_.list(ItemQuery{}))), std::vector<std::string>{"i1"});

  // Any state may be deleted, and the passed item is written even when none is stored.
  const Item fresh = ok(repo_.soft_delete(make("i2", ItemState::Waiting, 5), 3000, 1));
  EXPECT_EQ(ok(repo_.get("i2")), fresh);
  EXPECT_EQ(ok(repo_.max_lamport()), 42);
}

// Larger counts come first and ties go by name, hence home before work at 2 each. The deleted d
// adds nothing, which leaves zed at 1 and gone absent, yet its lamport of 90 is the maximum and
// its own tags can still be read.
TEST_F(ItemsRepoTest, CountsTagsOfLiveItems) {
  EXPECT_EQ(ok(repo_.max_lamport()), 0);
  EXPECT_EQ(tag_counts_to_json(ok(repo_.count_tags())), "[]");
  const struct {
    const char* id;
    std::vector<std::string> tags;
    bool deleted;
    int64_t lamport;
  } items[] = {
      {"a", {"work", "home"}, false, 5}, {"b", {"home", "zed"}, false, -2},
      {"c", {"work", "alpha"}, false, 1}, {"d", {"zed", "gone"}, true, 90},
  };
  for (const auto& spec : items) {
    Item item = make(spec.id, ItemState::Inbox, 1);
    item.tags = spec.tags;
    item.lamport = spec.lamport;
    if (spec.deleted) item.deleted_at = 2;
    ok(repo_.upsert(item));
  }
  EXPECT_EQ(tag_counts_to_json(ok(repo_.count_tags())),
            R"([{"tag":"home","count":2},{"tag":"work","count":2},{"tag":"alpha","count":1},{"tag":"zed","count":1}])");
  EXPECT_EQ(ok(repo_.max_lamport()), 90);
  EXPECT_EQ(ok(repo_.tags_for("d")), (std::vector<std::string>{"gone", "zed"}));
  EXPECT_TRUE(ok(repo_.people_for("a")).empty());
}

// SQLite lets a column hold a value of another type, so reading has to check. The cases with two
// bad columns fix which one is reported: state before energy, and energy before body.
TEST_F(ItemsRepoTest, RowsThatDoNotReadAsItemsFail) {
  const struct {
    const char* set;
    const char* message;
  } cases[] = {
      {"state = 'Done'", R"(Column error: unknown item state "Done")"},
      {"state = x'01', energy = 'HIGH'", "Column error: column state: expected TEXT, got Some(Blob([1]))"},
      {"energy = 'HIGH', body = x'02'", R"(Column error: unknown energy "HIGH")"},
      {"body = x'02'", "Column error: column body: expected TEXT, got Some(Blob([2]))"},
      {"id = x'03'", "Column error: column id: expected TEXT, got Some(Blob([3]))"},
      {"created_at = 1.5", "Column error: column created_at: expected INTEGER, got Some(Real(1.5))"},
      {"updated_at = 'soon'", R"(Column error: column updated_at: expected INTEGER, got Some(Text("soon")))"},
      {"lamport = 'x'", R"(Column error: column lamport: expected INTEGER, got Some(Text("x")))"},
  };
  for (const auto& c : cases) {
    // Starts each case from one good row, so that the update is its sole defect.
    must(db_.exec("DELETE FROM items"));
    ok(repo_.upsert(make("i1", ItemState::Inbox, 1)));
    must(db_.exec(std::string("UPDATE items SET ") + c.set));
    EXPECT_EQ(failure(repo_.list(ItemQuery{})), c.message) << c.set;
    // Once the id itself is changed, a lookup by the old id finds no row to read, so that case is
    // checked through the list alone.
    if (std::string(c.set).find("id =") == std::string::npos) {
      EXPECT_EQ(failure(repo_.get("i1")), c.message) << c.set;
    }
  }

  // Values of the wrong kind in optional columns read as none.
  must(db_.exec("DELETE FROM items"));
  ok(repo_.upsert(make("i1", ItemState::Inbox, 1)));
  // A blob in energy reads as none, unlike the unknown text "HIGH" above, which fails the whole
  // row.
  must(db_.exec("UPDATE items SET energy = x'05', title = x'00', due_at = 'soon', device_id = 4"));
  const Item back = *ok(repo_.get("i1"));
  EXPECT_EQ(back.energy, std::nullopt);
  EXPECT_EQ(back.title, std::nullopt);
  EXPECT_EQ(back.due_at, std::nullopt);
  EXPECT_EQ(back.device_id, "4");  // TEXT affinity stores the number as text
}

TEST(ItemsJson, WritesArrays) {
  EXPECT_EQ(items_to_json({}), "[]");
  const Item a = make("a", ItemState::Inbox, 1);
  const Item b = make("b", ItemState::Next, 2);
  EXPECT_EQ(items_to_json({a, b}), "[" + item_to_json(a) + "," + item_to_json(b) + "]");
  // Quotes in a tag are escaped, and the count is written as given, even a negative one.
  EXPECT_EQ(tag_counts_to_json({{"q\"", -1}}), R"([{"tag":"q\"","count":-1}])");
}

}  // namespace
}  // namespace ostrel::records
