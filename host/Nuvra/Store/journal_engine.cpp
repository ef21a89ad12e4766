#include "Nuvra/Store/journal_engine.h"

#include <QHash>
#include <QScopedValueRollback>

#include <algorithm>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/pacing.h"
#include "Nuvra/Store/store_problem.h"
#include "platform/freed_memory.h"
#include "platform/unified_log.h"

namespace nuvra {

using ostrel::shell::FolderMount;

namespace {

// Whether `entries`, newest first, hold one with the entry's id and time.
bool holdsEntry(const QList<JournalEntry>& entries, const JournalEntry& entry) {
  const auto [first, last] = std::equal_range(entries.cbegin(), entries.cend(), entry, newerFirst);
  return std::any_of(first, last, [&](const JournalEntry& e) { return e.id == entry.id; });
}

}  // namespace

JournalEngine::JournalEngine(Sink sink, FolderMount* mount, QString journalId, QString archivePrefix, QTimeZone zone,
                             ostrel::platform::NowMs now, Output output)
    : sink_(std::move(sink)),
      mount_(mount),
      journalId_(std::move(journalId)),
      archivePrefix_(std::move(archivePrefix)),
      zone_(std::move(zone)),
      now_(std::move(now)),
      journal_{journalId_, archivePrefix_},
      output_(std::move(output)),
      saves_(sink_.records, journalId_),
      touched_(ledger_, zone_, archivePrefix_,
               [this](qint64 first, qint64 second) { return basesOf(first, second); }),
      bulk_({now_, sink_.records,
             [this](std::function<void()> task) {
               output_.post([weak = weak_from_this(), task = std::move(task)] {
                 if (const auto engine = weak.lock()) task();
               });
             },
             output_.runWaiting, output_.aside}) {}

JournalEngine::~JournalEngine() = default;

void JournalEngine::publish() {
  JournalSnapshot snapshot;
  // The days, not the list of entries: a list shared with the window would be copied whole by the
  // next change of one day.
  if (!days_) days_ = NuvraDay::group(entries_, zone_);
  snapshot.days = *days_;
  if (!newestFirst_) snapshot.unordered = entries_;
  snapshot.openConflicts = openConflicts_;
  snapshot.notTakenIn = outsideEdits_.notTakenIn();
  snapshot.problems = problems_;
  snapshot.reading = reading_ || sink_.opening;
  snapshot.progress = progress_;
  snapshot.savesSeen = savesSeen_;
  snapshot.readsSeen = readsSeen_;
  snapshot.problemsSeen = problemsSeen_;
  snapshot.blocksDerived = touched_.blocks().derived();
  output_.publish(snapshot);
}

// --- Start ------------------------------------------------------------------------------------

void JournalEngine::start(QList<JournalEntry> initial) {
  const Event event(*this);
  if (!sink_.records) {
    entries_ = std::move(initial);
    newestFirst_ = std::is_sorted(entries_.cbegin(), entries_.cend(), newerFirst);
    loaded_ = true;
    return;
  }
  // The newest days first, which the stream shows, then the whole journal behind them. A failure
  // here is the whole listing's too, which says why.
  auto newest = JournalRows::loadNewest(*sink_.records, journalId_, zone_, now_(), Pacing::kNewestShownFirst);
  if (newest && *newest) {
    assign(std::move((*newest)->entries), false);
    publish();
  }
  if (CoreResult<QList<JournalEntry>> loaded = JournalRows::loadAll(*sink_.records, journalId_)) {
    QList<EntryDay> days = NuvraDay::group(*loaded, zone_);
    loaded_ = true;
    assign(std::move(*loaded), false, std::move(days));
  } else {
    reportProblem(StoreProblem::notListed(loaded.error()));
  }
  refreshConflicts();
}

// --- Saves and entries ------------------------------------------------------------------------

bool JournalEngine::save(const JournalEntry& entry, quint64 number) {
  const Event event(*this);
  savesSeen_ = std::max(savesSeen_, number);
  // Taken between two slices of the first read or of a large ingest, which write the other days at
  // their end: this day is taken in first, so that its file is then written whole, the new entry in it.
  const bool midRead = (reading_ || bulk_.underWay()) && sink_.records;
  if (midRead) folderChanged(QStringList{NuvraArchive::dayFilePath(entry, zone_, archivePrefix_)});
  bulk_.noteChanged(entryDate(entry, zone_));
  saves_.add(entry);
  std::optional<QList<EntryDay>> days = std::exchange(days_, std::nullopt);
  if (days) NuvraDay::add(*days, entry, zone_);
  // Most often the newest: it goes first, and an entry of an earlier time where it belongs.
  QList<JournalEntry> next;
  next.reserve(entries_.size() + 1);
  const auto at = newestFirst_ ? std::upper_bound(entries_.cbegin(), entries_.cend(), entry, newerFirst)
                               : entries_.cbegin();
  next.append(entries_.cbegin(), at);
  next.append(entry);
  next.append(at, entries_.cend());
  writingMidRead_ = midRead;
  const QSet<QString> written = assign(std::move(next), true, std::move(days));
  writingMidRead_ = false;
  bool held = true;
  if (sink_.records || sink_.keepOnlyWhatIsStored) {
    const bool onDisk = written.contains(NuvraArchive::dayFilePath(entry, zone_, archivePrefix_));
    held = settle(entry, sink_.records ? saves_.record(entry, now_(), onDisk)
                                       : std::optional(CoreFailure(StoreProblem::noFolderAndNoDatabase())));
  }
  releaseAfterSaves();
  return held;
}

void JournalEngine::restore(const QList<JournalEntry>& saves, std::function<void(const QString& id)> stored) {
  const Event event(*this);
  // The first read may take in a day file that holds one already.
  if (reading_) return restoring_.append({saves, std::move(stored)});
  for (const JournalEntry& entry : saves) {
    bool held = std::any_of(entries_.cbegin(), entries_.cend(), [&](const JournalEntry& e) { return e.id == entry.id; });
    if (!held && sink_.records) {
      const CoreResult<std::optional<JournalEntry>> live = JournalRows::loadEntry(*sink_.records, entry.id);
      if (!live) {
        reportProblem(StoreProblem::notListed(live.error()));
        continue;  // kept for the next start
      }
      held = live->has_value();
    }
    if (held || save(entry, 0)) stored(entry.id);
  }
}

bool JournalEngine::settle(const JournalEntry& entry, const std::optional<CoreFailure>& refused) {
  if (!refused) {
    saves_.markStored(entry.id);
    output_.wrote({}, {entry.id}, false);
    return true;
  }
  if (dayFileHolds(entry)) {
    if (sink_.records) reportProblem(StoreProblem::keptInDayFileOnly(*refused, mount_->url().value_or(QString())));
    return true;
  }
  // Held nowhere: it must not look saved, and must not be dropped later either.
  saves_.remove(entry.id);
  QList<JournalEntry> without = entries_;
  without.removeIf([&](const JournalEntry& e) { return e.id == entry.id; });
  assign(std::move(without), false);
  QString reason = *refused;
  deleted_ = deleted_ || isJournalDeleted(*refused);
  if (mounted() && !deleted_) {
    reason = away_ ? StoreProblem::folderAwayReason(mount_->url().value_or(QString()))
                   : StoreProblem::dayFileNotWritten(
                         NuvraArchive::dayFilePath(entry, zone_, archivePrefix_), mount_->url());
  }
  reportProblem(StoreProblem::notSaved(reason));
  return false;
}

bool JournalEngine::dayFileHolds(const JournalEntry& entry) const {
  FolderMount* mount = mounted();
  if (!mount || mount->stopping()) return false;
  return touched_.fileHolds(*mount, entriesOn(entryDate(entry, zone_)), entry);
}

NuvraArchive::Bases JournalEngine::basesOf(qint64 first, qint64 second) {
  if (!sink_.records) return {};
  CoreResult<NuvraArchive::Bases> bases = JournalRows::loadBases(*sink_.records, journalId_, {first, second});
  if (!bases && !isJournalDeleted(bases.error())) reportProblem(StoreProblem::historyNotRead(bases.error()));
  return bases.value_or(NuvraArchive::Bases());
}

void JournalEngine::setEntries(QList<JournalEntry> entries) {
  const Event event(*this);
  assign(std::move(entries), true);
}

QSet<QString> JournalEngine::assign(QList<JournalEntry> entries, bool writeBack, std::optional<QList<EntryDay>> days) {
  QList<JournalEntry> previous = std::exchange(entries_, std::move(entries));
  newestFirst_ = std::is_sorted(entries_.cbegin(), entries_.cend(), newerFirst);
  days_ = std::move(days);
  return writeBack ? syncToDisk({&previous}) : QSet<QString>();
}

QList<JournalEntry> JournalEngine::entriesOn(QDate date) const {
  return NuvraDay::entriesOn(date, zone_, days_ ? &*days_ : nullptr, entries_);
}

void JournalEngine::reportProblem(const QString& message, quint64 number) {
  const Event event(*this);
  problemsSeen_ = std::max(problemsSeen_, number);
  static const ostrel::platform::UnifiedLogger log("com.brackwheel.nuvra", "JournalEngine");
  log.error(message);
  StoreProblem::addTo(problems_, message);
}

void JournalEngine::dismissProblems(quint64 number) {
  const Event event(*this);
  problemsSeen_ = std::max(problemsSeen_, number);
  problems_.clear();
}

std::optional<std::string> JournalEngine::journalArgument() const {
  if (journalId_ == QLatin1StringView(kRootJournalId)) return std::nullopt;
  return journalId_.toStdString();
}

// --- Reads from the folder --------------------------------------------------------------------

void JournalEngine::readFolder(quint64 number, bool showProgress) {
  const Event event(*this);
  readsSeen_ = std::max(readsSeen_, number);
  reading_ = !retired_ && !sink_.opening && mounted() && !quitting();
  if (!reading_) {
    if (mount_ && mount_->isMounted() && folderMoving()) reportProblem(StoreProblem::stillMoving(archivePrefix_));
    return;
  }
  // Read once it is back, when the mount tells every store that anything may have changed.
  if (!reachable()) {
    reading_ = false;
    return;
  }
  showProgress_ = showProgress;
  if (showProgress_) publish();  // the window says it is reading meanwhile
  folderChanged(std::nullopt);
}

void JournalEngine::folderChanged(const std::optional<QStringList>& paths) {
  const Event event(*this);
  if (retired_ || sink_.opening || !mounted() || quitting()) return;
  FolderMount* mount = reachable();
  if (!mount) return;
  // A full read asked for while one runs, between two of its slices, follows it.
  if (bulk_.underWay() && !paths) {
    bulk_.askFullRead();
    return;
  }
  const bool first = reading_ && !paths;
  // Bulk work within bulk work, between two of its slices, runs whole.
  const bool many = paths && paths->size() >= Pacing::kManyFiles && !bulk_.underWay();
  DiskRead read;
  if (!sink_.records) {
    read = DiskFiles::readFromDisk(*mount, *ledger_, zone_);
  } else {
    DiskIngest::OnFilesRead onFilesRead;
    if (first && showProgress_) {
      onFilesRead = bulk_.firstRead(
          [this](DiskIngest::FilesRead files, bool shown) { showFilesRead(std::move(files), shown); });
    } else if (many) {
      onFilesRead = bulk_.manyFiles();
    }
    // Let go meanwhile: no day file of the journal is written any more.
    const auto goOn = [this] { return !retired_ && !deleted_ && !quitting(); };
    read = DiskIngest::reconcileFromDisk(
        {*mount, *sink_.records, sink_.conflicts.get(), *ledger_, BulkRun::readAhead(), sink_.beforePlan}, zone_,
        journal_,
        {paths, now_(), onFilesRead, Pacing::kPlanPartAlone, knownConflicts(),
         onFilesRead ? bulk_.endSlices(goOn) : DiskIngest::Slices()});
    if (onFilesRead) {
      bulk_.ended();
      if (bulk_.takeFullReadAsked()) {
        output_.post([weak = weak_from_this()] {
          if (const auto engine = weak.lock()) engine->folderChanged(std::nullopt);
        });
      }
    }
  }
  // The mount began to shut down meanwhile: what was read is not shown, the quit goes on.
  if (quitting()) return;
  apply(std::move(read));
}

void JournalEngine::showFilesRead(DiskIngest::FilesRead read, bool shown) {
  progress_ = {read.done, read.total};
  // Shown, not written back: the read's own result replaces them. The entries not shown yet are
  // merged in; the journal is neither copied nor sorted again for each report.
  QList<JournalEntry> fresh = std::move(read.entries);
  if (!newestFirst_) std::stable_sort(entries_.begin(), entries_.end(), newerFirst);  // a save went in ahead
  fresh.removeIf([&](const JournalEntry& entry) { return holdsEntry(entries_, entry); });
  if (!fresh.isEmpty()) {
    std::stable_sort(fresh.begin(), fresh.end(), newerFirst);
    std::optional<QList<EntryDay>> days = std::exchange(days_, std::nullopt);
    if (days) {
      for (const JournalEntry& entry : std::as_const(fresh)) NuvraDay::add(*days, entry, zone_);
    }
    QList<JournalEntry> merged;
    if (entries_.isEmpty() || !newerFirst(fresh.constFirst(), entries_.constLast())) {
      // Older than all shown, as a read that takes the newest days first finds them: they go at the end.
      merged = std::exchange(entries_, {});
      merged.append(fresh);
    } else {
      merged.reserve(entries_.size() + fresh.size());
      std::merge(entries_.cbegin(), entries_.cend(), fresh.cbegin(), fresh.cend(), std::back_inserter(merged),
                 newerFirst);
    }
    assign(std::move(merged), false, std::move(days));
  }
  if (shown) publish();
}

void JournalEngine::apply(DiskRead read) {
  deleted_ = deleted_ || read.journalDeleted;
  // A read of some days, taken between two slices of the first, leaves it under way.
  if ((read.fullScan || !sink_.records) && std::exchange(reading_, false)) {
    progress_ = {};
    bulk_.readApplied();
    // After this event: the read's entries are shown first.
    for (auto& restoring : std::exchange(restoring_, {})) {
      output_.post([weak = weak_from_this(), saves = restoring.first, stored = restoring.second] {
        if (const auto engine = weak.lock()) engine->restore(saves, stored);
      });
    }
  }
  if (read.fullScan && read.rewriteBehind.isEmpty()) releaseFreedMemory();
  // Shown first, then written, oldest first: each day only while its file still holds what the
  // read found, so a save or an outside edit made meanwhile stands.
  if (!read.rewriteBehind.isEmpty()) bulk_.rewriteBehind(std::move(read.rewriteBehind), behind());
  // Taken between two slices of bulk work, whose end leaves these days to this read.
  if (read.onlyDays) bulk_.noteChanged(*read.onlyDays);
  outsideEdits_.noteRefusals(read);
  reportUnwritten(read.notWritten);
  for (const QString& problem : std::as_const(read.problems)) reportProblem(problem);
  for (const auto& failure : std::as_const(read.failed)) writeFailed(failure);
  touched_.blocks().adopt(std::move(read.blocks));
  touched_.markDirtyFiles(read.heldForConflict);
  if (!read.entries) return refreshConflictsAfterRead();
  if (read.onlyDays && !loaded_) {  // some days of a journal never listed whole: it is listed whole
    reload();
    return refreshConflictsAfterRead();
  }
  // Most often the days read are replaced where they lie, and nothing is written back.
  if (read.onlyDays) {
    QList<JournalEntry> days = saves_.mergedInto(*read.entries, zone_, read.onlyDays);
    if (days.size() == read.entries->size() && replaceDays(days, *read.onlyDays)) {
      return refreshConflictsAfterRead();
    }
    read.entries = OutsideEdits::withDaysReplaced(entries_, std::move(*read.entries), *read.onlyDays, zone_);
  }
  QList<JournalEntry> merged = saves_.mergedInto(*read.entries, zone_, read.onlyDays);
  const bool keptPending = merged.size() != read.entries->size();
  QList<JournalEntry> before = entries_;
  loaded_ = true;
  if (merged != entries_) assign(std::move(merged), false);
  // The files were written from the read: a save the database has not confirmed must follow.
  if (keptPending) syncToDisk({&before, &*read.entries});
  refreshConflictsAfterRead();
}

BulkRun::Behind JournalEngine::behind() {
  return {*ledger_, zone_, [this] { return reachable(); }, [this] { return retired_ || deleted_; },
          [this](DiskIngest::Rewritten& done) {
            touched_.blocks().adopt(std::move(done.blocks));
            reportUnwritten(done.notWritten);
            for (const auto& failure : std::as_const(done.failed)) writeFailed(failure);
          },
          [this](const QStringList& changedMeanwhile) {
            releaseFreedMemory();
            // A file changed since the read would keep declaring the revisions it had then, and the
            // next edit of it would look like a conflict: it is read again, and written from the database.
            if (!changedMeanwhile.isEmpty()) folderChanged(changedMeanwhile);
          }};
}

void JournalEngine::releaseFreedMemory() {
  if (!output_.aside) return;
  // After the events queued now, beside them: the read's and rewrites' buffers are gone by then.
  output_.post([aside = output_.aside] { aside([] { ostrel::platform::releaseFreedMemory(); }); });
}

void JournalEngine::releaseAfterSaves() {
  if (releaseArmed_ || !output_.postAfter) return;
  releaseArmed_ = true;
  const qint64 wait = releasedAt_ ? *releasedAt_ + kReleaseEveryMs - now_() : 0;
  output_.postAfter(std::max(wait, kReleaseIdleMs), [weak = weak_from_this()] {
    const auto engine = weak.lock();
    if (!engine) return;
    engine->releaseArmed_ = false;
    // A trim holds the allocator's locks for tens of milliseconds: never under bulk work, which
    // releases once it ends, nor ahead of an event.
    if (engine->bulk_.eventWaiting() || engine->bulk_.busy() || engine->reading_) return engine->releaseAfterSaves();
    engine->releasedAt_ = engine->now_();
    engine->releaseFreedMemory();
  });
}

void JournalEngine::refreshConflictsAfterRead() {
  const QList<OpenConflict> before = openConflicts_;
  refreshConflicts();
  // A conflict found here must reach the banners of the other windows, whatever their journal.
  if (sink_.records && openConflicts_ != before) output_.wrote({}, {}, true);
}

bool JournalEngine::replaceDays(const QList<JournalEntry>& days, const QSet<QDate>& dates) {
  if (!newestFirst_) return false;
  std::optional<OutsideEdits::InPlace> in = OutsideEdits::daysInPlace(entries_, days, dates, zone_);
  if (!in) return false;
  const auto first = entries_.cbegin() + in->from;
  if (std::equal(in->placed.cbegin(), in->placed.cend(), first, first + in->held)) return true;  // shown already

  const qsizetype placed = in->placed.size();
  if (placed == in->held) {
    std::move(in->placed.begin(), in->placed.end(), entries_.begin() + in->from);
  } else {
    QList<JournalEntry> next;
    next.reserve(entries_.size() - in->held + placed);
    std::move(entries_.begin(), entries_.begin() + in->from, std::back_inserter(next));
    std::move(in->placed.begin(), in->placed.end(), std::back_inserter(next));
    std::move(entries_.begin() + in->from + in->held, entries_.end(), std::back_inserter(next));
    entries_ = std::move(next);
  }
  if (days_) {
    // One pass over what was placed, which holds the days read and the entries between them.
    QHash<QDate, QList<JournalEntry>> byDate;
    const DaysMatch match(dates, zone_);
    for (auto e = entries_.cbegin() + in->from; e != entries_.cbegin() + in->from + placed; ++e) {
      if (const std::optional<QDate> date = match.dayOf(*e)) byDate[*date].append(*e);
    }
    for (const QDate& date : dates) {
      EntryDay changed{date.startOfDay(zone_).toMSecsSinceEpoch(), byDate.take(date)};
      auto it = NuvraDay::dayAt(*days_, changed.date);
      const bool listed = it != days_->end() && it->date == changed.date;
      if (changed.entries.isEmpty()) {
        if (listed) days_->erase(it);
      } else if (listed) {
        it->entries = std::move(changed.entries);
      } else {
        days_->insert(it, std::move(changed));
      }
    }
  }
  return true;
}

// --- Write-back -------------------------------------------------------------------------------

QSet<QString> JournalEngine::syncToDisk(const QList<const QList<JournalEntry>*>& previousLists) {
  FolderMount* mount = mounted();
  if (!loaded_ || inSync_ || !mount || retired_) return {};
  // A deleted journal's day files are left for the delete, which moves their entries.
  if (deleted_) return {};
  // The first read writes every day from the database, the saves recorded by then included.
  if (reading_ && sink_.records && !writingMidRead_) {
    if (touched_.holdsAny()) armRetry();
    return {};
  }
  for (const QList<JournalEntry>* previous : previousLists) touched_.markChanged(*previous, entries_);
  if (!reachable()) {
    // Nothing goes into whatever stands in the folder's place; the window hears of each change held.
    touched_.holdNoted();
    if (!previousLists.isEmpty()) reportHeld(StoreProblem::folderAway(mount->url().value_or(QString())));
    return {};
  }
  inSync_ = true;
  TouchedDays::Unseen unseen = touched_.writeNow(*mount, entries_, outsideEdits_.notTakenInPaths());
  QSet<QString> written = std::move(unseen.written);
  // Someone else's words are in those files, or another program is writing them: they are taken
  // in, never read half written here, and the ingest then writes their days.
  takeInUnseen(std::move(unseen));
  inSync_ = false;
  settleHeld();
  return written;
}

FolderMount* JournalEngine::reachable() {
  FolderMount* mount = mounted();
  if (!mount) return nullptr;
  if (mount->present()) {
    away_ = false;  // its problem goes once the days held are written
    return mount;
  }
  if (!std::exchange(away_, true)) reportHeld(StoreProblem::folderAway(mount->url().value_or(QString())));
  armRetry();
  return nullptr;
}

void JournalEngine::writeHeld() {
  const Event event(*this);
  if (!touched_.holdsAny() && !away_ && heldProblems_.isEmpty()) return;
  syncToDisk({});
}

void JournalEngine::armRetry() {
  if (retryArmed_ || !output_.postAfter || retired_ || deleted_) return;
  retryArmed_ = true;
  output_.postAfter(retryDelayMs_, [weak = weak_from_this()] {
    const auto engine = weak.lock();
    if (!engine) return;
    engine->retryArmed_ = false;
    engine->writeHeld();
  });
  retryDelayMs_ = std::min(retryDelayMs_ * 2, kLastRetryMs);
}

void JournalEngine::settleHeld() {
  if (touched_.holdsAny() || away_) return armRetry();
  retryDelayMs_ = kFirstRetryMs;
  for (const QString& message : std::exchange(heldProblems_, {})) problems_.removeAll(message);
}

void JournalEngine::reportHeld(const QString& message) {
  reportProblem(message);
  if (!heldProblems_.contains(message)) heldProblems_.append(message);
}

void JournalEngine::takeInUnseen(TouchedDays::Unseen unseen) {
  reportUnwritten(unseen.refused);
  for (const auto& failure : std::as_const(unseen.failed)) writeFailed(failure);
  // A file already not taken in is left to the watch, which reports it once it changes.
  unseen.paths.removeIf([this](const QString& path) { return outsideEdits_.isNotTakenIn(path); });
  for (const QString& path : std::as_const(unseen.paths)) touched_.markDirty(path, unseen.days.value(path));
  if (unseen.paths.isEmpty()) return;
  output_.post([weak = weak_from_this(), paths = unseen.paths] {
    if (const auto engine = weak.lock()) engine->folderChanged(paths);
  });
}

void JournalEngine::reserializeDay(const QString& documentId) {
  const Event event(*this);
  if (!mounted()) return;
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const JournalEntry& e) { return e.id == documentId; });
  if (it == entries_.end()) return;
  const QString path = NuvraArchive::dayFilePath(*it, zone_, archivePrefix_);
  // A file not taken in, or in a folder that could not be listed, stays as it is.
  if (outsideEdits_.isNotTakenIn(path)) return;
  FolderMount* mount = reachable();
  if (!mount) {
    touched_.holdFiles({path});
    return;
  }
  const QList<JournalEntry> day = entriesOn(entryDate(*it, zone_));
  const DayWritten done = touched_.writeDayOf(*mount, day, *it);
  if (!done) return writeFailed(done.error());
  if (*done == DayWrite::refused) reportUnwritten({{path, *NuvraArchive::unwritable(day, zone_)}});
}

