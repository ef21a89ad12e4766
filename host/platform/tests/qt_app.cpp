#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "platform/ending_threads.h"

namespace {

class QtAppEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // Before the app: exit work registered later (Qt's thread pool among it) runs before the wait.
    ostrel::platform::waitForEndingThreadsAtExit();
    static int argc = 1;
    static char name[] = "nuvra-tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
