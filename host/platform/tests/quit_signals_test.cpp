#include "platform/quit_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <memory>

#include "platform/tests/qt_app.h"

namespace ostrel::platform {
namespace {

// One test: the handlers are installed once a process, and what the process was started ignoring
// must be set before that.
TEST(QuitSignals, EachSignalToEndIsToldAsARequestAndOneIgnoredAtStartStaysIgnored) {
  ASSERT_NE(::signal(SIGHUP, SIG_IGN), SIG_ERR);
  auto quit = std::make_unique<QuitSignals>();
  ASSERT_TRUE(quit->listening());
  int requests = 0;
  const auto count = [&](QuitSignals& from) {
    QObject::connect(&from, &QuitSignals::requested, [&] { ++requests; });
  };
  count(*quit);
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(number));
    requests = 0;
    ASSERT_EQ(::raise(number), 0);  // the process goes on
    EXPECT_TRUE(testing::waitFor([&] { return requests > 0; }));
  }
  struct sigaction hangUp = {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &hangUp), 0);
  EXPECT_EQ(hangUp.sa_handler, SIG_IGN);

  // The handlers outlive the object; a later one hears them again.
  quit.reset();
  ASSERT_EQ(::raise(SIGTERM), 0);
  quit = std::make_unique<QuitSignals>();
  ASSERT_TRUE(quit->listening());
  requests = 0;
  count(*quit);
  EXPECT_TRUE(testing::waitFor([&] { return requests > 0; })) << "a signal between the two was lost";
}

}  // namespace
}  // namespace ostrel::platform
