// Shell tests need one QApplication; they run headless in UTC.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/ending_threads.h"

int main(int argc, char** argv) {
  ostrel::platform::waitForEndingThreadsAtExit();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "UTC");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
