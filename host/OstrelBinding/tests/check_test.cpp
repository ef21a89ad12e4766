// The one-time interface check of a binding, over fake entry points and over the real library
// with deliberately wrong expected values.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ostrel_ffitest.h"

namespace ostrel::binding {
namespace {

// Runs the interface check on hand-built Bindings whose version and checksum functions count their
// calls, so a test sees which of them were reached as well as the result. Result 0 stands for a
// match, 1 for a contract version mismatch and 2 for a checksum mismatch. The counters are globals
// shared by the tests, so reset() has to come before the calls being counted. The death test goes
// through makeCoreCall instead, where a mismatch ends the process with one of two messages.
constexpr const char* kContractStop =
    "OstrelBinding contract version mismatch: try cleaning and rebuilding your project";
constexpr const char* kChecksumStop = "OstrelBinding API checksum mismatch: try cleaning and rebuilding your project";

int versionCalls = 0;
std::array<int, 3> checksumCalls{};

uint32_t version30() { ++versionCalls; return 30; }
uint32_t version29() { ++versionCalls; return 29; }
uint16_t sum0() { ++checksumCalls[0]; return 100; }
uint16_t sum1() { ++checksumCalls[1]; return 101; }
uint16_t sum2() { ++checksumCalls[2]; return 102; }

void reset() {
  versionCalls = 0;
  checksumCalls = {};
}

// Only the version, the checks and the prerequisite vary; the buffer functions are the real
// library's. The span and the raw pointer own nothing, so callers keep their targets alive while
// the Binding is in use.
std::unique_ptr<Binding> fake(uint32_t (*version)(), std::span<const ChecksumCheck> checks,
                              const Binding* prerequisite = nullptr) {
  const Binding& real = bindingOf<abi::ffitest::Library>();
  return std::unique_ptr<Binding>(
      new Binding{"fake", version, checks, real.bufferFree, real.bufferFromBytes, prerequisite});
}

TEST(InterfaceCheck, ComparesVersionThenChecksumsStoppingAtTheFirstDifference) {
  const ChecksumCheck matching[] = {{sum0, 100}, {sum1, 101}, {sum2, 102}};
  const ChecksumCheck second_differs[] = {{sum0, 100}, {sum1, 999}, {sum2, 102}};
  struct Case {
    const char* name;
    uint32_t (*version)();
    std::span<const ChecksumCheck> checks;
    int result;
    std::array<int, 3> calls;
  };
  // A wrong second checksum gives calls {1, 1, 0}: sum1 returns 101 against 999, and sum2 is not
  // reached.
  const Case cases[] = {
      {"all match", version30, matching, 0, {1, 1, 1}},
      {"contract version 29", version29, matching, 1, {0, 0, 0}},
      {"second checksum differs", version30, second_differs, 2, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    reset();
    auto b = fake(c.version, c.checks);
    EXPECT_EQ(initializationResult(*b), c.result) << c.name;
    EXPECT_EQ(initializationResult(*b), c.result) << c.name;  // kept, not recomputed
    EXPECT_EQ(versionCalls, 1) << c.name;
    EXPECT_EQ(checksumCalls, c.calls) << c.name;
  }
}

// The binding's own version comes first: 29 gives result 1 after a single version call, so the
// prerequisite's functions never ran.
TEST(InterfaceCheck, OwnMismatchLeavesThePrerequisiteUnchecked) {
  reset();
  const ChecksumCheck checks[] = {{sum0, 100}};
  auto prerequisite = fake(version30, checks);
  auto b = fake(version29, checks, prerequisite.get());
  EXPECT_EQ(initializationResult(*b), 1);
  EXPECT_EQ(versionCalls, 1);
  EXPECT_EQ(checksumCalls[0], 0);
}

using InterfaceCheckDeathTest = ::testing::Test;

TEST_F(InterfaceCheckDeathTest, MismatchStopsTheFirstCallWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Binding& real = bindingOf<abi::ffitest::Library>();
  std::vector<ChecksumCheck> wrong(real.checksums.begin(), real.checksums.end());
  // Flipping the lowest bit always gives a different value, and the copy leaves the real table
  // intact.
  wrong[3].expected ^= 1;
  const ChecksumCheck matching[] = {{sum0, 100}};

  auto old_contract = fake(version29, real.checksums);
  auto wrong_checksum = fake(real.contractVersion, wrong);
  // Its own version and checksum match, so the stop can only come from the prerequisite.
  auto wrong_prerequisite = fake(version30, matching, wrong_checksum.get());
  auto first_call = [](const Binding& b) {
    makeCoreCall(b, [](CoreCallStatus* s) { return ostrel_ffitest_fn_func_echo_i32(1, s); });
  };
  EXPECT_DEATH(first_call(*old_contract), kContractStop);
  EXPECT_DEATH(first_call(*wrong_checksum), kChecksumStop);
  EXPECT_DEATH(first_call(*wrong_prerequisite), kChecksumStop);
  // The deaths happen in child processes, so this process still finds the real binding matching.
  EXPECT_EQ(initializationResult(real), 0);
}

}  // namespace
}  // namespace ostrel::binding
