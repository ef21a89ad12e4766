#include "records/conflict_repo.h"

#include "records/tests/workspace_fixture.h"

namespace ostrel::records::testing {
namespace {

class ConflictRepoTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    ok(service_.create("mine d1", "d1", 100, 1));
    ok(service_.create("mine d2", "d2", 100, 1));
  }

  // Conflicts are written inside the caller's transaction.
  store::StoreStatus write(const std::string& id, std::optional<std::string> base, const std::string& rev,
                           const std::string& body, int64_t detected_at) {
    return db_.transaction([&](store::Store& tx) {
      return ConflictRepo(tx).write_conflict(id, base, rev, body, 100, detected_at);
    });
  }

  ConflictRepo repo_{db_};
};

TEST_F(ConflictRepoTest, OpenListResolveReopen) {
  EXPECT_EQ(conflicts_json(must(repo_.list_open())), "[]");
  must(write("d1", std::nullopt, "sha256:t1", "theirs d1", 500));
  must(write("d2", "sha256:b2", "sha256:t2", "theirs d2", 500));
  EXPECT_EQ(conflicts_json(must(repo_.list_open())),
            R"([{"documentId":"d2","baseRev":"sha256:b2","theirsRev":"sha256:t2","detectedAt":500,"resolvedAt":null},)"
            R"({"documentId":"d1","baseRev":null,"theirsRev":"sha256:t1","detectedAt":500,"resolvedAt":null}])");

  must(repo_.mark_resolved("d1", 600));
  must(repo_.mark_resolved("nobody", 600));
  EXPECT_EQ(must(repo_.list_open()).size(), 1u);
  EXPECT_EQ(conflict_json(*must(repo_.get("d1"))),
            R"({"documentId":"d1","baseRev":null,"theirsRev":"sha256:t1","detectedAt":500,"resolvedAt":600})");
  EXPECT_EQ(must(repo_.get("nobody")), std::nullopt);

  // The same outside text again: the stored revision stays, the conflict opens anew.
  must(write("d1", std::nullopt, "sha256:t1", "theirs d1", 700));
  EXPECT_EQ(*must(repo_.get("d1")), (Conflict{"d1", std::nullopt, "sha256:t1", 700, std::nullopt}));
  EXPECT_EQ(rows_of(db_, "SELECT recorded_at FROM revisions WHERE rev = 'sha256:t1'"), std::vector<std::string>{"500"});
  EXPECT_EQ(must(repo_.revision_body("sha256:t1")), "theirs d1");
  EXPECT_EQ(must(repo_.revision_body("sha256:never")), std::nullopt);
}

// A newer outside version of an entry in open conflict names it as theirs; the base the conflict was
// found on stays until it is settled, and a conflict opened after that takes its own.
TEST_F(ConflictRepoTest, AnOpenConflictKeepsItsBase) {
  must(write("d1", "sha256:b1", "sha256:t1", "theirs d1", 500));
  must(write("d1", std::nullopt, "sha256:t2", "theirs d1, later", 600));
  EXPECT_EQ(*must(repo_.get("d1")), (Conflict{"d1", "sha256:b1", "sha256:t2", 600, std::nullopt}));
  must(repo_.mark_resolved("d1", 700));
  must(write("d1", "sha256:b3", "sha256:t3", "theirs d1, third", 800));
  EXPECT_EQ(*must(repo_.get("d1")), (Conflict{"d1", "sha256:b3", "sha256:t3", 800, std::nullopt}));
}

TEST_F(ConflictRepoTest, HistoryKeepsTheOutsideVersion) {
  must(write("d1", std::nullopt, "sha256:t1", "theirs \"d1\"", 500));
  const auto history = must(repo_.list_revisions("d1"));
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(revision_json(history[0]),
            R"({"rev":"sha256:t1","documentId":"d1","parentRev":null,"body":"theirs \"d1\"","createdAt":100,)"
            R"("recordedAt":500,"deviceId":"external","lamport":0,"origin":"ingest"})");
  EXPECT_EQ(history[1].origin, "app");
  EXPECT_EQ(history[1].device_id, "DEV-1");
  EXPECT_EQ(history[1].body, "mine d1");
  EXPECT_EQ(revisions_json(must(repo_.list_revisions("nobody"))), "[]");
}

TEST_F(ConflictRepoTest, FailuresAreTheStoresErrors) {
  // Both tables refer to the entry: a conflict for an unknown id fails, and nothing stays.
  const auto before = snapshot();
  EXPECT_FALSE(write("ghost", std::nullopt, "sha256:g", "x", 500).ok());
  EXPECT_EQ(snapshot(), before);

  must(db_.run("INSERT INTO revisions VALUES ('sha256:bad', 'd2', NULL, 'b', 1, 2, 'D', 'x', 'app')"));
  EXPECT_EQ(repo_.list_revisions("d2").error().message(),
            "Database schema is corrupt: column lamport: expected INTEGER, got Some(Text(\"x\"))");
}

}  // namespace
}  // namespace ostrel::records::testing
