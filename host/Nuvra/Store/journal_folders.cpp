#include "Nuvra/Store/journal_folders.h"

#include <QHash>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/disk_ingest.h"
#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/store_problem.h"

namespace nuvra {

using ostrel::shell::FolderMount;
using ostrel::shell::FolderMountError;

namespace {

// Whether the checked call went through; its failure, the first of the run, is the outcome's problem.
bool went(const FolderMount& mount, const FolderMount::Checked& done, JournalFolders::Outcome& outcome) {
  if (done) return true;
  if (done.error().kind == FolderMount::CheckedError::Kind::failed && outcome.problem.isEmpty()) {
    outcome.problem = StoreProblem::folderFailure(done.error().failure, mount.url());
  }
  return false;
}

}  // namespace

bool JournalFolders::holdsDayFiles(const FolderMount& mount, const QString& prefix) {
  const auto files = dayFiles(mount, prefix);
  return !files || !files->isEmpty();
}

ostrel::Result<QStringList, FolderMountError> JournalFolders::dayFiles(const FolderMount& mount, const QString& prefix) {
  const FolderMount::Listing listed = mount.listMarkdownRecursive(prefix);
  // The folder is moved or emptied as a whole or not at all: a file in a folder not listed would be
  // left behind.
  if (!listed.unlisted.isEmpty()) return ostrel::err(listed.unlisted.first());
  QStringList paths;
  for (const QString& absolute : listed.files) {
    const std::optional<QString> relative = mount.relativePath(absolute);
    if (relative && DiskFiles::isDayFile(*relative, prefix)) paths.append(*relative);
  }
  return paths;
}

namespace {

// Moves one day file: true when it did. Otherwise it stays, for good with why in `stayed`, or for
// a failure that may pass, which the outcome holds.
bool moveDayFile(FolderMount& mount, const QString& path, const QString& target, QStringList& stayed,
                 JournalFolders::Outcome& outcome) {
  const auto staysFor = [&](const QString& why) {
    stayed << path + QLatin1String(": ") + why;
    return false;
  };
  const auto failed = [&](const FolderMount::Checked& done) {
    went(mount, done, outcome);
    outcome.complete = false;
    return false;
  };
  FolderMount::FileRead read = mount.readFile(path);
  if (read.state == FolderMount::FileState::missing) return false;  // gone meanwhile: nothing to move or keep
  if (read.state != FolderMount::FileState::text) {
    return staysFor(DiskFiles::dayFileOf(std::move(read), path).refusal.value_or(QString()));
  }
  using Kind = FolderMount::CheckedError::Kind;
  if (const FolderMount::Checked written = mount.writeIfUnchanged(target, read.text, std::nullopt); !written) {
    if (written.error().kind != Kind::fileChanged) return failed(written);
    // The same text stands there already: a move cut short after this file's write.
    const FolderMount::FileRead there = mount.readFile(target);
    if (there.state != FolderMount::FileState::text || there.text != read.text) {
      return staysFor(StoreProblem::targetTaken(target));
    }
  }
  if (const FolderMount::Checked removed = mount.removeIfUnchanged(path, read.text); !removed) {
    return removed.error().kind == Kind::fileChanged ? staysFor(StoreProblem::changedWhileMoving(target))
                                                     : failed(removed);
  }
  return true;
}

}  // namespace

JournalFolders::Outcome JournalFolders::moveDayFiles(FolderMount& mount, const QString& from, const QString& to) {
  Outcome outcome;
  const auto paths = dayFiles(mount, from);
  if (!paths) {
    outcome.problem = StoreProblem::folderFailure(paths.error(), mount.url());
    outcome.complete = false;
  }
  QStringList stayed;
  for (const QString& path : paths.value_or({})) {
    if (mount.stopping()) {  // quitting: the rest stays where it is, still readable
      outcome.complete = false;
      return outcome;
    }
    const bool moved = moveDayFile(mount, path, to + path.mid(from.size()), stayed, outcome);
    ++(moved ? outcome.done : outcome.left);
  }
  mount.removeEmptyFolders(from);
  if (!stayed.isEmpty()) outcome.tell(StoreProblem::dayFilesLeft(from, to, stayed));
  return outcome;
}

JournalFolders::Outcome JournalFolders::removeTakenOver(FolderMount& mount,
                                                        ostrel::binding::records::RecordsFacade& records,
                                                        const QString& prefix) {
  Outcome outcome;
  const auto listed = dayFiles(mount, prefix);
  if (!listed) outcome.problem = StoreProblem::folderFailure(listed.error(), mount.url());
  const QStringList paths = listed.value_or({});
  const CoreResult<QList<JournalEntry>> taken =
      paths.isEmpty() ? QList<JournalEntry>() : JournalRows::loadAll(records, QString::fromLatin1(kRootJournalId));
  if (!taken) outcome.problem = StoreProblem::notListed(taken.error());
  QHash<QString, QString> bodyOf;
  for (const JournalEntry& entry : taken.value_or({})) bodyOf.insert(entry.id.toLower(), entry.body);
  for (const QString& path : paths) {
    if (mount.stopping()) return outcome;
    const DiskFiles::DayFile file = DiskFiles::readDayFile(mount, path);
    bool held = taken && file.text && !file.refusal;
    for (const auto& block : file.parsed.blocks) {
      if (!held) break;
      const std::optional<JournalEntry> entry = NuvraArchive::entryOf(block);
      held = entry && bodyOf.contains(entry->id) && bodyOf.value(entry->id) == entry->body;
    }
    const bool removed = held && went(mount, mount.removeIfUnchanged(path, file.text), outcome);
    ++(removed ? outcome.done : outcome.left);
  }
  mount.removeEmptyFolders(prefix);
  return outcome;
}

}  // namespace nuvra