void JournalEngine::reportUnwritten(const QHash<QString, NuvraArchive::Unwritable>& days) {
  for (auto it = days.cbegin(); it != days.cend(); ++it) {
    reportProblem(StoreProblem::dayFileRefused(it.key(), it.value(), mount_ ? mount_->url() : std::nullopt));
  }
}

void JournalEngine::writeFailed(const ostrel::shell::FolderMountError& error) {
  const Event event(*this);
  const bool unreachable = error.kind == ostrel::shell::FolderMountError::Kind::accessDenied;
  if (!unreachable && !error.path.startsWith(archivePrefix_)) return;  // another journal's store tells its window
  const QString message = StoreProblem::folderFailure(error, mount_ ? mount_->url() : std::nullopt);
  if (unreachable || !touched_.holdFiles({error.path})) return reportProblem(message);
  reportHeld(message);
  armRetry();
}

// --- Other stores of the journal --------------------------------------------------------------

void JournalEngine::reload() {
  const Event event(*this);
  if (!sink_.records || retired_) return;
  CoreResult<QList<JournalEntry>> loaded = JournalRows::loadAll(*sink_.records, journalId_);
  // An empty list here would remove every day file.
  if (!loaded) return reportProblem(StoreProblem::notListed(loaded.error()));
  QList<JournalEntry> merged = saves_.mergedInto(std::move(*loaded), zone_);
  bulk_.noteChanged(entries_, merged, zone_);
  // Never written back when first listed: the files were never compared with it.
  assign(std::move(merged), std::exchange(loaded_, true));
}

