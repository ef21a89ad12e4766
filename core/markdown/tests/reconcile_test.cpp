/*
 * Checks how a parsed day file is set against database rows, from the three-way comparison of
 * revisions up to whole plans. Most expected values come from rev_of, which hashes an id, a time
 * and a body through compute_rev, so a case holds only if reconcile_day hashes the same three
 * things. The tests build rows and blocks by hand, except one that sends blocks through
 * serialize_day_file and parse_day_file first. Plans are compared as vectors, so the order of the
 * items counts as well as their content.
 */
#include "markdown/reconcile.h"

#include <gtest/gtest.h>

namespace ostrel::markdown {
namespace {

constexpr const char* kAt = "2025-03-14T08:00:00Z";

// The result is dereferenced unchecked, so `at` must carry a time zone and name a real instant.
// The default is the time the database rows below use, which makes these revisions comparable with
// the ones computed during reconciling.
std::string rev_of(const std::string& id, const std::string& body, const char* at = kAt) {
  return *compute_rev({id, at, body});
}

ParsedBlock block(std::optional<std::string> id, std::optional<std::string> rev, std::string body,
                  std::optional<std::string> base = std::nullopt) {
  ParsedBlock b;
  b.id = std::move(id);
  b.rev = std::move(rev);
  b.base = std::move(base);
  b.body = std::move(body);
  // This is deliberately no valid time. Hashing a block known to the database with it would fail,
  // so the plans show that the row's time is used there. Only Create items, which have no row,
  // hand it on.
  b.created_at = "file time";
  return b;
}

TEST(Reconcile, Classify) {
  using C = ReconcileClass;
  using O = std::optional<std::string>;
  // Columns are the declared, database and observed revisions, then the class. An observed
  // revision equal to the database's is in sync whatever was declared: y, x, x gives inSync. With
  // a declared revision equal to the database's, a different body is an edit made in the file: x,
  // x, y gives ffDb. Without a declared revision the same difference is a conflict, since nothing
  // tells what the edit started from.
  const std::tuple<O, O, std::string, C> cases[] = {
      {O{}, O{}, "x", C::conflict},  {O{"x"}, O{}, "x", C::ffDisk}, {O{"x"}, O{"x"}, "y", C::ffDb},
      {O{"y"}, O{"x"}, "x", C::inSync}, {O{"x"}, O{"y"}, "z", C::conflict}, {O{}, O{"x"}, "y", C::conflict},
      {O{"x"}, O{"x"}, "x", C::inSync},
  };
  for (const auto& [declared, db, observed, expected] : cases) {
    EXPECT_EQ(classify(declared, db, observed), expected) << declared.value_or("-") << db.value_or("-") << observed;
  }
}

TEST(Reconcile, WriterOutputIsInSync) {
  const std::vector<DbDoc> db = {{"a", rev_of("a", "alpha"), kAt}, {"b", rev_of("b", "beta"), kAt}};
  SerializeDayFileInput in{"2025-03-14", "g", {}, {}};
  for (const auto& [id, body] : {std::pair{"a", "alpha"}, std::pair{"b", "beta"}}) {
    // The file carries a local time; the database's UTC time is what the revision uses.
    in.blocks.push_back({id, "2025-03-14T09:00:00.000+01:00", "2025-03-14T09:00:00.000+01:00", rev_of(id, body), {}, {}, body});
  }
  // The full round trip guards the agreement between writer and parser: if either altered a body
  // beyond what the canonical form ignores, the observed revision would differ and the item would
  // no longer be InSync.
  const auto plan = reconcile_day(db, parse_day_file(serialize_day_file(in)));
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, (std::vector<ReconcileItem>{item::InSync{"a"}, item::InSync{"b"}}));
}

struct Case {
  const char* name;
  std::vector<DbDoc> db;
  ParsedDayFile file;
  std::vector<ReconcileItem> plan;
};

TEST(Reconcile, Plans) {
  const std::string ra = rev_of("a", "alpha"), ra2 = rev_of("a", "alpha edited"), rdb = rev_of("a", "alpha db");
  const std::string rb = rev_of("b", "beta");
  const DbDoc a{"a", ra, kAt}, b{"b", rb, kAt};
  // A malformed block that still names its id counts as that entry's presence in the file: row b
  // yields Unparseable and no extra FfDisk.
  ParsedBlock broken = block("b", std::nullopt, "");
  broken.malformed = true;
  // With no id, a malformed block cannot stand for a row, so a row that no other block names is
  // still reported as FfDisk.
  ParsedBlock broken_anon = block(std::nullopt, std::nullopt, "");
  broken_anon.malformed = true;
  const std::vector<ArchiveTombstone> tomb_b = {{"b", "t", "r"}};
  // Items for the file's blocks come first, in file order, followed by those for rows the file
  // does not name. A Conflict lists the database, declared and observed revisions in that order,
  // with the base last if the block has one. A tombstone outranks a block with the same id, gives
  // one Delete even when repeated, and gives nothing for an id the database lacks. Repeated blocks
  // are each judged on their own, while of repeated rows the last one is compared.
  const Case cases[] = {
      {"edited in the file", {a}, {{}, {block("a", ra, "alpha edited")}, {}},
       {item::FfDb{"a", "alpha edited", kAt, ra, ra2}}},
      // Each told from another writer's version by the entry's history, when the plan is applied.
      {"database is newer", {{"a", rdb, kAt}}, {{}, {block("a", ra, "alpha")}, {}},
       {item::Conflict{"a", rdb, ra, ra, "alpha", kAt}}},
      {"another writer's edit on top of the database's", {a}, {{}, {block("a", ra2, "alpha edited", ra)}, {}},
       {item::Conflict{"a", ra, ra2, ra2, "alpha edited", kAt, ra}}},
      {"edited again before its writer named it", {a}, {{}, {block("a", ra2, "alpha edited twice", ra)}, {}},
       {item::Conflict{"a", ra, ra2, rev_of("a", "alpha edited twice"), "alpha edited twice", kAt, ra}}},
      {"another writer's edit on top of an older version", {{"a", rdb, kAt}},
       {{}, {block("a", ra2, "alpha edited", ra)}, {}},
       {item::Conflict{"a", rdb, ra2, ra2, "alpha edited", kAt, ra}}},
      {"both changed", {{"a", rdb, kAt}}, {{}, {block("a", ra, "alpha edited")}, {}},
       {item::Conflict{"a", rdb, ra, ra2, "alpha edited", kAt}}},
      {"trailing blanks only", {a}, {{}, {block("a", ra, "alpha  \n\n\n")}, {}}, {item::InSync{"a"}}},
      {"rev line lost", {a}, {{}, {block("a", std::nullopt, "alpha")}, {}}, {item::InSync{"a"}}},
      {"rev line lost and edited", {a}, {{}, {block("a", std::nullopt, "alpha edited")}, {}},
       {item::Conflict{"a", ra, std::nullopt, ra2, "alpha edited", kAt}}},
      {"database row without rev", {{"a", std::nullopt, kAt}}, {{}, {block("a", ra, "alpha")}, {}},
       {item::Conflict{"a", std::nullopt, ra, ra, "alpha", kAt}}},
      {"new entries", {}, {{}, {block(std::nullopt, std::nullopt, "prose"), block("n", "r", "new")}, {}},
       {item::Create{std::nullopt, "prose", "file time"}, item::Create{"n", "new", "file time"}}},
      {"missing from the file", {a, b}, {{}, {block("a", ra, "alpha")}, {}}, {item::InSync{"a"}, item::FfDisk{"b"}}},
      {"tombstoned", {a, b}, {{}, {block("a", ra, "alpha")}, tomb_b}, {item::InSync{"a"}, item::Delete{"b"}}},
      {"tombstone twice", {b}, {{}, {}, {{"b", "t", "r"}, {"b", "t2", "r2"}}}, {item::Delete{"b"}}},
      {"tombstone for an unknown id", {}, {{}, {}, tomb_b}, {}},
      {"tombstoned block", {b}, {{}, {block("b", rb, "beta")}, tomb_b}, {item::Delete{"b"}}},
      {"tombstoned block unknown to the database", {}, {{}, {block("b", "r", "x")}, tomb_b}, {}},
      {"malformed blocks", {a, b}, {{}, {broken_anon, broken, block("a", ra, "alpha")}, {}},
       {item::Unparseable{std::nullopt}, item::Unparseable{"b"}, item::InSync{"a"}}},
      {"same id twice in the file", {a}, {{}, {block("a", ra, "alpha"), block("a", ra, "alpha edited")}, {}},
       {item::InSync{"a"}, item::FfDb{"a", "alpha edited", kAt, ra, ra2}}},
      {"unknown id twice", {}, {{}, {block("n", "r", "1"), block("n", "r", "2")}, {}},
       {item::Create{"n", "1", "file time"}, item::Create{"n", "2", "file time"}}},
      {"same id twice in the database", {a, a}, {}, {item::FfDisk{"a"}, item::FfDisk{"a"}}},
      {"later duplicate row wins", {{"a", rdb, kAt}, a}, {{}, {block("a", ra, "alpha")}, {}},
       {item::InSync{"a"}}},
      {"zoneless time not named by the file", {{"a", ra, "2025-03-14T08:00:00"}}, {{}, {broken_anon}, {}},
       {item::Unparseable{std::nullopt}, item::FfDisk{"a"}}},
  };
  for (const Case& c : cases) {
    const auto plan = reconcile_day(c.db, c.file);
    // The plan must exist before it is dereferenced below. A failure here ends the whole test,
    // whereas a wrong plan only marks its own case and lets the loop go on.
    ASSERT_TRUE(plan) << c.name;
    EXPECT_EQ(*plan, c.plan) << c.name;
  }
}

TEST(Reconcile, BadDatabaseTimeFailsWhenCompared) {
  // Row a has no zone and row b names 30 February. Each file below names only one of them, so the
  // error shows which row's time was read.
  const std::vector<DbDoc> db = {{"a", "r", "2025-03-14T08:00:00"}, {"b", "r", "2025-02-30T00:00:00Z"}};
  const auto missing = reconcile_day(db, {{}, {block("a", "r", "x")}, {}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (RevError{RevError::Kind::MissingTimezone, "2025-03-14T08:00:00"}));
  // Row a comes first and is just as unusable, yet the error is b's: a row missing from the file
  // is planned without hashing, so its time is not looked at.
  const auto invalid = reconcile_day(db, {{}, {block("b", "r", "x")}, {}});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), (RevError{RevError::Kind::InvalidInstant, "2025-02-30T00:00:00Z"}));
  ParsedBlock tombstoned = block("a", "r", "x");
  // The tombstone settles the block before any revision is needed, so even a row with an unusable
  // time can be deleted.
  EXPECT_TRUE(reconcile_day(db, {{}, {tombstoned}, {{"a", "t", "r"}}}));
}

}  // namespace
}  // namespace ostrel::markdown
