#include "Nuvra/Store/bulk_run.h"

#include <QHash>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/files_ahead.h"
#include "Nuvra/Store/pacing.h"

namespace nuvra {

DiskIngest::ReadAhead BulkRun::readAhead() {
  return [](const ostrel::shell::FolderMount& mount, QStringList paths, DiskFiles::ProseAsEntry prose) {
    // Read and parsed beside the engine's thread when there is more than one, their folders held
    // open until the last file.
    const bool onThread = paths.size() > 1;
    return std::make_unique<FilesAhead>(mount, std::move(paths), std::move(prose), onThread);
  };
}

DiskIngest::OnFilesRead BulkRun::firstRead(std::function<void(DiskIngest::FilesRead, bool)> show) {
  DiskIngest::OnFilesRead onFilesRead;
  // A window hears of the read now and then, and once it is whole, not once a file: a window
  // closed meanwhile would work through every report before quitting.
  // It runs in slices: between two, what was committed is shown when due, and the events
  // queued meanwhile (a save, an outside edit, another journal's store) are taken.
  onFilesRead.due = [this](size_t planned) { return readSliceDone(planned); };
  onFilesRead.commitDue = [this] { return readCommitDue(); };
  onFilesRead.heard = [this, show = std::move(show)](DiskIngest::FilesRead files) {
    commitTaken();
    const bool last = files.done >= files.total;
    // The events queued meanwhile go first, before the report: after the listing of the files
    // too, and after the last file, before the journal's listing and the days' writes.
    takeWaiting();
    if (itemsToCopy_ >= Pacing::kCopyLogItems && !eventWaiting()) checkpoint();
    const bool shown = last || progressDue();
    if (shown) progressShownAt_ = hooks_.now();
    filesShown_ = files.done;
    show(std::move(files), shown);
  };
  underWay_ = true;
  sliceStart_ = hooks_.now();
  return onFilesRead;
}

DiskIngest::OnFilesRead BulkRun::manyFiles() {
  DiskIngest::OnFilesRead onFilesRead;
  onFilesRead.due = [this](size_t) { return sliceOver(sliceStart_); };
  onFilesRead.heard = [this](const DiskIngest::FilesRead& files) {
    if (files.done > 0) takeWaiting();
  };
  underWay_ = true;
  sliceStart_ = hooks_.now();
  return onFilesRead;
}

DiskIngest::Slices BulkRun::endSlices(std::function<bool()> goOn) {
  return {[this] { return sliceOver(sliceStart_); },
          [this, goOn = std::move(goOn)] {
            takeWaiting();
            return goOn();
          },
          [this] { return std::exchange(changed_, {}); }};
}

void BulkRun::ended() {
  underWay_ = false;
  applying_.reset();  // the last part's items, committed with the read's end
  applied_ = 0;
  changed_.clear();
  // What the read committed since the last copy, its last commit among it, is copied back after
  // the events queued now.
  hooks_.post([this] { checkpoint(); });
}

void BulkRun::noteChanged(const QDate& date) {
  if (underWay_) changed_.insert(date);
}

void BulkRun::noteChanged(const QSet<QDate>& dates) {
  if (underWay_) changed_.unite(dates);
}

void BulkRun::noteChanged(const QList<JournalEntry>& shown, const QList<JournalEntry>& loaded, const QTimeZone& zone) {
  if (!underWay_) return;
  QHash<QString, const JournalEntry*> byId;
  for (const JournalEntry& entry : shown) byId.insert(entry.id, &entry);
  for (const JournalEntry& entry : loaded) {
    const JournalEntry* was = byId.take(entry.id);
    if (was && *was == entry) continue;
    changed_.insert(entryDate(entry, zone));
    if (was) changed_.insert(entryDate(*was, zone));
  }
  for (const JournalEntry* gone : std::as_const(byId)) changed_.insert(entryDate(*gone, zone));
}

bool BulkRun::readSliceDone(size_t planned) {
  const qint64 now = hooks_.now();
  // What a save coming now would wait for: the items planned applied, then the commit of all held.
  const double waitMs = static_cast<double>(planned) * applyMsPerItem_ +
                        static_cast<double>(applied_ + planned) * commitMsPerItem_;
  // The window hears at once how many files there are, soon of the first days, then seldom.
  const qint64 budget = filesShown_ > 0 ? Pacing::kReadSliceMs : Pacing::kFirstReadSliceMs;
  // Until a commit has set the pace, what a save would wait for is not known: the part is kept small.
  const bool unpacedFull = !paced_ && planned >= Pacing::kPlanPart;
  if (progressShownAt_ && !eventWaiting() && !unpacedFull && now - sliceStart_ + waitMs < budget &&
      waitMs < Pacing::kReadCommitMs)
    return false;
  applying_ = {now, planned};
  return true;
}

bool BulkRun::readCommitDue() {
  const qint64 now = hooks_.now();
  if (const auto applying = std::exchange(applying_, std::nullopt); applying && applying->second > 0) {
    applied_ += applying->second;
    const double msPerItem = static_cast<double>(now - applying->first) / static_cast<double>(applying->second);
    // Weighed with the pace before: one part held up by the disk does not halve the next.
    applyMsPerItem_ = applyMsPerItem_ > 0 ? (applyMsPerItem_ + msPerItem) / 2 : msPerItem;
  }
  const qint64 budget = filesShown_ > 0 ? Pacing::kReadSliceMs : Pacing::kFirstReadSliceMs;
  const auto othersWait = [this] {
    return callCore([&] { return hooks_.records->bulkWaitedOn(); }).value_or(true);
  };
  const bool heldEnough = static_cast<double>(applied_) * commitMsPerItem_ >= Pacing::kReadCommitMs / 2;
  if (progressShownAt_ && paced_ && !heldEnough && !eventWaiting() && now - sliceStart_ < budget && !othersWait())
    return false;
  committing_ = {now, std::exchange(applied_, 0)};
  return true;
}

void BulkRun::commitTaken() {
  if (!committing_) return;
  const auto [since, items] = *std::exchange(committing_, std::nullopt);
  if (items == 0) return;
  itemsToCopy_ += items;
  paced_ = true;
  // Scaled from the last commit: a larger one costs less by item, so the estimate errs long.
  commitMsPerItem_ = static_cast<double>(hooks_.now() - since) / static_cast<double>(items);
}

void BulkRun::checkpoint() {
  if (!hooks_.records) return;
  itemsToCopy_ = 0;
  // A copy that fails loses nothing: the log stays, and the next copy takes it.
  const auto copy = [records = hooks_.records] { (void)callCore([&] { records->checkpoint(); }); };
  if (!hooks_.aside) return copy();
  // Beside the queue, on a connection of the facade's own: an event that comes meanwhile, or the
  // read's next commit, is not held up by it. One at a time: a copy asked for meanwhile is made
  // after the one under way, by the same thread.
  if (copiesAsked_->fetch_add(1) > 0) return;
  hooks_.aside([copy, asked = copiesAsked_] {
    for (int seen = asked->load(); ; seen = asked->load()) {
      copy();
      if (asked->fetch_sub(seen) == seen) return;
    }
  });
}

bool BulkRun::progressDue() const {
  return !progressShownAt_ || hooks_.now() - *progressShownAt_ >= Pacing::kProgressEveryMs;
}

bool BulkRun::sliceOver(qint64 start) const { return eventWaiting() || hooks_.now() - start >= Pacing::kSliceMs; }

void BulkRun::takeWaiting() {
  if (hooks_.runWaiting) hooks_.runWaiting();
  sliceStart_ = hooks_.now();
}

void BulkRun::rewriteBehind(QList<DayRewrite> days, Behind behind) {
  ++rewritesGoing_;
  hooks_.post([this, days = std::move(days), behind = std::move(behind)]() mutable {
    ostrel::shell::FolderMount* mount = behind.reachable();
    if (!mount) {
      --rewritesGoing_;
      return;
    }
    auto run = std::make_shared<DiskIngest::DayRewrites>(*mount, behind.ledger, behind.zone, std::move(days));
    rewriteSlice(std::move(run), {}, std::move(behind));
  });
}

void BulkRun::rewriteSlice(std::shared_ptr<DiskIngest::DayRewrites> run, QStringList changedMeanwhile, Behind behind) {
  if (!rewriteNext(*run, changedMeanwhile, behind)) {
    --rewritesGoing_;
    return;
  }
  if (!run->finished()) {
    hooks_.post([this, run = std::move(run), changedMeanwhile, behind = std::move(behind)]() mutable {
      rewriteSlice(std::move(run), std::move(changedMeanwhile), std::move(behind));
    });
    return;
  }
  --rewritesGoing_;
  behind.finished(changedMeanwhile);
}

bool BulkRun::rewriteNext(DiskIngest::DayRewrites& run, QStringList& changedMeanwhile, Behind& behind) {
  if (!behind.reachable()) return false;  // the files hold their days already, only in another form
  if (behind.letGo()) {
    (void)run.stop();  // what the slices before replaced lasts
    return false;
  }
  const qint64 start = hooks_.now();
  // A file written waits for the disk, which a busy machine can make long: the clock is looked at
  // after each one.
  std::optional<DiskIngest::Rewritten> done = run.next([&] { return sliceOver(start); });
  if (!done) return false;
  behind.settled(*done);
  changedMeanwhile += done->changedMeanwhile;
  return true;
}

}  // namespace nuvra
