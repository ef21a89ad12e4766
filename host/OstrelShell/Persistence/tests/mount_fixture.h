// Shared fixture of the folder-mount tests: a temporary root, in-memory defaults, a hand-driven
// event queue with its virtual clock, a fake file watcher whose batches the test makes up, and
// captured log lines and failures.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include "OstrelShell/Persistence/folder_mount.h"
#include "platform/manual_queue.h"
#include "platform/tests/qt_app.h"

namespace ostrel::shell::testing {

// What the fake watchers of one mount saw.
struct WatchLog {
  QStringList roots;  // root of every watch started, in order
  int live = 0;       // watches running now
  platform::SerialQueue* queue = nullptr;
  platform::FileBatchHandler onBatch;  // of the latest watch
  QStringList writing;                 // absolute paths the watches say another program is writing
};

class FakeWatcher final : public platform::FileWatcher {
 public:
  explicit FakeWatcher(WatchLog& log) : log_(log) { ++log_.live; }
  ~FakeWatcher() override { --log_.live; }
  bool isBeingWritten(const QString& absolutePath) const override { return log_.writing.contains(absolutePath); }

 private:
  WatchLog& log_;
};

inline QStringList& capturedLog() {
  static QStringList lines;
  return lines;
}

inline QMutex& capturedLogMutex() {
  static QMutex mutex;
  return mutex;
}

inline void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtCriticalMsg) return;
  QMutexLocker lock(&capturedLogMutex());
  capturedLog().append(QString::fromLatin1(context.category) + ": " + message);
}

constexpr qint64 kStartMs = 1'700'000'000'000;

class MountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    base_ = QDir(tmp_.path()).canonicalPath();
    root_ = base_ + "/root";
    ASSERT_TRUE(QDir().mkpath(root_));
    previousHandler_ = qInstallMessageHandler(captureMessage);
    QMutexLocker lock(&capturedLogMutex());
    capturedLog().clear();
  }

  void TearDown() override { qInstallMessageHandler(previousHandler_); }

  // A mount over the fixture's defaults whose queue and watcher the test drives; its clock is the
  // queue's unless the test gives one.
  std::unique_ptr<FolderMount> makeMount(const QString& key = "nuvra.folderMount", platform::NowMs clock = {}) {
    auto queue = std::make_unique<platform::ManualQueue>(kStartMs);
    queue_ = queue.get();
    FolderMountServices services;
    services.eventQueue = std::move(queue);
    services.nowMs = clock ? std::move(clock) : platform::NowMs([queue = queue_] { return queue->nowMs(); });
    services.startWatcher = [this](const QString& root, platform::SerialQueue& q, platform::FileBatchHandler onBatch) {
      watch_.roots.append(root);
      watch_.queue = &q;
      watch_.onBatch = std::move(onBatch);
      return std::make_unique<FakeWatcher>(watch_);
    };
    auto mount = std::make_unique<FolderMount>(key, defaults_, std::move(services));
    QObject::connect(mount.get(), &FolderMount::failed, [this](const FolderMountError& e) { failures_.append(e); });
    return mount;
  }

  std::unique_ptr<FolderMount> mountAt(const QString& folder) {
    auto mount = makeMount();
    EXPECT_TRUE(mount->set(folder));
    queue_->runPending();
    return mount;
  }

  // Hands the latest watch a batch of paths relative to the fixture's base folder and runs it.
  void batch(const QStringList& relativeToBase) {
    QStringList paths;
    for (const QString& path : relativeToBase) paths.append(path.isEmpty() ? base_ : base_ + '/' + path);
    watch_.queue->post([handler = watch_.onBatch, paths] { handler(paths); });
    queue_->runPending();
  }

  void makeFile(const QString& path, const QByteArray& data = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }

  QStringList log() {
    QMutexLocker lock(&capturedLogMutex());
    return capturedLog();
  }

  // Runs the events posted to the main thread (failures, bindings' applies).
  static void drainMainThread() { QCoreApplication::processEvents(); }

  QTemporaryDir tmp_;
  QString base_;
  QString root_;
  platform::MemoryDefaults defaults_;
  platform::ManualQueue* queue_ = nullptr;
  WatchLog watch_;
  QList<FolderMountError> failures_;
  QtMessageHandler previousHandler_ = nullptr;
};

inline const char* const kLogPrefix = "com.brackwheel.ostrel.shell.FolderMount: ";

}  // namespace ostrel::shell::testing
