// Runs on a real display when there is one (the virtual one CI starts), else offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/ending_threads.h"

int main(int argc, char** argv) {
  ostrel::platform::waitForEndingThreadsAtExit();
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
