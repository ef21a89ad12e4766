/*
 * Pins how two replicas' versions of a record are combined: which version wins, what the merged
 * record takes from each side, and what a replica then has to write. Versions enter as JSON text
 * and most merged results are compared as exact text, so key order and number spelling are checked
 * too. The tests build on one another, from a_is_newer on two records, through merging a pair of
 * records or envelopes, to whole lists and the replica plan. The last test ties records_converged
 * to equality of the canonical text that also settles ties between versions.
 */
#include "sync/merge.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "sync/codec.h"
#include "sync/merge_json.h"

namespace ostrel::sync {
namespace {

// EXPECT_TRUE records a parse failure without stopping the test, so a default record is returned
// rather than reading the value of a failed result.
SyncableRecord rec(const std::string& json) {
  auto r = record_from_json(json);
  EXPECT_TRUE(r.ok()) << json;
  return r.ok() ? *r : SyncableRecord{};
}

// A record of id "r" with createdAt 1 and updatedAt 2, the given members added or replacing those.
SyncableRecord r_with(const std::string& members) {
  // Building an object and updating it means a member such as "createdAt":5 replaces the default 1
  // instead of appearing twice in the text. An empty string parses as {} and leaves the three
  // defaults alone.
  Json record = {{"id", "r"}, {"createdAt", 1}, {"updatedAt", 2}};
  record.update(Json::parse("{" + members + "}"));
  return rec(record.dump());
}

// Lamport decides first, then device id, then canonical text. An absent lamport counts as 0 and an
// absent device as the empty string, but only for the first two steps: in the text, absent and
// present still differ, which settles those ties.
TEST(Merge, WinnerTest) {
  struct Case {
    const char* name;
    std::string a, b;
    bool a_wins;
  };
  // Two cases rest on byte order. The createdAt values 5 and 10 first differ at '5' against '1',
  // so 5 wins as text though it is the smaller number. The first byte of é is 0xC3, above the 0x7A
  // of z, but would fall below it if chars were compared as signed.
  const Case cases[] = {
      {"higher lamport wins whatever device and time", R"("lamport":5,"deviceId":"a","updatedAt":1)",
       R"("lamport":4,"deviceId":"z","updatedAt":99)", true},
      {"lower lamport loses", R"("lamport":4,"deviceId":"z")", R"("lamport":5,"deviceId":"a")", false},
      {"negative lamport loses to an absent one", R"("lamport":-1)", "", false},
      {"absent lamport beats -1", "", R"("lamport":-1)", true},
      {"absent lamport ties 0, then the text without lamport wins", "", R"("lamport":0)", true},
      {"lamport 0 loses to absent on the text", R"("lamport":0)", "", false},
      {"upper-case B loses to lower-case a", R"("deviceId":"B")", R"("deviceId":"a")", false},
      {"ab beats its prefix a", R"("deviceId":"ab")", R"("deviceId":"a")", true},
      {"absent device loses to a non-empty one", "", R"("deviceId":"x")", false},
      {"device ids compare as unsigned bytes", R"("deviceId":"é")", R"("deviceId":"z")", true},
      {"empty device ties absent, then the text without deviceId wins", R"("deviceId":"")", "", false},
      {"lamport decides before device", R"("lamport":2,"deviceId":"a")", R"("lamport":1,"deviceId":"b")", true},
      {"tombstone does not win by itself", R"("deletedAt":7,"lamport":1)", R"("lamport":2)", false},
      {"full tie goes to the second argument", R"("lamport":3,"deviceId":"d")", R"("lamport":3,"deviceId":"d")",
       false},
      {"canonical text decides on an extra field", R"("n":2)", R"("n":1)", true},
      {"canonical text compares createdAt as text", R"("createdAt":5)", R"("createdAt":10)", true},
  };
  for (const Case& c : cases) {
    // The order of arguments matters for equal records: a_is_newer is then false, which hands the
    // win to the second one.
    EXPECT_EQ(a_is_newer(r_with(c.a), r_with(c.b)), c.a_wins) << c.name;
  }
}

// The winner supplies updatedAt, lamport, deviceId and the extra fields, while createdAt is the
// smaller and deletedAt the later of the two. So a live version with lamport 2 merged with a
// tombstone of lamport 1 keeps its own note, gains deletedAt 7 and does not take over the loser's
// "old".
TEST(Merge, MergesTwoVersions) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    const char* merged;
  };
  // In the expected text an absent deletedAt is written as null, while an absent deviceId or
  // lamport is left out.
  const Case cases[] = {
      {"identical records", R"({"id":"r","createdAt":1,"updatedAt":2,"deviceId":"d","lamport":1,"x":[1]})",
       R"({"id":"r","createdAt":1,"updatedAt":2,"deviceId":"d","lamport":1,"x":[1]})",
       R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":null,"deviceId":"d","lamport":1,"x":[1]})"},
      {"tombstone survives a newer live version",
       R"({"id":"r","createdAt":1,"updatedAt":5,"deletedAt":7,"lamport":1,"old":true})",
       R"({"id":"r","createdAt":1,"updatedAt":6,"deviceId":"D","lamport":2,"note":"x"})",
       R"({"id":"r","createdAt":1,"updatedAt":6,"deletedAt":7,"deviceId":"D","lamport":2,"note":"x"})"},
      {"later of two deletions, the loser's",
       R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":3,"lamport":9})",
       R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":8,"lamport":1})",
       R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":8,"lamport":9})"},
      {"earliest createdAt even from the loser", R"({"id":"r","createdAt":100,"updatedAt":2,"lamport":2})",
       R"({"id":"r","createdAt":50,"updatedAt":2,"lamport":1})",
       R"({"id":"r","createdAt":50,"updatedAt":2,"deletedAt":null,"lamport":2})"},
      {"winner's updatedAt even when smaller", R"({"id":"r","createdAt":1,"updatedAt":900,"lamport":1})",
       R"({"id":"r","createdAt":1,"updatedAt":5,"lamport":2})",
       R"({"id":"r","createdAt":1,"updatedAt":5,"deletedAt":null,"lamport":2})"},
      {"absent and null deletedAt are both absent", R"({"id":"r","createdAt":1,"updatedAt":2})",
       R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":null})",
       R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":null})"},
  };
  for (const Case& c : cases) {
    // Both argument orders must give the same text, otherwise two replicas that merge the same
    // pair from opposite sides would end up apart.
    for (bool swapped : {false, true}) {
      auto merged = merge_records_json(swapped ? c.b : c.a, swapped ? c.a : c.b);
      ASSERT_TRUE(merged.ok()) << c.name;
      EXPECT_EQ(*merged, c.merged) << c.name << (swapped ? " (swapped)" : "");
    }
  }
}

