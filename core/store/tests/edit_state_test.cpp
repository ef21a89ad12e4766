/*
 * Checks the settings and recent-document tables of the edit schema through their read and write
 * functions. Each test gets its own in-memory store, brought up to date by the migrations in
 * SetUp. Raw INSERT statements go past the write functions to plant values of the wrong kind,
 * which the readers must report by table, column and value when the column's affinity has not
 * converted them.
 */
#include "store/edit_state.h"

#include <gtest/gtest.h>

#include "store/schemas.h"
#include "test_support.h"

namespace ostrel::store {
namespace {

using testing::failure;
using testing::must;

class EditState : public ::testing::Test {
 protected:
  void SetUp() override {
    const SchemaBundle bundle = schema_bundle(AppSchema::edit);
    must(run_migrations(store, bundle.migrations, bundle.meta_table));
  }
  std::vector<std::string> recent_ids(std::uint32_t limit) {
    std::vector<std::string> ids;
    for (const RecentDoc& doc : must(list_recents(store, limit))) ids.push_back(doc.id);
    return ids;
  }
  NativeStore store = testing::memory_store();
};

TEST_F(EditState, SettingsKeepTheLastValue) {
  EXPECT_EQ(must(get_setting(store, "theme")), std::nullopt);
  must(set_setting(store, "theme", "dark"));
  must(set_setting(store, "theme", "light"));
  EXPECT_EQ(must(get_setting(store, "theme")), "light");
  must(store.run("INSERT INTO edit_settings VALUES ('n', 42)"));
  EXPECT_EQ(must(get_setting(store, "n")), "42");  // text affinity
  // TEXT affinity turns the 42 above into text but leaves a blob as it is, so this value reaches
  // the reader with the wrong kind.
  must(store.run("INSERT INTO edit_settings VALUES ('b', x'0102')"));
  EXPECT_EQ(failure(get_setting(store, "b")),
            "Database schema is corrupt: edit_settings.value: expected TEXT, got Some(Blob([1, 2]))");
}

TEST_F(EditState, RecentsNewestFirstThenById) {
  for (const auto& [id, ms] : {std::pair{"b", 100}, {"a", 300}, {"c", 300}})
    must(touch_recent(store, {id, std::string("Doc ") + id, ms, Blob{1}}));
  // a and c tie at 300, so the id decides; b at 100 comes last although it was written first.
  EXPECT_EQ(recent_ids(10), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(recent_ids(2), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(recent_ids(0).empty());

  const RecentDoc replaced{"b", "Renamed", 500, Blob{}};
  must(touch_recent(store, replaced));
  auto docs = must(list_recents(store, 10));
  ASSERT_EQ(docs.size(), 3u);
  // The same id overwrites its row: still three documents, with b now first because 500 is above
  // 300, and the empty blob kept in place of the old one.
  EXPECT_EQ(docs[0], replaced);

  must(remove_recent(store, "a"));
  // Removing an unknown id is a success, not an error.
  must(remove_recent(store, "not-there"));
  EXPECT_EQ(recent_ids(10), (std::vector<std::string>{"b", "c"}));
}

TEST_F(EditState, RecentsWithWrongKindsAreReported) {
  struct Case {
    const char* row;
    std::string expected;
  } cases[] = {
      {"('x', 'T', 1, 'not a blob')",
       "Database schema is corrupt: edit_recents.handle: expected BLOB, got Some(Text(\"not a blob\"))"},
      {"('x', 'T', 'soon', 'not a blob')",
       "Database schema is corrupt: edit_recents.last_opened_ms: expected INTEGER, got Some(Text(\"soon\"))"},
      {"(x'01', 'T', 1, x'01')",
       "Database schema is corrupt: edit_recents.id: expected TEXT, got Some(Blob([1]))"},
      {"('x', x'02', 1, x'01')",
       "Database schema is corrupt: edit_recents.title: expected TEXT, got Some(Blob([2]))"},
  };
  // The second row is wrong in two columns, and the expected message names last_opened_ms, so that
  // column must be checked before handle. Text such as 'soon' can sit in an INTEGER column because
  // SQLite keeps what it cannot convert.
  for (const Case& c : cases) {
    must(store.exec("DELETE FROM edit_recents"));
    must(store.run(std::string("INSERT INTO edit_recents VALUES ") + c.row));
    EXPECT_EQ(failure(list_recents(store, 10)), c.expected) << c.row;
  }
}

}  // namespace
}  // namespace ostrel::store