void JournalEngine::reloadEntries(const QStringList& changedIds, const QStringList& createdIds) {
  const Event event(*this);
  if (!sink_.records || retired_) return;
  // The first read shows the journal as it goes: the entries are changed where it has them.
  if (!loaded_ && !reading_) return reload();
  QList<JournalEntry> next = entries_;
  for (const QString& id : changedIds + createdIds) {
    CoreResult<std::optional<JournalEntry>> read = JournalRows::loadEntry(*sink_.records, id);
    if (!read) return reload();  // which says why, should it fail too
    std::optional<JournalEntry>& live = *read;
    const auto it = std::find_if(next.begin(), next.end(), [&](const JournalEntry& e) { return e.id == id; });
    // Taken between two slices of bulk work: its end, which vouches for the days its files held,
    // lists these days again.
    if (it != next.end()) bulk_.noteChanged(entryDate(*it, zone_));
    if (live) bulk_.noteChanged(entryDate(*live, zone_));
    if (it != next.end() && live && it->createdAt == live->createdAt) {
      *it = std::move(*live);  // in place: the order stays
      continue;
    }
    if (it == next.end() && !createdIds.contains(id)) continue;
    if (it != next.end()) next.erase(it);
    if (live) next.insert(std::upper_bound(next.begin(), next.end(), *live, newerFirst), *live);
  }
  assign(std::move(next), true);
}