TEST(Merge, DifferentIdsAreRefusedInArgumentOrder) {
  auto merged = merge_records_json(R"({"id":"x","createdAt":1,"updatedAt":2})",
                                   R"({"id":"y","createdAt":1,"updatedAt":2})");
  ASSERT_FALSE(merged.ok());
  // get_if yields null when the error holds another alternative, so the assertion below has to
  // come before the ids are read.
  const auto* different = std::get_if<DifferentRecords>(&merged.error());
  ASSERT_NE(different, nullptr);
  EXPECT_EQ(different->a, "x");
  EXPECT_EQ(different->b, "y");

  // The envelopes start out identical and only the id is changed, so nothing but the id can cause
  // the refusal.
  RecordEnvelope x{"s", 1, r_with("")}, y{"s", 1, r_with("")};
  y.record.id = "y";
  EXPECT_TRUE(std::holds_alternative<DifferentRecords>(merge_record_envelopes(x, y).error()));
}

// Schema id and version travel together with the winning record; the higher version number has no
// say. When the held record wins, version 1 stays although version 2 came in.
TEST(Merge, EnvelopeSchemaComesFromTheWinner) {
  struct Case {
    const char* name;
    std::string held_members, incoming_members;
    // Also tells which side's schema id to expect, since 1 is used only for held and 2 only for
    // incoming.
    int64_t want_version;
  };
  const Case cases[] = {
      {"full tie takes the incoming schema", "", "", 2},
      {"held wins", R"("lamport":2)", R"("lamport":1)", 1},
      {"incoming wins", R"("lamport":1)", R"("lamport":2)", 2},
  };
  for (const Case& c : cases) {
    RecordEnvelope held{"held", 1, r_with(c.held_members)};
    RecordEnvelope incoming{"incoming", 2, r_with(c.incoming_members)};
    auto merged = merge_record_envelopes(held, incoming);
    ASSERT_TRUE(merged.ok()) << c.name;
    EXPECT_EQ(merged->schema_version, c.want_version) << c.name;
    EXPECT_EQ(merged->schema_id, c.want_version == 1 ? "held" : "incoming") << c.name;
  }
}

