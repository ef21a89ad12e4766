// What a rename or a delete of a journal means for its folder of day files, carried out on the
// mounted folder's event queue so that the window stays responsive.
//
// Rename: once every window has let the journal's store go, the move of the day files to the
// journal's new folder is queued, and moveQueued tells the windows to open the journal again
// there at once: what its new store does, a save too, follows the move on the queue, so a save
// made meanwhile shows pending and lands in the new folder. The move was recorded
// (JournalMoves) before the database took the new name: it is forgotten once every file that can
// move has moved, and the journal's stores, which meanwhile neither read nor write its folder, may
// again from the next task of the queue on. A move stopped short (a quit, a kill, a failed write)
// stays recorded, and is finished when the next session starts this, ahead of any store of the
// journal; a move whose rename the database never took is forgotten.
// Delete: the default journal's stores reload, so the moved entries show and their days are written
// under "Journal/" on the mount's queue; then each of the deleted journal's day files whose entries the default
// journal now holds with the same text is removed, and folderCleared follows.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "Nuvra/Model/journal_store.h"
#include "Nuvra/Store/journal_folders.h"

namespace nuvra {

class JournalFace;

class JournalFolderWork final : public QObject {
  Q_OBJECT

 public:
  // Finishes the moves `moves` holds from an earlier run, then follows the journal list's renames
  // and deletes; a deleted journal's entries are taken in by `defaultJournal`, the store of the
  // workspace's default journal. Main thread.
  JournalFolderWork(std::shared_ptr<ostrel::shell::FolderMount> mount,
                    std::shared_ptr<ostrel::binding::records::RecordsFacade> records, JournalStore& journals,
                    std::shared_ptr<JournalMoves> moves, std::weak_ptr<JournalFace> defaultJournal,
                    QObject* parent = nullptr);

 signals:
  // The journal's move is on the mount's queue: the tasks posted from here on run after it.
  void moveQueued(const QString& journalId);
  // A move ended, or stopped short (`outcome.complete` false); its problem says what stayed, and why.
  void folderMoved(const QString& journalId, const nuvra::JournalFolders::Outcome& outcome);
  void folderCleared(const QString& journalId, const nuvra::JournalFolders::Outcome& outcome);

 private:
  void move(const QString& journalId, const QString& from, const QString& to);
  // The moves an earlier run left: finished when the database names the folder they go to.
  void resume(const JournalStore& journals);
  void clear(const QString& journalId, const QString& prefix);
  // Runs `work` on the mount's event queue and hands its outcome back to `done` on the main thread.
  void onQueue(std::function<JournalFolders::Outcome()> work,
               std::function<void(const JournalFolders::Outcome&)> done);

  std::shared_ptr<ostrel::shell::FolderMount> mount_;
  std::shared_ptr<ostrel::binding::records::RecordsFacade> records_;
  std::shared_ptr<JournalMoves> moves_;
  std::weak_ptr<JournalFace> defaultJournal_;
};

}  // namespace nuvra
