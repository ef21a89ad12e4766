#include "Nuvra/App/first_paint_probe.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>

#include "Nuvra/App/main_thread_gaps.h"
#include "Nuvra/Store/journal_face.h"

namespace nuvra {
namespace {

constexpr int kSettleMs = 300;
constexpr int kIdleWindowMs = 250;
constexpr double kIdleShare = 0.1;  // of one core
constexpr int kIdleWaitMs = 120'000;

// What the process has done so far: its processor time, and the blocks it gave the disk to write.
// A rewrite of many files waits on the disk more than it computes, and a busy disk makes it use
// little processor time while it still works.
struct Work {
  double cpuMs = 0;
  long writtenBlocks = 0;
};

Work processWork() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_oublock};
}

// True while a thread of the process waits on the disk ("D" in its stat), say in a sync that
// takes longer than a whole window.
bool waitingOnDisk() {
  const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& thread : threads) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;  // the name, in brackets, may hold anything
    if (state > 1 && state < line.size() && line.at(state) == 'D') return true;
  }
  return false;
}

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The process's resident memory now, from the "VmRSS:" line of its status; 0 when unread.
long residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return 0;
}

class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget& window, const JournalFace& store, QString path)
      : QObject(&window), window_(&window), store_(&store), path_(std::move(path)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && window_->windowHandle()) {
      window_->windowHandle()->installEventFilter(this);
    }
    if (event->type() == QEvent::Expose && !done_) {
      done_ = true;
      // Queued: by then the exposed window has been painted and flushed.
      QTimer::singleShot(0, this, [this] { painted(); });
    }
    return false;
  }

 private:
  void painted() {
    std::printf("first-paint-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
    gaps_ = new MainThreadGaps(this);
    if (store_ && store_->readingFolder()) {
      connect(store_, &JournalFace::changed, this, [this] {
        if (store_ && !store_->readingFolder()) capture();
      });
      return;
    }
    capture();
  }

  void capture() {
    if (captured_) return;
    captured_ = true;
    readDone_.start();
    std::printf("read-done-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
    // A moment later: the layouts that a large change sets off settle over several turns of the loop.
    QTimer::singleShot(kSettleMs, this, [this] { waitForIdle(readDone_.elapsed(), processWork()); });
  }

  // Idle once a window of kIdleWindowMs since `sinceMs` used under kIdleShare of a core, gave the
  // disk nothing to write, and ends with no thread waiting on it.
  void waitForIdle(qint64 sinceMs, Work before) {
    QTimer::singleShot(kIdleWindowMs, this, [this, sinceMs, before] {
      const Work now = processWork();
      const qint64 nowMs = readDone_.elapsed();
      const bool busy = now.cpuMs - before.cpuMs > kIdleShare * static_cast<double>(nowMs - sinceMs) ||
                        now.writtenBlocks != before.writtenBlocks || waitingOnDisk();
      if (busy && nowMs < kIdleWaitMs) return waitForIdle(nowMs, processWork());
      std::printf("idle-after-ms %lld\n", static_cast<long long>(sinceMs));
      finish();
    });
  }

  void finish() {
    gaps_->stop();
    const MainThreadGaps::Gap gap = gaps_->longest();
    std::printf("longest-gap-ms %.1f %.1f\n", gap.wallMs, gap.cpuMs);
    std::printf("accessibility %d\n", QAccessible::isActive() ? 1 : 0);
    std::printf("peak-rss-kb %ld\n", peakRssKb());
    std::printf("idle-rss-kb %ld\n", residentKb());
    std::fflush(stdout);
    const bool saved = window_ && window_->grab().save(path_);
    QCoreApplication::exit(saved ? 0 : 1);
  }

  QPointer<QWidget> window_;
  QPointer<const JournalFace> store_;
  bool captured_ = false;
  QString path_;
  bool done_ = false;
  MainThreadGaps* gaps_ = nullptr;
  QElapsedTimer readDone_;
};

}  // namespace

void watchFirstPaint(QWidget& window, const JournalFace& store, const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(QLatin1String(kScreenshotArgument));
  if (at < 0 || at + 1 >= arguments.size()) return;
  new FirstPaint(window, store, arguments.at(at + 1));
}

}  // namespace nuvra
