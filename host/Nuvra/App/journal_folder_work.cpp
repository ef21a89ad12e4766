#include "Nuvra/App/journal_folder_work.h"

#include <QCoreApplication>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Store/store_problem.h"

#include <algorithm>

namespace nuvra {

JournalFolderWork::JournalFolderWork(std::shared_ptr<ostrel::shell::FolderMount> mount,
                                     std::shared_ptr<ostrel::binding::records::RecordsFacade> records,
                                     JournalStore& journals, std::shared_ptr<JournalMoves> moves,
                                     std::weak_ptr<JournalFace> defaultJournal, QObject* parent)
    : QObject(parent),
      mount_(std::move(mount)),
      records_(std::move(records)),
      moves_(std::move(moves)),
      defaultJournal_(std::move(defaultJournal)) {
  resume(journals);
  // Queued: every window lets the journal's store go, or leaves the deleted journal, first.
  connect(&journals, &JournalStore::journalFolderMoving, this, &JournalFolderWork::move, Qt::QueuedConnection);
  connect(&journals, &JournalStore::journalDeleted, this, &JournalFolderWork::clear, Qt::QueuedConnection);
}

void JournalFolderWork::onQueue(std::function<JournalFolders::Outcome()> work,
                                std::function<void(const JournalFolders::Outcome&)> done) {
  // The records facade is released on the main thread only: it goes back with the outcome.
  mount_->post([work = std::move(work), done = std::move(done), records = records_, self = QPointer(this)]() mutable {
    const JournalFolders::Outcome outcome = work();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done = std::move(done), outcome, records = std::move(records), self] {
          if (self) done(outcome);
        },
        Qt::QueuedConnection);
  });
}

void JournalFolderWork::resume(const JournalStore& journals) {
  // A list that could not be read cannot say where a journal's files go, nor can a folder that is
  // not there be looked at: the moves wait for a later start.
  if (!moves_ || !journals.openingProblems().isEmpty() || !mount_->isMounted()) return;
  for (const JournalMoves::Move& recorded : moves_->recorded()) {
    const auto named = std::find_if(journals.journals().cbegin(), journals.journals().cend(),
                                    [&](const Journal& j) { return j.id == recorded.journalId; });
    const bool renamed = named != journals.journals().cend() &&
                         Journals::archivePrefix(named->id, named->name) == recorded.to;
    // The database never took the new name, or the journal is deleted: no file of it moved here.
    if (!renamed) {
      moves_->forget(recorded.journalId);
      continue;
    }
    move(recorded.journalId, recorded.from, recorded.to);
  }
}

void JournalFolderWork::move(const QString& journalId, const QString& from, const QString& to) {
  ostrel::shell::FolderMount* mount = mount_.get();
  onQueue(
      [mount, moves = moves_, journalId, from, to] {
        JournalFolders::Outcome outcome = JournalFolders::moveDayFiles(*mount, from, to);
        // The tasks queued next may read and write the journal's new folder.
        if (outcome.complete && moves) moves->settled(journalId);
        if (!outcome.complete) outcome.tell(StoreProblem::moveUnfinished(from, to));
        return outcome;
      },
      [this, journalId](const JournalFolders::Outcome& outcome) {
        if (outcome.complete && moves_) moves_->forget(journalId);
        emit folderMoved(journalId, outcome);
      });
  emit moveQueued(journalId);
}

void JournalFolderWork::clear(const QString& journalId, const QString& prefix) {
  // The default journal takes the entries in and writes their days, on the mount's queue ahead of
  // what is posted here, before anything goes.
  if (const auto taking = defaultJournal_.lock()) taking->takeInBehind();
  ostrel::shell::FolderMount* mount = mount_.get();
  ostrel::binding::records::RecordsFacade* records = records_.get();
  onQueue([mount, records, prefix] { return JournalFolders::removeTakenOver(*mount, *records, prefix); },
          [this, journalId](const JournalFolders::Outcome& outcome) { emit folderCleared(journalId, outcome); });
}

}  // namespace nuvra

#include "moc_journal_folder_work.cpp"
