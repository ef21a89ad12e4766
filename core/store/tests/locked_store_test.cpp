/*
 * Checks that LockedStore tells a thrown exception from a returned error: the exception reaches
 * the caller and makes later calls fail with the message given at construction, while an error
 * result leaves the store working.
 */
#include "store/locked_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "test_support.h"

namespace ostrel::store {
namespace {

using testing::failure;
using testing::must;

TEST(LockedStore, AThrowingOperationPoisonsEveryLaterOne) {
  LockedStore db(testing::memory_store(), "Db mutex poisoned");
  must(db.with([](Store& s) { return s.exec("CREATE TABLE t(x)"); }));
  EXPECT_THROW((void)db.with([](Store&) -> StoreStatus { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_EQ(failure(db.with([](Store& s) { return s.all("SELECT * FROM t"); })),
            "Storage backend error: Db mutex poisoned");
  // SELECT 1 needs no table, so nothing but the poisoning can make it fail.
  EXPECT_EQ(failure(db.with([](Store& s) { return s.exec("SELECT 1"); })), "Storage backend error: Db mutex poisoned");
}

TEST(LockedStore, AnErrorResultLeavesTheStoreUsable) {
  LockedStore db(testing::memory_store(), "Db mutex poisoned");
  EXPECT_EQ(failure(db.with([](Store& s) { return s.all("SELECT * FROM missing"); })),
            "Storage backend error: no such table: missing");
  EXPECT_EQ(must(db.with([](Store& s) { return s.all("SELECT 1"); })).size(), 1u);
}

}  // namespace
}  // namespace ostrel::store
