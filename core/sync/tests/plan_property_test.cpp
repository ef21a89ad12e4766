// The merged list and the writes it calls for must not depend on the order in
// which sibling replicas, or the envelopes inside them, arrive.
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sync/codec.h"
#include "sync/merge.h"

namespace ostrel::sync {
namespace {

// `from` must not be empty, as size() - 1 would wrap around. The result refers into `from`, so
// when a temporary vector is passed it has to be copied within the same statement.
template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// Versions of a few records. Within one record every version has its own pair of
// lamport and device id, so the winner never rests on the canonical text.
std::vector<RecordEnvelope> make_versions(std::mt19937& rng) {
  // 0 is left out here and the empty string below, because they would tie with an absent lamport
  // or device and let the canonical text decide.
  const std::vector<std::optional<int64_t>> lamports = {std::nullopt, -1, 1, 2};
  const std::vector<std::optional<std::string>> devices = {std::nullopt, "a", "B", "ab"};
  const std::vector<int64_t> times = {-5, 0, 3, 10};
  // Absence is listed twice so that half of the versions drawn are live.
  const std::vector<std::optional<int64_t>> deletions = {std::nullopt, std::nullopt, 4, 9};
  const std::vector<Json> extras = {Json(1), Json(1.5), Json("x"), Json::object({{"k", Json::array({1, 2})}})};

  std::vector<RecordEnvelope> versions;
  for (int id = 0; id < 5; ++id) {
    for (const auto& lamport : lamports) {
      for (const auto& device : devices) {
        // Of the 80 combinations of id, lamport and device about 32 remain on average, a different
        // set for each seed.
        if (std::bernoulli_distribution(0.6)(rng)) continue;
        RecordEnvelope e;
        e.schema_id = pick(rng, std::vector<std::string>{"s", "t"});
        e.schema_version = pick(rng, times);
        e.record.id = "r" + std::to_string(id);
        e.record.created_at = pick(rng, times);
        e.record.updated_at = pick(rng, times);
        e.record.deleted_at = pick(rng, deletions);
        e.record.lamport = lamport;
        e.record.device_id = device;
        if (std::bernoulli_distribution(0.5)(rng)) e.record.extra["n"] = pick(rng, extras);
        versions.push_back(std::move(e));
      }
    }
  }
  return versions;
}

// When no versions were made the size can only be 0, so pick is not called on an empty vector.
EnvelopeList random_list(std::mt19937& rng, const std::vector<RecordEnvelope>& versions) {
  EnvelopeList list;
  auto size = std::uniform_int_distribution<std::size_t>(0, versions.size())(rng);
  for (std::size_t i = 0; i < size; ++i) list.push_back(pick(rng, versions));  // repeats allowed
  return list;
}

TEST(PlanProperty, SiblingOrderDoesNotMatter) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // A generator of its own for each seed lets a failing run be repeated from the seed in the
    // message.
    std::mt19937 rng(seed);
    const std::vector<RecordEnvelope> versions = make_versions(rng);
    const EnvelopeList local = random_list(rng, versions);
    std::vector<EnvelopeList> siblings(std::uniform_int_distribution<int>(0, 4)(rng));
    for (EnvelopeList& sibling : siblings) sibling = random_list(rng, versions);

    // The text holds both the merged list and the writes, so one comparison covers the two.
    const std::string want = plan_to_json(plan_replica_merge_with(local, siblings));
    for (int round = 0; round < 10; ++round) {
      // Shuffles the siblings and then the envelopes inside each. The local list keeps its order,
      // because with a repeated id the last local version is the one compared and a reorder could
      // rightly change the writes.
      std::shuffle(siblings.begin(), siblings.end(), rng);
      for (EnvelopeList& sibling : siblings) std::shuffle(sibling.begin(), sibling.end(), rng);
      ASSERT_EQ(plan_to_json(plan_replica_merge_with(local, siblings)), want) << "seed " << seed;
    }
  }
}

TEST(PlanProperty, MergingTwoListsIsSymmetric) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<RecordEnvelope> versions = make_versions(rng);
    const EnvelopeList a = random_list(rng, versions), b = random_list(rng, versions);
    EnvelopeMap ab, ba;
    // The maps receive the same two lists in opposite order, so a winner that depended on which
    // version was already held would show up as different text.
    merge_list_by_id(ab, a);
    merge_list_by_id(ab, b);
    merge_list_by_id(ba, b);
    merge_list_by_id(ba, a);
    ASSERT_EQ(envelopes_to_json(sorted_envelopes(std::move(ab))), envelopes_to_json(sorted_envelopes(std::move(ba))))
        << "seed " << seed;
  }
}

}  // namespace
}  // namespace ostrel::sync
