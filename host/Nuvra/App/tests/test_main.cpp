// The app's tests run headless, in UTC and in US English, and never touch the user's own folders.
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>

#include <dirent.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

int threadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

// Qt's own threads (the session bus's among them) let go of their data only as they exit, after
// their owners are gone at the process's end; the leak check must not look before. Waits while
// threads are still ending, at most a second.
void letThreadsEnd() {
  int count = threadCount();
  for (int steady = 0, waited = 0; count > 1 && steady < 20 && waited < 1000; ++waited) {
    QThread::msleep(1);
    const int now = threadCount();
    steady = now == count ? steady + 1 : 0;
    count = now;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::atexit(letThreadsEnd);  // first registered, so it runs after the exit work of Qt's threads
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "UTC");
  testing::InitGoogleTest(&argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