// --- Conflicts --------------------------------------------------------------------------------

void JournalEngine::refreshConflicts() {
  const Event event(*this);
  std::optional<QList<OpenConflict>> open;
  if (sink_.conflicts) {
    const auto json = callCore([&] { return sink_.conflicts->listOpen(); });
    CoreResult<QList<OpenConflict>> listed = json ? decoded(decodeOpenConflicts(*json)) : ostrel::err(json.error());
    conflictsKnown_ = static_cast<bool>(listed);
    if (listed) {
      open = std::move(*listed);
    } else {
      reportProblem(StoreProblem::conflictsNotRead(listed.error()));
    }
  }
  if (!open) {
    if (openConflicts_.isEmpty()) return;
    open.emplace();
  }
  openConflicts_ = std::move(*open);
}

std::optional<QSet<QString>> JournalEngine::knownConflicts() const {
  // Listed after each read and resolution: a read lists them again only when that listing failed.
  if (!sink_.conflicts) return QSet<QString>();
  if (!conflictsKnown_) return std::nullopt;
  QSet<QString> ids;
  for (const OpenConflict& conflict : openConflicts_) ids.insert(conflict.documentId);
  return ids;
}

JournalEngine::Resolution JournalEngine::settleConflict(const OpenConflict& conflict,
                                                        const std::optional<std::string>& body, qint64 t) {
  const auto resolved =
      callCore([&] { return sink_.records->resolveConflict(conflict.documentId.toStdString(), body, t, t); });
  if (!resolved) return ostrel::err(StoreProblem::resolutionRefused(resolved.error()));
  return {};
}

