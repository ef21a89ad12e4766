#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "platform/ending_threads.h"

// Window tests run headless; nothing may touch the user's own data folders.
int main(int argc, char** argv) {
  ostrel::platform::waitForEndingThreadsAtExit();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
