// The merge library through its host binding, compared with the core functions it wraps.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>

#include "OstrelBinding/ostrel_sync.h"
#include "sync/merge_json.h"

namespace ostrel::binding::sync {
namespace {

namespace core = ::ostrel::sync;

using HostFn = std::string (*)(std::string_view, std::string_view);
using CoreFn = Result<std::string, core::MergeError> (*)(std::string_view, std::string_view);

// The host value the core's error should arrive as.
MergeError hostError(const core::MergeError& e) {
  // If the core error held neither alternative, std::get would throw std::bad_variant_access, so a
  // new core error cannot pass as invalidJson.
  if (const auto* d = std::get_if<core::DifferentRecords>(&e)) return MergeError::differentRecords(d->a, d->b);
  return MergeError::invalidJson(std::get<core::InvalidJson>(e).message);
}

// Turns a thrown MergeError into a value that can be compared; any other exception leaves the
// function and fails the running test.
std::variant<std::string, MergeError> outcome(HostFn f, std::string_view x, std::string_view y) {
  try {
    return f(x, y);
  } catch (const MergeError& e) {
    return e;
  }
}

// Differs from kLive in each field they share except the id: created later, updated earlier, lower
// lamport.
const char* kTombstone = R"({"id":"r","createdAt":100,"updatedAt":5,"deletedAt":7,"lamport":1})";
const char* kLive = R"({"id":"r","createdAt":50,"updatedAt":9,"lamport":2,"note":"caf\u00e9"})";
const char* kEnvelopes =
    R"([{"schemaId":"s","schemaVersion":1,"record":{"id":"c","createdAt":3,"updatedAt":3}},)"
    R"({"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":5,"updatedAt":5}}])";
// An envelope written as an array, its values given by position: schemaId, schemaVersion, record.
const char* kRemote = R"([["s",2,{"id":"b","createdAt":5,"updatedAt":5,"deviceId":"d"}]])";

TEST(SyncBinding, AnswersAsTheCoreDoes) {
  struct Case {
    const char* name;
    HostFn host;
    CoreFn core;
    // Owned strings, because one case builds its argument by concatenation and a string_view of
    // that temporary would dangle.
    std::string x, y;
    std::optional<MergeError::Kind> error;
  };
  using K = MergeError::Kind;
  // The siblings argument is a list of envelope lists: [kRemote,[]] is two siblings, the second
  // empty. Bare kEnvelopes has objects where lists are expected, hence InvalidJson.
  const Case cases[] = {
      {"merge a tombstone with a newer live version", mergeRecords, core::merge_records_json, kTombstone, kLive, {}},
      {"records with different ids", mergeRecords, core::merge_records_json,
       R"({"id":"x","createdAt":1,"updatedAt":1})", R"({"id":"y","createdAt":1,"updatedAt":1})", K::DifferentRecords},
      {"first record unreadable", mergeRecords, core::merge_records_json, "{", "[]", K::InvalidJson},
      {"second record lacks updatedAt", mergeRecords, core::merge_records_json, kLive,
       R"({"id":"r","createdAt":1})", K::InvalidJson},
      {"merge envelope lists", mergeEnvelopeLists, core::merge_envelope_lists_json, kEnvelopes, kRemote, {}},
      {"empty envelope lists", mergeEnvelopeLists, core::merge_envelope_lists_json, "[]", "[]", {}},
      {"remote list unreadable", mergeEnvelopeLists, core::merge_envelope_lists_json, "[]", R"([{"schemaId":"s"}])",
       K::InvalidJson},
      {"plan over siblings", planReplicaMerge, core::plan_replica_merge_json, kEnvelopes,
       std::string("[") + kRemote + ",[]]", {}},
      {"plan over nothing", planReplicaMerge, core::plan_replica_merge_json, "[]", "[]", {}},
      {"siblings not a list of lists", planReplicaMerge, core::plan_replica_merge_json, "[]", kEnvelopes,
       K::InvalidJson},
  };
  for (const auto& c : cases) {
    const auto expected = c.core(c.x, c.y);
    const auto got = outcome(c.host, c.x, c.y);
    if (expected.ok()) {
      EXPECT_FALSE(c.error) << c.name;
      // The outer parentheses keep the comma in the template arguments from splitting the macro's
      // arguments.
      EXPECT_EQ(got, (std::variant<std::string, MergeError>(*expected))) << c.name;
    } else {
      // ASSERT leaves the whole test here, since std::get below would throw on a string.
      ASSERT_TRUE(std::holds_alternative<MergeError>(got)) << c.name;
      const auto& e = std::get<MergeError>(got);
      EXPECT_EQ(e, hostError(expected.error())) << c.name;
      // An empty optional equals no kind, so a case meant to succeed fails here if host and core
      // both reject it.
      EXPECT_EQ(e.kind, c.error) << c.name;
    }
  }
  // The loop would still pass if host and core changed together; these two literals pin the output
  // itself.
  EXPECT_EQ(planReplicaMerge("[]", "[]"), R"({"merged":[],"toUpsert":[]})");
  // createdAt 50, updatedAt 9 and lamport 2 match kLive, yet deletedAt 7 survives from the older
  // tombstone, and the escaped note comes out as plain UTF-8.
  EXPECT_EQ(mergeRecords(kTombstone, kLive),
            R"({"id":"r","createdAt":50,"updatedAt":9,"deletedAt":7,"lamport":2,"note":"café"})");
}

TEST(SyncBinding, DifferentRecordsNamesTheIdsInArgumentOrder) {
  try {
    mergeRecords(R"({"id":"x","createdAt":1,"updatedAt":1})", R"({"id":"y","createdAt":1,"updatedAt":1})");
    FAIL() << "no error";
  } catch (const MergeError& e) {
    EXPECT_EQ(e, MergeError::differentRecords("x", "y"));
    EXPECT_STREQ(e.what(), R"(OstrelBinding.MergeError.DifferentRecords(a: "x", b: "y"))");
  }
  // Big-endian Int32 case number 1, then two strings, each an Int32 length of 1 and its byte: 4 +
  // 5 + 5 = 14 bytes.
  const uint8_t wire[] = {0, 0, 0, 1, 0, 0, 0, 1, 'x', 0, 0, 0, 1, 'y'};
  Reader r(wire, sizeof wire);
  EXPECT_EQ(r.get<abi::sync::MergeError>(), MergeError::differentRecords("x", "y"));
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(SyncBinding, ErrorDescriptionIsTheDebugRendering) {
  struct Case {
    MergeError error;
    const char* description;
  };
  const Case cases[] = {
      {MergeError::differentRecords("", "\xC3\xA9"), R"(OstrelBinding.MergeError.DifferentRecords(a: "", b: "é"))"},
      {MergeError::invalidJson("bad \"key\"\\\n\x01"),
       R"(OstrelBinding.MergeError.InvalidJson(message: "bad \"key\"\\\n\u{1}"))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.errorDescription(), c.description);
    EXPECT_STREQ(c.error.what(), c.description);
  }
  // Equality and hashing follow the case and its own fields only.
  MergeError stray = MergeError::invalidJson("m");
  stray.a = "ignored";
  // stray collapses into the first entry, while differentRecords("m", "") stays apart although it
  // carries the same text, so four values leave three.
  const std::unordered_set<MergeError> set{MergeError::invalidJson("m"), stray, MergeError::invalidJson("n"),
                                           MergeError::differentRecords("m", "")};
  EXPECT_EQ(set.size(), 3u);
}

TEST(SyncBinding, InvalidUtf8ArgumentIsACorePanicNamingTheArgument) {
  struct Case {
    HostFn f;
    std::string x, y;
    const char* message;
  };
  // The index is that of the first byte of the bad sequence: in "{\xC3(" the brace is byte 0 and
  // \xC3, which lacks its continuation byte, is byte 1. That text is broken JSON too, yet a panic
  // is expected and not a MergeError, as conversion comes before parsing.
  const Case cases[] = {
      {mergeRecords, "\xFF", "{}", "Failed to convert arg 'a':\ninvalid UTF-8 sequence at byte index 0"},
      {mergeRecords, "{}", "{\xC3(", "Failed to convert arg 'b':\ninvalid UTF-8 sequence at byte index 1"},
      {mergeEnvelopeLists, "\xFF", "[]", "Failed to convert arg 'local':\ninvalid UTF-8 sequence at byte index 0"},
      {mergeEnvelopeLists, "[]", "\xFF", "Failed to convert arg 'remote':\ninvalid UTF-8 sequence at byte index 0"},
      {planReplicaMerge, "[]", "\xFF", "Failed to convert arg 'siblings':\ninvalid UTF-8 sequence at byte index 0"},
  };
  for (const auto& c : cases) {
    try {
      c.f(c.x, c.y);
      ADD_FAILURE() << c.message;
    } catch (const BindingInternalError& e) {
      EXPECT_EQ(e.kind(), BindingInternalError::Kind::corePanic);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(SyncBinding, InterfaceCheckPasses) {
  ensureSyncInitialized();
  // 0 means contract version and checksums match; 1 or 2 would tell which differs.
  EXPECT_EQ(initializationResult(bindingOf<abi::sync::Library>()), 0);
}

}  // namespace
}  // namespace ostrel::binding::sync