CoreResult<QString> JournalEngine::theirsBody(const OpenConflict& conflict) const {
  const auto body = callCore([&] { return sink_.conflicts->revisionBody(conflict.theirsRev.toStdString()); });
  if (!body) return ostrel::err(StoreProblem::theirsUnreadable(body.error()));
  if (!*body) return ostrel::err(StoreProblem::theirsGone());
  return QString::fromStdString(**body);
}

// Entry `id` as shown or, in a day not read yet, stored.
std::optional<JournalEntry> JournalEngine::shownOrStored(const QString& id) const {
  const auto it = std::find_if(entries_.cbegin(), entries_.cend(), [&](const JournalEntry& e) { return e.id == id; });
  if (it != entries_.cend()) return *it;
  CoreResult<std::optional<JournalEntry>> live = JournalRows::loadEntry(*sink_.records, id);
  if (!live || !*live) return std::nullopt;
  return std::move(**live);
}

// The copy of keeping both: its day file first, then the database. Refused there, it is taken back
// out of the file: the conflict stays open with the outside version, and a second try makes no twin.
JournalEngine::Resolution JournalEngine::keepCopy(const JournalEntry& copy) {
  QList<JournalEntry> before = entries_;
  QList<JournalEntry> next = entries_;
  next.insert(newestFirst_ ? std::upper_bound(next.begin(), next.end(), copy, newerFirst) : next.begin(), copy);
  assign(std::move(next), true);
  const auto stored = callCore([&] {
    return sink_.records->createInJournal(copy.body.toStdString(), copy.id.toStdString(), copy.createdAt,
                                          copy.createdAt, journalArgument(), copy.offset);
  });
  if (stored) return {};
  assign(std::move(before), true);
  return ostrel::err(StoreProblem::resolutionRefused(stored.error()));
}

