// The app's tests run headless, in UTC and in US English, and never touch the user's own folders.
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "platform/ending_threads.h"

int main(int argc, char** argv) {
  ostrel::platform::waitForEndingThreadsAtExit();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "UTC");
  testing::InitGoogleTest(&argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