// An envelope in its written form.
std::string env(const char* id, int64_t created_at, int64_t lamport = 0) {
  // The key order and the explicit null follow the serializer's output, so the same string can
  // serve as input and as expected text. Lamport is written even when it is 0.
  return R"({"schemaId":"s","schemaVersion":1,"record":{"id":")" + std::string(id) + R"(","createdAt":)" +
         std::to_string(created_at) + R"(,"updatedAt":1,"deletedAt":null,"lamport":)" + std::to_string(lamport) +
         "}}";
}

// Newest means the largest createdAt. Here a and b share 5 and fall back to id order, and c with 3
// comes last.
TEST(Merge, ListsComeOutNewestFirstThenById) {
  std::vector<std::string> envelopes = {env("c", 3), env("b", 5), env("a", 5)};
  // next_permutation only moves upward and returns false after the last order, so the loop must
  // start from the sorted one to try all six.
  std::sort(envelopes.begin(), envelopes.end());
  const std::string want = "[" + env("a", 5) + "," + env("b", 5) + "," + env("c", 3) + "]";
  do {
    // The first two envelopes form one list and the third the other, so the permutations change
    // which list holds an envelope as well as its place.
    auto merged = merge_envelope_lists_json("[" + envelopes[0] + "," + envelopes[1] + "]", "[" + envelopes[2] + "]");
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ(*merged, want);
  } while (std::next_permutation(envelopes.begin(), envelopes.end()));
}

// The second envelope wins with lamport 2 and also has the smaller createdAt, so the merged record
// equals it entirely.
TEST(Merge, SameIdWithinOneListIsMerged) {
  auto merged = merge_envelope_lists_json("[" + env("a", 5, 1) + "," + env("a", 3, 2) + "]", "[]");
  ASSERT_TRUE(merged.ok());
  EXPECT_EQ(*merged, "[" + env("a", 3, 2) + "]");
}