// The day file is written before the database where a block can say what was chosen: keeping
// mine writes the database's text back over the outside one, and keeping both writes its copy into
// its day. A merge and keeping theirs change the entry's text, which a block can carry
// only under the database's revision: killed before the database step, the next read would take the
// database's older text for the newer one and drop the choice. Those two settle the database first;
// a kill between the steps leaves the conflict's versions in the database, and the next read finds
// the outside version in conflict again.
JournalEngine::Resolution JournalEngine::resolve(Way way, const OpenConflict& conflict, const QString& merged) {
  const Event event(*this);
  if (!sink_.records || !sink_.conflicts) return ostrel::err(StoreProblem::noDatabaseToResolve());
  // Taken between two slices of bulk work, as a save is: the entry's day is taken in first and its
  // file then written whole, under the revision chosen; left to the bulk work's end, it would keep
  // declaring the old one, and the next outside edit would be a conflict nobody caused.
  const bool midRead = reading_ || bulk_.underWay();
  const std::optional<JournalEntry> day = midRead ? shownOrStored(conflict.documentId) : std::nullopt;
  if (day) folderChanged(QStringList{NuvraArchive::dayFilePath(*day, zone_, archivePrefix_)});
  const QDate dayDate = day ? entryDate(*day, zone_) : QDate();
  const QScopedValueRollback writing(writingMidRead_, midRead);
  const qint64 t = now_();
  QStringList created;
  Resolution done;
  switch (way) {
    case Way::keepMine:
      reserializeDay(conflict.documentId);
      done = settleConflict(conflict, std::nullopt, t);
      break;
    case Way::merge:
      if (merged.trimmed().isEmpty()) return ostrel::err(StoreProblem::emptyMerge());
      done = settleConflict(conflict, merged.toStdString(), t);
      break;
    case Way::keepTheirs:
    case Way::keepBoth: {
      const CoreResult<QString> body = theirsBody(conflict);
      if (!body) return ostrel::err(body.error());
      if (way == Way::keepTheirs) {
        done = settleConflict(conflict, body->toStdString(), t);
        break;
      }
      const JournalEntry copy{newEntryId(), t, *body, offsetMinutesAt(t, zone_)};
      if (done = keepCopy(copy); !done) return done;
      // The copy is kept either way: a failed resolution leaves the conflict open beside it.
      done = settleConflict(conflict, std::nullopt, t);
      created.append(copy.id);
      break;
    }
  }
  if (!done) return done;
  // Taken between two slices of bulk work: its end lists the entry's day again.
  if (dayDate.isValid()) bulk_.noteChanged(dayDate);
  if (way == Way::merge || way == Way::keepTheirs) reloadEntries({conflict.documentId});
  refreshConflicts();
  output_.wrote({conflict.documentId}, created, true);
  return done;
}

}  // namespace nuvra
