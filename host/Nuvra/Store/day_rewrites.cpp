#include "Nuvra/Store/day_rewrites.h"

#include <algorithm>
#include <utility>

#include "Nuvra/Store/pacing.h"

namespace nuvra {

namespace {

QString folderOf(const QString& path) { return path.left(path.lastIndexOf('/')); }

}  // namespace

DiskIngest::DayRewrites::DayRewrites(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, QTimeZone zone,
                                     QList<DayRewrite> days, QString unsynced)
    : mount_(mount),
      ledger_(ledger),
      zone_(std::move(zone)),
      days_(std::move(days)),
      staged_(mount, ledger),
      unsynced_(std::move(unsynced)) {
  // By folder: each folder is synced once, after the last of its files is replaced.
  const auto byPath = [](const DayRewrite& a, const DayRewrite& b) { return a.path < b.path; };
  if (!std::is_sorted(days_.cbegin(), days_.cend(), byPath)) std::sort(days_.begin(), days_.end(), byPath);
}

bool DiskIngest::DayRewrites::finished() const {
  return at_ == days_.size() && staged_.size() == 0 && unsynced_.isEmpty();
}

void DiskIngest::DayRewrites::syncReplaced(Rewritten& done) {
  if (unsynced_.isEmpty()) return;
  const auto synced = mount_.syncFolder(std::exchange(unsynced_, {}));
  if (!synced) done.failed.append(synced.error());
}

void DiskIngest::DayRewrites::settle(const QString& path, const DayWritten& wrote, Rewritten& done) {
  if (!wrote) return done.failed.append(wrote.error());
  if (*wrote == DayWrite::unseen) done.changedMeanwhile.append(path);
  if (*wrote != DayWrite::written) return;
  // Files are replaced in order of path: one in another folder comes after the last of the one before.
  const QString folder = folderOf(path);
  if (folder != unsynced_) syncReplaced(done);
  unsynced_ = folder;
}

void DiskIngest::DayRewrites::finishStaged(qsizetype ahead, Rewritten& done) {
  while (staged_.size() > ahead) {
    const StagedDays::Finished finished = staged_.finishOldest();
    settle(finished.path, finished.written, done);
  }
}

void DiskIngest::DayRewrites::take(const DayRewrite& day, ostrel::shell::FolderMount::Reading& reading,
                                   Rewritten& done) {
  using ostrel::shell::FolderSync;
  if (day.entries.isEmpty()) {
    const Deleted placed = [&day](const QString& id) { return day.elsewhere.contains(id); };
    const DayWritten removed =
        writeDayIfStill(mount_, ledger_, day.path, std::nullopt, day.expected, FolderSync::now, std::nullopt, placed);
    if (!removed) done.failed.append(removed.error());
    if (removed && *removed == DayWrite::unseen) done.changedMeanwhile.append(day.path);
    return;
  }
  if (auto refused = NuvraArchive::unwritable(day.entries, zone_)) {
    done.notWritten.insert(day.path, std::move(*refused));
    return;
  }
  const QString text = NuvraArchive::serializeDay(day.entries, day.entries.first().createdAt, zone_, &done.blocks,
                                                  day.kept.isEmpty() ? nullptr : &day.kept, &day.bases);
  if (day.replaces) return moveInto(day, text, done);
  // The file as the read found and noted it: nothing to write, nor to read again.
  const QByteArray digest = DayFileLedger::digest(text);
  if (day.expected && *day.expected == digest) return;
  // A file read too soon after its last change to be stamped then is stamped now, and staged too.
  const auto seen = day.seen || !day.expected ? day.seen : stampIfStill(reading, day.path, *day.expected);
  if (seen && day.expected) {
    if (auto now = staged_.stage(day.path, text, digest, *day.expected, *seen)) settle(day.path, *now, done);
    finishStaged(Pacing::kStagedAhead, done);
    return;
  }
  finishStaged(0, done);  // replaced in order of path
  settle(day.path, writeDayIfStill(mount_, ledger_, day.path, text, day.expected, FolderSync::byCaller), done);
}

void DiskIngest::DayRewrites::moveInto(const DayRewrite& day, const QString& text, Rewritten& done) {
  finishStaged(0, done);  // replaced in order of path
  // Synced before the file it replaces goes: a crash between the two leaves both, never neither.
  const DayWritten wrote = writeDayIfStill(mount_, ledger_, day.path, text, day.expected);
  settle(day.path, wrote, done);
  if (!wrote || (*wrote != DayWrite::written && *wrote != DayWrite::unchanged)) return;
  const DayRewrite::Moved& moved = *day.replaces;
  const ostrel::shell::FolderMount::Checked removed = mount_.removeIfUnchanged(moved.path, moved.text);
  using Kind = ostrel::shell::FolderMount::CheckedError::Kind;
  if (removed || removed.error().made) ledger_.noteKept(moved.path, std::nullopt);
  if (removed) return;
  // Changed since the read: left as it is, and read again beside the day's file, as the watch reports it.
  if (removed.error().kind == Kind::fileChanged) done.changedMeanwhile.append(moved.path);
  if (removed.error().kind == Kind::failed) done.failed.append(removed.error().failure);
}

std::optional<DiskIngest::Rewritten> DiskIngest::DayRewrites::next(const std::function<bool()>& enough) {
  Rewritten done;
  ostrel::shell::FolderMount::Reading reading(mount_);  // for the files looked at again
  for (const qsizetype first = at_; at_ < days_.size(); ++at_) {
    if (at_ > first && enough && enough()) {
      // Another program may move a folder meanwhile: the next slice finds its folders again.
      staged_.pause();
      return done;
    }
    if (mount_.stopping()) {
      finishStaged(0, done);
      syncReplaced(done);
      return std::nullopt;
    }
    // Let go once looked at: a long run does not hold every day's entries to its end.
    take(std::exchange(days_[at_], {}), reading, done);
  }
  finishStaged(0, done);
  syncReplaced(done);
  return done;
}

void DiskIngest::DayRewrites::handOver(Rewritten& done) {
  // Nothing stays staged past this call; a folder the rest goes on with is synced once, after its
  // last file, by the call that writes the rest.
  finishStaged(0, done);
  done.left = days_.mid(at_);
  at_ = days_.size();
  if (!done.left.isEmpty() && folderOf(done.left.first().path) == unsynced_) {
    done.unsynced = std::exchange(unsynced_, {});
  }
  syncReplaced(done);
}

DiskIngest::Rewritten DiskIngest::DayRewrites::stop() {
  Rewritten done;
  staged_.letGo();
  syncReplaced(done);
  at_ = days_.size();
  return done;
}

std::optional<DiskIngest::Rewritten> DiskIngest::rewriteDays(ostrel::shell::FolderMount& mount, DayFileLedger& ledger,
                                                             const QTimeZone& zone, QList<DayRewrite> days,
                                                             const std::function<bool()>& enough, QString unsynced) {
  DayRewrites run(mount, ledger, zone, std::move(days), std::move(unsynced));
  std::optional<Rewritten> done = run.next(enough);
  if (!done || run.finished()) return done;
  run.handOver(*done);
  return done;
}

}  // namespace nuvra