// toUpsert holds the merged envelopes whose record is new to the local list or differs from the
// local one. It is a subset of merged, in the same order.
TEST(Merge, PlansReplicaMerge) {
  // Lamport 2 puts every v2 form above v1. The v2 forms tie with one another on lamport and
  // device, so their canonical text decides, and v2_schema7 differs from v2 outside the record
  // only.
  const std::string v1 = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":1,"lamport":1}})";
  const std::string v2 = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":2,"lamport":2}})";
  const std::string v2_schema7 = R"({"schemaId":"t","schemaVersion":7,"record":{"id":"a","createdAt":1,"updatedAt":2,"lamport":2}})";
  const std::string v2_extra = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":2,"lamport":2,"n":1}})";
  const std::string v2_extra2 = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":2,"lamport":2,"n":2}})";
  // 1e2 is read as a floating-point number and written back as 100.0, while 100 stays an integer,
  // so the two texts differ though the values are equal.
  const std::string v2_float = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":2,"lamport":2,"n":1e2}})";
  const std::string v2_int = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":2,"lamport":2,"n":100}})";
  const std::string b = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"b","createdAt":9,"updatedAt":9}})";
  // The out_ strings are the same versions as the serializer writes them, with the null deletedAt
  // that the inputs leave out.
  const std::string out_v2 = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":2,"deletedAt":null,"lamport":2}})";
  const std::string out_v2_schema7 = R"({"schemaId":"t","schemaVersion":7,"record":{"id":"a","createdAt":1,"updatedAt":2,"deletedAt":null,"lamport":2}})";
    const std::string out_v2_extra = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":2,"deletedAt":null,"lamport":2,"n":2}})";
  const std::string out_v2_float = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"updatedAt":2,"deletedAt":null,"lamport":2,"n":100.0}})";
  const std::string out_b = R"({"schemaId":"s","schemaVersion":1,"record":{"id":"b","createdAt":9,"updatedAt":9,"deletedAt":null}})";

  struct Case {
    const char* name;
    // local is one list of envelopes; siblings is a list of such lists, one for each sibling
    // replica.
    std::string local, siblings;
    std::string merged, to_upsert;
  };
  // With v2 held locally and v2_schema7 from a sibling, the records tie and the sibling's schema
  // enters merged, yet nothing is to be written because only the records are compared. For a
  // repeated local id, [v1,v2] ends in the winner and needs no write, while [v2,v1] ends in v1 and
  // does, although v2 is in the list as well.
  const Case cases[] = {
      {"empty everywhere", "[]", "[]", "[]", "[]"},
      {"no siblings, empty local", "[]", "[[],[]]", "[]", "[]"},
      {"empty local takes everything", "[]", "[[" + v2 + "],[" + b + "]]", "[" + out_b + "," + out_v2 + "]",
       "[" + out_b + "," + out_v2 + "]"},
      {"local already current", "[" + v2 + "]", "[[" + v1 + "]]", "[" + out_v2 + "]", "[]"},
      {"local outdated", "[" + v1 + "]", "[[" + v2 + "],[" + v1 + "]]", "[" + out_v2 + "]", "[" + out_v2 + "]"},
      {"schema fields alone do not call for a write", "[" + v2 + "]", "[[" + v2_schema7 + "]]",
       "[" + out_v2_schema7 + "]", "[]"},
      {"only an extra field differs", "[" + v2_extra + "]", "[[" + v2_extra2 + "]]", "[" + out_v2_extra + "]",
       "[" + out_v2_extra + "]"},
      {"100 and 100.0 are different versions", "[" + v2_int + "]", "[[" + v2_float + "]]", "[" + out_v2_float + "]",
       "[" + out_v2_float + "]"},
      {"local 100.0 wins over 100", "[" + v2_float + "]", "[[" + v2_int + "]]", "[" + out_v2_float + "]", "[]"},
      {"repeated local id: the last one is compared, current", "[" + v1 + "," + v2 + "]", "[]",
       "[" + out_v2 + "]", "[]"},
      {"repeated local id: the last one is compared, outdated", "[" + v2 + "," + v1 + "]", "[]",
       "[" + out_v2 + "]", "[" + out_v2 + "]"},
  };
  for (const Case& c : cases) {
    auto plan = plan_replica_merge_json(c.local, c.siblings);
    ASSERT_TRUE(plan.ok()) << c.name;
    EXPECT_EQ(*plan, R"({"merged":)" + c.merged + R"(,"toUpsert":)" + c.to_upsert + "}") << c.name;
  }
}

// Runs all 81 ordered pairs of the nine versions, each one with itself included. The versions are
// near misses, such as an absent lamport against 0 and 1 against 1.0, where comparing values
// instead of text could give another answer.
TEST(Merge, ConvergenceMatchesCanonicalText) {
  const char* versions[] = {
      "", R"("lamport":0)", R"("deviceId":"")", R"("deletedAt":2)", R"("createdAt":0)", R"("n":1)", R"("n":1.0)",
      R"("n":{"a":1,"b":2})", R"("n":{"b":2,"a":1})",
  };
  for (const char* x : versions) {
    for (const char* y : versions) {
      SyncableRecord rx = r_with(x), ry = r_with(y);
      EXPECT_EQ(records_converged(rx, ry), stable_repr(rx) == stable_repr(ry)) << x << " | " << y;
    }
  }
  // The loop would also pass if both sides were false here, so this states outright that key order
  // inside a nested object does not count.
  EXPECT_TRUE(records_converged(r_with(R"("n":{"a":1,"b":2})"), r_with(R"("n":{"b":2,"a":1})")));
}

}  // namespace
}  // namespace ostrel::sync
