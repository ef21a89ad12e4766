#include "records/history_judge.h"

#include <gtest/gtest.h>

namespace ostrel::records::testing {
namespace {

using markdown::item::Conflict;

// r0 was the entry's first text; r1 and r2 were edited by hand in this side's day file, one after
// the other; m was made in the app on top of r1; t is another writer's version over r2 that this
// side only stored, as a conflict's; n is another writer's version over r1 taken in as an edit.
const History kHistory = {
    {"r0", {std::nullopt, "app", "DEV"}},
    {"r1", {"r0", "ingest", "DEV"}},
    {"r2", {"r1", "ingest", "DEV"}},
    {"m", {"r1", "app", "DEV"}},
    {"t", {"r2", "ingest", std::string(kOutsideVersion)}},
    {"n", {"r1", "ingest", std::string(kNamedElsewhere)}},
};

// The file's text "x" edited under the declared revision, against the database at `db`.
Conflict editedUnder(const std::string& db, const std::optional<std::string>& declared) {
  return {"e", db, declared, "x", "text", "2026-03-05T10:00:00Z"};
}
// Another writer's version "x", named as its own revision, made from `base`.
Conflict namedOver(const std::string& db, const std::optional<std::string>& base) {
  return {"e", db, "x", "x", "text", "2026-03-05T10:00:00Z", base};
}

TEST(HistoryJudge, AnEditIsToldFromAConflictByTheRevisionsBetweenTheSides) {
  using Edit = std::optional<HistoryEdit>;
  const Edit conflict;
  const struct {
    const char* name;
    Conflict conflict;
    std::optional<std::string> rowBase;
    Edit edit;
  } cases[] = {
      {"edited under a revision the file gave the database", editedUnder("r2", "r1"), "r1", HistoryEdit{"r1"}},
      {"edited under one two takes back", editedUnder("r2", "r0"), "r1", HistoryEdit{"r0"}},
      {"edited under one the app went on from", editedUnder("m", "r1"), "r1", conflict},
      {"a text this side holds, under its own revision", Conflict{"e", "r2", "r1", "r1", "t", "0Z"}, "r1", conflict},
      {"edited with no revision declared", editedUnder("r2", std::nullopt), "r1", conflict},
      {"named on top of the database's", namedOver("r2", "r2"), "r1", HistoryEdit{"r2", true}},
      {"named over an unknown base, this side having taken in another's", namedOver("n", "zz"), "r1",
       HistoryEdit{"zz", true}},
      {"named over an unknown base, this side holding the first text", namedOver("r0", "zz"), std::nullopt,
       HistoryEdit{"zz", true}},
      {"named over an unknown base, this side having edited", namedOver("r2", "zz"), "r1", conflict},
      {"named over a base later than the database's", namedOver("r1", "t"), "r0", HistoryEdit{"t", true}},
      {"named over a base this side went back from", namedOver("r1", "t"), "t", conflict},
      {"named over a base this side went on from", namedOver("r2", "r1"), "r1", conflict},
      {"named beside the database, on another branch", namedOver("m", "t"), "r1", conflict},
      {"named with no base", namedOver("n", std::nullopt), "r1", conflict},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edit_of(c.conflict, kHistory, c.rowBase), c.edit);
  }
}

TEST(HistoryJudge, WithoutADatabaseRevisionOrWithACycleOfParentsItIsAConflict) {
  Conflict conflict = editedUnder("r2", "r1");
  conflict.db_rev.reset();
  EXPECT_EQ(edit_of(conflict, kHistory, std::nullopt), std::nullopt);
  const History cycle = {{"a", {"b", "ingest", "DEV"}}, {"b", {"a", "ingest", "DEV"}},
                         {"c", {std::nullopt, "ingest", "DEV"}}};
  EXPECT_EQ(edit_of(editedUnder("a", "c"), cycle, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace ostrel::records::testing
