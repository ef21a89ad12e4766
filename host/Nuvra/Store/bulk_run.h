// BulkRun: when the engine's bulk work yields. A first read of the folder and a large ingest run
// in slices, with the events queued meanwhile taken between two; this type decides where a slice
// ends, when what a first read applied is committed, and when the database's log is copied back
// into its file, makes what reads each run's day files ahead of it, and writes the days a full read
// left behind in slices. What is kept, shown and written stays the engine's: this decides only when
// and how.
//
// Thread: made, used and destroyed on the engine's thread, as a member of one engine; only
// eventComing is called from other threads. The copies of the log run beside the engine's thread,
// on a thread of `aside`'s, touching only the facade and their own count; the day files of a run
// are read and parsed on a thread of the run's FilesAhead, touching only its own reading.
#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Store/day_rewrites.h"
#include "Nuvra/Store/disk_ingest.h"
#include "OstrelBinding/ostrel_records.h"
#include "platform/clock.h"

namespace nuvra {

class BulkRun {
 public:
  struct Hooks {
    ostrel::platform::NowMs now;
    std::shared_ptr<ostrel::binding::records::RecordsFacade> records;  // none: no database, no log to copy
    // Runs `task` on the engine's thread after what is queued there, while the engine lives.
    std::function<void(std::function<void()> task)> post;
    // Runs what is queued on the engine's thread now (none: nothing).
    std::function<void()> runWaiting;
    // Runs `task` at once on a thread beside the engine's (none: the copies of the log run in turn).
    std::function<void(std::function<void()> task)> aside;
  };
  explicit BulkRun(Hooks hooks) : hooks_(std::move(hooks)) {}

  // Any thread: an event of the window's is on its way to the engine's queue; its number goes with
  // it to `eventTaken`. Bulk work under way ends its slice after the file at hand.
  quint64 eventComing() { return eventsComing_.fetch_add(1, std::memory_order_relaxed) + 1; }
  void eventTaken(quint64 number) { eventsSeen_ = std::max(eventsSeen_, number); }
  // An event of the window's is on its way that the engine has not taken yet.
  bool eventWaiting() const { return eventsComing_.load(std::memory_order_relaxed) > eventsSeen_; }

  // What reads the day files of a run of the ingest: ahead of the engine's thread, on a thread of its
  // own, when the run has more than one (FilesAhead, within Pacing::kFilesAhead files and
  // Pacing::kFilesAheadBytes of text); else in turn, on the engine's thread.
  static DiskIngest::ReadAhead readAhead();

  // A first read or a large ingest is under way, taking events between its slices.
  bool underWay() const { return underWay_; }
  // Bulk work of any kind is under way: a run, or the rewrites left behind a full read.
  bool busy() const { return underWay_ || rewritesGoing_ > 0; }
  // Starts a first read the window follows: what the ingest is to call. It commits in parts timed
  // so that a save waits little behind them, takes the events queued between two, copies the log
  // back as it goes, and hands `show` the files read, `shown` when the window is due to hear.
  DiskIngest::OnFilesRead firstRead(std::function<void(DiskIngest::FilesRead files, bool shown)> show);
  // Starts a large ingest of changed files: its slices end after Pacing::kSliceMs, or for an event.
  DiskIngest::OnFilesRead manyFiles();
  // The slices of the end of the run (its listing, planning and writes); `goOn` says whether the
  // run goes on after the events taken between two.
  DiskIngest::Slices endSlices(std::function<bool()> goOn);
  // The run is over: what it committed since the last copy of the log is copied back after the
  // events queued now.
  void ended();
  // The first read is applied: the next one starts its reports afresh.
  void readApplied() {
    progressShownAt_.reset();
    filesShown_ = 0;
  }

  // The local days the events taken between two slices changed: the run's end leaves them to those
  // events, and lists them again. Noted only while a run is under way.
  void noteChanged(const QDate& date);
  void noteChanged(const QSet<QDate>& dates);
  // The days where `loaded` differs from `shown`.
  void noteChanged(const QList<JournalEntry>& shown, const QList<JournalEntry>& loaded, const QTimeZone& zone);
  // A full read asked for while a run is under way, made once it is over.
  void askFullRead() { fullReadAsked_ = true; }
  bool takeFullReadAsked() { return std::exchange(fullReadAsked_, false); }

  // A slice of bulk work begun at `start` ends: its time is up, or an event waits.
  bool sliceOver(qint64 start) const;
  // Copies the database's log back into its file, beside the engine's thread where it can.
  void checkpoint();

  // What the rewrites left behind a full read work with.
  struct Behind {
    DayFileLedger& ledger;
    QTimeZone zone;
    std::function<ostrel::shell::FolderMount*()> reachable;  // none: the files are left as they are
    std::function<bool()> letGo;  // the journal is let go: the rewrites stop where they are
    std::function<void(DiskIngest::Rewritten& done)> settled;      // after each slice
    std::function<void(const QStringList& changedMeanwhile)> finished;  // every day looked at
  };
  // Writes `days` after the events queued now, a slice at a time, each its own task: what is queued
  // meanwhile goes between two, while the days staged in one are synced and put in place in the next.
  void rewriteBehind(QList<DayRewrite> days, Behind behind);

 private:
  // Whether a slice of the first read ends now, with `planned` items to apply; and their pace.
  bool readSliceDone(size_t planned);
  // Whether what the first read applied is committed now, and the window told; and the commit timed.
  bool readCommitDue();
  void commitTaken();
  bool progressDue() const;
  // Between two slices: the events queued meanwhile are taken now.
  void takeWaiting();
  void rewriteSlice(std::shared_ptr<DiskIngest::DayRewrites> run, QStringList changedMeanwhile, Behind behind);
  // One slice of `run`; false when the rewrites stop here (the folder away, the journal let go).
  bool rewriteNext(DiskIngest::DayRewrites& run, QStringList& changedMeanwhile, Behind& behind);

  Hooks hooks_;
  bool underWay_ = false;
  int rewritesGoing_ = 0;  // runs of rewrites begun and not yet over
  bool fullReadAsked_ = false;
  QSet<QDate> changed_;  // local days changed by the events taken between two slices
  qint64 sliceStart_ = 0;
  std::optional<std::pair<qint64, size_t>> applying_;  // since when, and how many items
  double applyMsPerItem_ = 0;
  size_t applied_ = 0;                                  // items applied by a first read since its last commit
  std::optional<std::pair<qint64, size_t>> committing_;  // since when, and how many items
  double commitMsPerItem_ = 0;                          // what its last commit took, by item
  bool paced_ = false;  // a first read's part was applied and committed: both paces are known
  size_t itemsToCopy_ = 0;  // committed by a first read since the database's log was last copied back
  // Copies of the log asked for and not made yet: counted up here, down on the copies' thread.
  std::shared_ptr<std::atomic<int>> copiesAsked_ = std::make_shared<std::atomic<int>>(0);
  std::optional<qint64> progressShownAt_;
  qint64 filesShown_ = 0;  // the files the window last heard were read
  std::atomic<quint64> eventsComing_ = 0;  // events posted, counted on the posting thread
  quint64 eventsSeen_ = 0;                 // the latest of them taken
};

}  // namespace nuvra
