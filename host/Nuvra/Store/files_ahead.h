// FilesAhead: the day files of one run of the ingest, read and parsed in order ahead of the engine's
// thread, so that the thread spends its time on the database. BulkRun::readAhead makes one for
// each run; the run holds it while it takes its files.
//
// Thread: made, used and destroyed on the engine's thread. With `onThread`, one worker thread of
// its own reads and parses through a Reading of its own, and touches nothing else: the mount's
// reads may run beside the engine's thread, and the parse shares no state. The worker holds at
// most Pacing::kFilesAhead files, or Pacing::kFilesAheadBytes of text, that the engine has not
// taken yet; it starts at the first `take`, and pauses at each `drop` (between two slices of the
// run, while the events queued meanwhile are taken). Those events may change the files read ahead,
// so once they are taken each such file is read again and kept as parsed only while its text and
// time are as they were. Destruction, and a mount that shuts down, stop the worker after the file
// at hand; the engine never waits on more than that file.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "Nuvra/Store/day_file_ledger.h"
#include "Nuvra/Store/disk_read.h"
#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra {

// One day file as the ingest takes it: read, parsed, and its text's digest for the ledger.
struct FileAhead {
  DiskFiles::DayFile file;
  std::optional<DayFileLedger::Noted> noted;  // none without a text
  qint64 modifiedMs = 0;                      // with a text: the file's, as read
  std::exception_ptr failure = nullptr;       // what the read threw on the worker
  bool checked = true;                        // read since the last pause
};

class FilesAhead {
 public:
  using FolderMount = ostrel::shell::FolderMount;

  // The mount outlives this; `prose` as readDayFile takes it.
  FilesAhead(const FolderMount& mount, QStringList paths, std::optional<DiskFiles::ProseAsEntry> prose, bool onThread);
  ~FilesAhead();
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // The file at `paths[at]`, taken in order, each once, as it is since the last pause. A file
  // another program writes is taken as such, unread.
  FileAhead take(qsizetype at);
  // Between two slices, before the events queued meanwhile are taken: the worker pauses until the
  // next `take`, and the held folders are let go (another program may have moved one). Every file
  // read ahead is checked again before it is taken.
  void drop();

  // One file, read as the ingest reads it; `before`, a read of it made earlier, is kept as parsed
  // when the file still holds its text with its time.
  static FileAhead read(FolderMount::Reading& reading, const QString& path,
                        const std::optional<DiskFiles::ProseAsEntry>& prose,
                        std::optional<FileAhead> before = std::nullopt);

 private:
  void work();
  bool mayRead() const;  // m_ held
  // m_ held: the first file read ahead before the last pause, still to check; end() when none.
  std::map<qsizetype, FileAhead>::iterator toCheck();

  const FolderMount& mount_;
  const QStringList paths_;
  const std::optional<DiskFiles::ProseAsEntry> prose_;
  FolderMount::Reading reading_;  // the worker's while it runs, else the engine's thread's

  std::mutex m_;
  std::condition_variable cv_;
  std::map<qsizetype, FileAhead> ready_;  // m_: read ahead, not taken yet
  qsizetype bytes_ = 0;                // m_: the text held in ready_, in bytes
  qsizetype next_ = 0;                 // m_: the next file the worker reads
  qsizetype limit_ = 0;                // m_: the worker reads the files before this one
  qsizetype taken_ = 0;                // m_: the next file the engine takes
  qsizetype unchecked_ = 0;            // m_: files in ready_ read before the last pause
  qsizetype checkFrom_ = 0;            // m_: the files before it are checked since the last pause
  bool paused_ = false;                // m_: between a drop and the next take
  bool busy_ = false;                  // m_: the worker reads a file
  bool stopped_ = false;               // m_: the worker is to end
  bool ended_ = true;                  // m_: no worker reads: the engine's thread reads in turn
  std::thread worker_;
};

}  // namespace nuvra
