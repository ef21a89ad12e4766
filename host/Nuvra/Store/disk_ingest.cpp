#include "Nuvra/Store/disk_ingest.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>
#include <variant>

#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Model/wire_json.h"
#include "Nuvra/Store/day_write_back.h"
#include "Nuvra/Store/entry_history.h"
#include "Nuvra/Store/entry_ids.h"
#include "Nuvra/Store/files_ahead.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/store_problem.h"
#include "OstrelBinding/ostrel_markdown.h"

namespace nuvra {
namespace md = ostrel::binding::markdown;

namespace {

QString keyOf(const QDate& date) { return date.toString(Qt::ISODate); }

// The days of a sliced listing of the journal listed at a time: a few milliseconds' work.
constexpr qsizetype kListedDays = 64;

// Whether a day file's entries are the day's entries as listed, in whatever order the file has them.
bool sameEntries(QList<JournalEntry> inFile, QList<JournalEntry> listed) {
  if (inFile.size() != listed.size()) return false;
  // A file holds its day oldest first, the listing newest first: in either order, neither is copied
  // nor sorted.
  if (std::equal(inFile.cbegin(), inFile.cend(), listed.crbegin()) || inFile == listed) return true;
  const auto order = [](const JournalEntry& a, const JournalEntry& b) {
    return std::tie(a.createdAt, a.id) < std::tie(b.createdAt, b.id);
  };
  std::sort(inFile.begin(), inFile.end(), order);
  std::sort(listed.begin(), listed.end(), order);
  return inFile == listed;
}


using Plan = std::vector<ostrel::binding::records::ReconcileItem>;
using Applied = CoreResult<ostrel::binding::records::ReconcileApplied>;

template <class Item>
qsizetype countOf(const Plan& plan) {
  return std::count_if(plan.begin(), plan.end(), [](const auto& item) { return std::holds_alternative<Item>(item); });
}

// The ids of the day's entries in conflict: those the plan finds changed on both sides, and those
// whose conflict is still open.
QSet<QString> conflictIds(const std::vector<md::DbDoc>& docs, const Plan& plan, const QSet<QString>& open) {
  QSet<QString> ids;
  for (const md::DbDoc& doc : docs) {
    if (const QString id = QString::fromStdString(doc.id); open.contains(id)) ids.insert(id);
  }
  for (const auto& item : plan) {
    if (const auto* c = std::get_if<md::reconcile_item::Conflict>(&item)) ids.insert(QString::fromStdString(c->id));
  }
  return ids;
}

// The file's blocks of those entries, to be written again as the file has them: the outside
// version stays on disk until the conflict is resolved.
NuvraArchive::KeptBlocks blocksOf(const md::ParsedDayFile& parsed, const QSet<QString>& ids) {
  NuvraArchive::KeptBlocks kept;
  for (const md::ParsedBlock& block : parsed.blocks) {
    if (!block.id || !ids.contains(QString::fromStdString(*block.id))) continue;
    const std::string createdAt = block.createdAt.value_or("");
    kept.insert(QString::fromStdString(*block.id), {*block.id, createdAt, block.updatedAt.value_or(createdAt),
                                                    block.rev.value_or(""), block.base, block.tags, block.body});
  }
  return kept;
}

// Whether the entry `id` was first taken in from the prose of the day `key`: one of its versions
// is the prose its id was made from.
bool takenFromProse(DiskIngest::ConflictFacade* conflicts, const std::string& id, const QString& journalId,
                    const QString& key) {
  const CoreResult<QList<Revision>> revisions = EntryHistory::revisions(conflicts, QString::fromStdString(id));
  const QString wanted = QString::fromStdString(id);
  return revisions && std::any_of(revisions->begin(), revisions->end(), [&](const Revision& revision) {
           return DiskFiles::proseId(journalId, key, revision.body) == wanted;
         });
}

// A file of prose alone, on a day whose one entry was taken in from prose: an editor that loaded
// the prose before the app wrote the entry back in its block saved its buffer again. That is an
// edit of the entry, from the revision the database holds, not another entry of the same words.
// True when it made the block such an edit.
bool proseAsEdit(md::ParsedDayFile& parsed, const std::vector<md::DbDoc>& docs, DiskIngest::ConflictFacade* conflicts,
                 const QString& journalId, const QString& key) {
  if (parsed.blocks.size() != 1 || !parsed.tombstones.empty() || docs.size() != 1) return false;
  md::ParsedBlock& block = parsed.blocks.front();
  const md::DbDoc& doc = docs.front();
  if (!block.id || block.rev || *block.id == doc.id) return false;
  const QString proseId = DiskFiles::proseId(journalId, key, QString::fromStdString(block.body));
  if (QString::fromStdString(*block.id) != proseId) return false;
  if (!takenFromProse(conflicts, doc.id, journalId, key)) return false;
  block.id = doc.id;
  block.rev = doc.rev;
  block.createdAt = doc.createdAt;
  return true;
}

// The file's entries the database holds as the file has them once the plan is applied: those in
// sync, and those the plan takes in (an edit, or an entry the database did not know).
QList<JournalEntry> heldAsRead(const Plan& plan, const QList<JournalEntry>& entries) {
  QSet<QString> ids;
  for (const auto& item : plan) {
    if (const auto* s = std::get_if<md::reconcile_item::InSync>(&item)) ids.insert(QString::fromStdString(s->id));
    if (const auto* e = std::get_if<md::reconcile_item::FfDb>(&item)) ids.insert(QString::fromStdString(e->id));
    const auto* c = std::get_if<md::reconcile_item::Create>(&item);
    if (c && c->id) ids.insert(QString::fromStdString(*c->id));
  }
  QList<JournalEntry> held;
  for (const JournalEntry& entry : entries) {
    if (ids.contains(entry.id)) held.append(entry);
  }
  return held;
}

// Whether the day's listed entries hold every kept block's entry, so that none is dropped.
bool holdsAll(const QList<JournalEntry>& day, const NuvraArchive::KeptBlocks& kept) {
  qsizetype found = 0;
  for (const JournalEntry& entry : day) found += kept.contains(entry.id) ? 1 : 0;
  return found == kept.size();
}

// The plans of several days applied together, in one transaction, while they hold no more than
// `part` items between them: a first mount commits once per many day files, and a save on the
// main thread waits for one part at most. A day of more items is applied alone, in parts. A day
// whose plan was applied is noted in the ledger; one whose application failed is held, with the
// reason among the problems, and one whose plan records a conflict is held for it.
// With `held`, the parts join one transaction until commit(): a day is noted in the ledger, handed
// on and listed as taken in only once that stands, and held when it fails.
class PlanBatch {
 public:
  struct Sets {
    QSet<QString>& held;
    QSet<QString>& heldForConflict;
    DayFileLedger& ledger;
    QList<JournalEntry>& takenIn;  // the entries of the days applied
    JournalRows::ReadDays& read;   // the days applied whole, and the entries the database now holds as read
    QStringList& problems;
  };
  PlanBatch(DiskIngest::RecordsFacade& records, const ostrel::shell::FolderMount& mount, const std::string& journalId,
            qint64 nowMs, qint64& lamport, Sets sets, size_t part, bool held = false)
      : records_(records),
        mount_(mount),
        journalId_(journalId),
        nowMs_(nowMs),
        lamport_(lamport),
        sets_(sets),
        part_(part),
        held_(held) {}
  // What is held open is committed: a run that ends early keeps what it took in.
  ~PlanBatch() { commit(); }

  // What the database listed for a day, before its plan.
  struct Listed {
    JournalRows::Span span;
    std::vector<md::DbDoc> docs;
  };

  // `noted`: what the ledger keeps of the day file's text, none without a file.
  void add(const QString& key, const QString& path, const std::optional<DayFileLedger::Noted>& noted, Plan plan,
           QList<JournalEntry> entries, Listed listed) {
    if (items_.size() + plan.size() > part_) flush();
    for (const auto& item : plan) {
      const auto* deleted = std::get_if<md::reconcile_item::Delete>(&item);
      if (deleted) sets_.read.doubtful.insert(QString::fromStdString(deleted->id));
    }
    if (plan.size() > part_) return applyInParts(key, path, noted, plan, std::move(entries), std::move(listed));
    const qsizetype conflicts = countOf<md::reconcile_item::Conflict>(plan);
    conflicts_ += conflicts;
    QList<JournalEntry> held = heldAsRead(plan, entries);
    days_.append({key, path, noted, conflicts > 0, countOf<md::reconcile_item::FfDb>(plan) > 0, std::move(entries),
                  std::move(held), std::move(listed)});
    items_.insert(items_.end(), std::make_move_iterator(plan.begin()), std::make_move_iterator(plan.end()));
  }

  size_t planned() const { return items_.size(); }
  // The database refused a plan as the journal's, deleted meanwhile.
  bool journalDeleted() const { return journalDeleted_; }

  void flush() {
    if (days_.isEmpty()) return;
    // A transaction that cannot be opened leaves each part to commit on its own.
    if (held_ && !open_) open_ = bool(callCore([&] { records_.beginBulk(); }));
    const std::optional<Applied> applied =
        items_.empty() ? std::optional(Applied(ostrel::binding::records::ReconcileApplied{})) : apply(items_);
    const bool unforeseen = applied && *applied && (*applied)->conflicts > conflicts_;
    for (const Day& day : std::as_const(days_)) {
      if (!applied || !*applied) {
        sets_.held.insert(day.key);
        if (applied) sets_.problems.append(StoreProblem::dayNotTakenIn(day.path, applied->error()));
        continue;
      }
      if (day.conflicts) sets_.heldForConflict.insert(day.key);
      // An edit the database found changed on its side too: which entry is not told, so the day is
      // left as its file has it.
      const bool asRead = !unforeseen || !day.edits;
      if (!asRead) {
        sets_.held.insert(day.key);
        sets_.heldForConflict.insert(day.key);
      }
      settle({day.key, day.path, day.noted, day.entries, asRead ? std::optional(day.heldAsRead) : std::nullopt,
              day.listed});
    }
    days_.clear();
    items_.clear();
    conflicts_ = 0;
  }

  // Commits what is held open: its days stand, or each is held with why.
  void commit() {
    if (!std::exchange(open_, false)) return;
    const CoreResult<void> ended = callCore([&] { records_.endBulk(); });
    for (Settled& day : uncommitted_) {
      if (ended) {
        stand(day);
      } else {
        sets_.held.insert(day.key);
        sets_.problems.append(StoreProblem::dayNotTakenIn(day.path, ended.error()));
      }
    }
    uncommitted_.clear();
  }

 private:
  struct Day {
    QString key;
    QString path;
    std::optional<DayFileLedger::Noted> noted;
    bool conflicts = false;
    bool edits = false;  // the plan takes in an edit of an entry the database holds
    QList<JournalEntry> entries;
    QList<JournalEntry> heldAsRead;
    Listed listed;
  };

  // A day taken in; `heldAsRead` when it was applied whole: the database holds what it listed
  // then, as the plan changed it.
  struct Settled {
    QString key;
    QString path;
    std::optional<DayFileLedger::Noted> noted;
    QList<JournalEntry> entries;
    std::optional<QList<JournalEntry>> heldAsRead;
    Listed listed;
  };

  void settle(Settled day) {
    if (open_) return uncommitted_.append(std::move(day));
    stand(day);
  }

  void stand(const Settled& day) {
    if (day.heldAsRead) {
      sets_.read.known.append(*day.heldAsRead);
      sets_.read.days.append(day.listed.span);
      sets_.read.listed.insert(sets_.read.listed.end(), day.listed.docs.begin(), day.listed.docs.end());
    }
    // Taken in: a conflicting outside version is kept as the conflict's revision.
    sets_.ledger.noteKept(day.path, day.noted);
    sets_.takenIn.append(day.entries);
  }

  // None for a journal deleted meanwhile: the database took nothing into it, and the day is held.
  std::optional<Applied> apply(const Plan& items) {
    Applied applied = callCore([&] { return records_.applyReconcile(items, nowMs_, lamport_, journalId_); });
    if (!applied && isJournalDeleted(applied.error())) {
      journalDeleted_ = true;
      return std::nullopt;
    }
    if (applied) lamport_ += qint64{applied->ingested} + applied->created + applied->deleted;
    if (applied) {
      for (const std::string& id : applied->keptCreatedAt) sets_.read.doubtful.insert(QString::fromStdString(id));
    }
    return applied;
  }

  // A part that fails holds the day; what the parts before it took in stands, and the next run
  // finds those entries in sync. Quitting ends a large day between two parts the same way.
  void applyInParts(const QString& key, const QString& path, const std::optional<DayFileLedger::Noted>& noted,
                    const Plan& plan, const QList<JournalEntry>& entries, const Listed& listed) {
    bool unforeseen = false;
    for (size_t at = 0; at < plan.size(); at += part_) {
      if (mount_.stopping()) {
        sets_.held.insert(key);
        return;
      }
      const Plan part(plan.begin() + static_cast<std::ptrdiff_t>(at),
                      plan.begin() + static_cast<std::ptrdiff_t>(std::min(plan.size(), at + part_)));
      const std::optional<Applied> applied = apply(part);
      if (!applied || !*applied) {
        sets_.held.insert(key);
        if (applied) sets_.problems.append(StoreProblem::dayNotTakenIn(path, applied->error()));
        return;
      }
      if ((*applied)->conflicts > 0) sets_.heldForConflict.insert(key);
      if ((*applied)->conflicts > countOf<md::reconcile_item::Conflict>(part)) {
        sets_.held.insert(key);
        unforeseen = true;
      }
    }
    settle({key, path, noted, entries, unforeseen ? std::nullopt : std::optional(heldAsRead(plan, entries)), listed});
  }

  DiskIngest::RecordsFacade& records_;
  const ostrel::shell::FolderMount& mount_;
  const std::string& journalId_;
  const qint64 nowMs_;
  qint64& lamport_;
  Sets sets_;
  const size_t part_;
  const bool held_;
  bool open_ = false;              // a transaction is held open
  QList<Settled> uncommitted_;     // the days applied in it
  QList<Day> days_;
  Plan items_;
  qsizetype conflicts_ = 0;  // the conflicts the plans of `days_` hold
  bool journalDeleted_ = false;
};

}  // namespace

namespace {

DiskRead deletedMeanwhile() {
  DiskRead read;
  read.journalDeleted = true;
  return read;
}

}  // namespace

namespace {

// One run of reconcileFromDisk, step by step: list the day files, take each in through its plan,
// list what the database then holds, and write back the days it touched.
class Reconcile {
 public:
  Reconcile(const DiskIngest::Sources& sources, const QTimeZone& zone, const DiskIngest::Journal& journal,
            DiskIngest::Run run)
      : in_(sources), zone_(zone), journal_(journal), run_(std::move(run)), journalId_(journal.id.toStdString()) {
    read_.fullScan = !run_.changedPaths;
  }

  DiskRead run() {
    if (std::optional<DiskRead> ended = takeInFiles()) return std::move(*ended);
    dropOldCopies();
    for (const QString& key : std::as_const(heldForConflict_)) read_.heldForConflict.append(pathByDay_.value(key));
    noteChanged();  // by the events taken between the files' slices
    if (std::optional<DiskRead> ended = listAfter()) return std::move(*ended);
    std::optional<QList<DayRewrite>> days = plannedRewrites();
    if (!days || !rewrite(std::move(*days))) return {};
    if (std::optional<DiskRead> ended = listChangedMeanwhile()) return std::move(*ended);
    return std::move(read_);
  }

 private:
  // Whether a slice of the run's end is over, the events queued meanwhile to be taken.
  bool sliceOver() const { return run_.slices && run_.slices.over(); }

  // Between two slices of the run's end: the events queued meanwhile are taken, and the days they
  // changed are theirs. False: the run ends here.
  bool pause() {
    if (!run_.slices.between()) return false;
    noteChanged();
    return true;
  }

  void noteChanged() {
    if (!run_.slices) return;
    for (const QDate& date : run_.slices.changed()) changedMeanwhile_.insert(keyOf(date));
  }

  // Writes the days planned, a slice at a time; false when the run ends meanwhile.
  bool rewrite(QList<DayRewrite> days) {
    QString unsynced;  // a folder a slice ended in: synced by the slice that finishes it, or here
    const auto syncLeft = [&] {
      if (unsynced.isEmpty()) return;
      const auto synced = in_.mount.syncFolder(std::exchange(unsynced, {}));
      if (!synced) read_.failed.append(synced.error());
    };
    while (true) {
      std::optional<DiskIngest::Rewritten> done = DiskIngest::rewriteDays(
          in_.mount, in_.ledger, zone_, std::move(days), [this] { return sliceOver(); }, std::move(unsynced));
      if (!done) return false;
      read_.notWritten.insert(done->notWritten);
      read_.blocks.adopt(std::move(done->blocks));
      read_.failed.append(done->failed);
      unsynced = std::move(done->unsynced);
      if (done->left.isEmpty()) return syncLeft(), true;
      if (!pause()) return syncLeft(), false;
      days = std::move(done->left);
      days.removeIf([this](const DayRewrite& day) { return changedMeanwhile_.contains(dayKeyOf(day.path)); });
      if (days.isEmpty()) return syncLeft(), true;
    }
  }

  QString dayKeyOf(const QString& path) const { return DiskFiles::dayKey(path).value_or(QString()); }

  // A file read and named by its day, ready to be planned.
  struct DayRead {
    QString key;
    qint64 start = 0;
    DiskFiles::DayFile file;
    std::optional<DayFileLedger::Noted> noted;  // of its text, for the ledger
  };

  // The journal's day files: the changed ones, or all, the newest first. A folder that could not
  // be listed stands for its files: none is taken in, written or removed, and their entries stay as
  // the database has them.
  QStringList paths() {
    DiskFiles::JournalPaths listing =
        DiskFiles::scopedJournalPaths(in_.mount, run_.changedPaths, journal_.archivePrefix);
    for (const ostrel::shell::FolderMountError& unlisted : std::as_const(listing.unlisted)) {
      read_.refused.insert(DiskFiles::unlistedKey(unlisted), StoreProblem::folderNotListed(unlisted));
      refusedPaths_.insert(DiskFiles::unlistedKey(unlisted));
    }
    // A copy is named, not read; it holds no day's file back.
    read_.refused.insert(listing.copies);
    read_.readable.append(listing.copiesGone);
    QStringList paths = std::move(listing.paths);
    paths.removeIf([&](const QString& path) { return !DiskFiles::isDayFile(path, journal_.archivePrefix); });
    // A full read takes the newest days first: a window following it shows the top of the journal at
    // once, and each day read later goes below what it shows.
    if (!run_.changedPaths) std::reverse(paths.begin(), paths.end());
    return paths;
  }

  // Reads every file and applies its day's plan; the run's end when it ends early.
  std::optional<DiskRead> takeInFiles() {
    if (run_.openConflicts) {
      conflicted_ = *run_.openConflicts;
    } else {
      const CoreResult<QSet<QString>> open = JournalRows::openConflictDocumentIds(in_.conflicts);
      if (!open) read_.problems.append(StoreProblem::conflictsNotRead(open.error()));
      conflicted_ = open.value_or({});
    }
    const QStringList all = paths();
    // Read and parsed beside this thread when there is more than one, their folders held open until
    // the last file.
    FilesAhead ahead(in_.mount, all, {{journal_.id, zone_}}, all.size() > 1);
    const DiskIngest::OnFilesRead& heard = run_.onFilesRead;
    QList<JournalEntry> takenIn;  // since the last report
    const auto report = [&](qsizetype done) { heard.heard({done, all.size(), std::exchange(takenIn, {})}); };
    PlanBatch batch(in_.records, in_.mount, journalId_, run_.nowMs, lamport_,
                    {held_, heldForConflict_, in_.ledger, takenIn, readDays_, read_.problems}, run_.planPart,
                    bool(heard.commitDue));
    for (qsizetype at = 0; at < all.size(); ++at) {
      // A read the window follows shows the days taken in now and then: they are committed as often,
      // many days to one commit, not one a file.
      if (heard && (!heard.due || heard.due(batch.planned()))) {
        batch.flush();
        if (!heard.commitDue || heard.commitDue()) {
          batch.commit();
          // The events taken meanwhile may change the files read ahead, or move a folder.
          ahead.drop();
          report(at);
        }
      }
      if (in_.mount.stopping()) return DiskRead{};  // quitting: what is taken in so far stays, the next start goes on
      std::optional<DayRead> day = readDay(all[at], ahead.take(at));
      if (day && !planDay(all[at], std::move(*day), batch)) return deletedMeanwhile();
    }
    batch.flush();
    batch.commit();
    // Applied into a journal deleted meanwhile: its files are the delete's, none is emptied.
    if (batch.journalDeleted()) return deletedMeanwhile();
    if (heard) report(all.size());
    return std::nullopt;
  }

  // The file at `path` as read, or none when it is not taken in (being written, refused, no real day).
  std::optional<DayRead> readDay(const QString& path, FileAhead ahead) {
    DiskFiles::DayFile& file = ahead.file;
    if (file.beingWritten) {
      refusedPaths_.insert(path);
      if (const auto key = DiskFiles::dayKey(path)) held_.insert(*key);
      return std::nullopt;
    }
    const md::ParsedDayFile& parsed = file.parsed;
    // A date in the header that is not a real day skips the file rather than pick another day.
    const std::optional<QString> key =
        parsed.header.date ? std::optional(QString::fromStdString(*parsed.header.date)) : DiskFiles::dayKey(path);
    if (file.refusal) {
      // Left byte for byte: nothing of it is taken in, and its day is not written over it.
      read_.refused.insert(path, *file.refusal);
      refusedPaths_.insert(path);
      if (key) held_.insert(*key);
      if (const auto named = DiskFiles::dayKey(path)) held_.insert(*named);
      return std::nullopt;
    }
    read_.readable.append(path);
    const std::optional<qint64> start = key ? DiskFiles::dayStart(*key, zone_) : std::nullopt;
    if (!start) return std::nullopt;
    // Of two files of one day, the later by path is the day's, whichever is read first.
    if (run_.changedPaths || !pathByDay_.contains(*key)) pathByDay_.insert(*key, path);
    readDigests_.insert(path, ahead.noted ? std::optional(ahead.noted->digest) : std::nullopt);
    if (file.stamp) readStamps_.insert(path, *file.stamp);
    if (run_.changedPaths) touched_.insert(*key);
    return DayRead{*key, *start, std::move(file), std::move(ahead.noted)};
  }

  // A planned conflict whose file text the entry's history holds was recorded as no conflict: the
  // file is an old copy, rewritten from the database like any day behind it. While the open
  // conflicts cannot be listed, such days stay as their files have them.
  void dropOldCopies() {
    if (maybeBehind_.isEmpty()) return;
    const CoreResult<QSet<QString>> open = JournalRows::openConflictDocumentIds(in_.conflicts);
    if (!open) return;
    for (auto day = keptByDay_.begin(); day != keptByDay_.end();) {
      day->removeIf([&](const auto& kept) { return maybeBehind_.contains(kept.key()) && !open->contains(kept.key()); });
      if (!day->isEmpty() || heldForOpen_.contains(day.key())) {
        ++day;
        continue;
      }
      heldForConflict_.remove(day.key());
      day = keptByDay_.erase(day);
    }
  }

  // Plans the day against the database's documents and hands the plan to the batch; false when
  // the database refuses the journal as deleted, which ends the run.
  bool planDay(const QString& path, DayRead day, PlanBatch& batch) {
    const QString& key = day.key;
    md::ParsedDayFile& parsed = day.file.parsed;
    const QDateTime endOfDay = QDate::fromString(key, Qt::ISODate).addDays(1).startOfDay(zone_);
    const qint64 end = endOfDay.isValid() ? endOfDay.toMSecsSinceEpoch() : day.start + 86'400'000;
    const auto docs = callCore([&] { return in_.records.listDayDocs(day.start, end, journalId_); });
    if (!docs && isJournalDeleted(docs.error())) return false;  // the rest of the run is the delete's
    if (!docs) return hold(key, StoreProblem::dayNotTakenIn(path, docs.error()));
    for (const md::DbDoc& doc : *docs) {
      if (!conflicted_.contains(QString::fromStdString(doc.id))) continue;
      heldForConflict_.insert(key);
      heldForOpen_.insert(key);
    }
    const QHash<QString, QString> stored = EntryIds::storedForms(*docs);
    EntryIds::keepForms(parsed, *docs, stored, [&](const std::string& id) -> std::optional<std::string> {
      const auto entry = JournalRows::loadEntry(in_.records, QString::fromStdString(id));
      return entry && *entry ? std::optional((*entry)->body.toStdString()) : std::nullopt;
    });
    EntryIds::keepForms(day.file.entries, stored);
    const bool asEdit = proseAsEdit(parsed, *docs, in_.conflicts, journal_.id, key);
    auto plan = callCore([&] {
      if (in_.beforePlan) in_.beforePlan();
      return md::reconcileDay(*docs, parsed);
    });
    if (!plan) return hold(key, StoreProblem::dayNotTakenIn(path, plan.error()));
    const QSet<QString> inConflict = conflictIds(*docs, *plan, conflicted_);
    for (const auto& item : *plan) {
      const auto* c = std::get_if<md::reconcile_item::Conflict>(&item);
      if (c && c->declaredRev == c->observedRev) maybeBehind_.insert(QString::fromStdString(c->id));
    }
    noteBases(parsed, *plan);
    if (!inConflict.isEmpty() && pathByDay_.value(key) == path) keptByDay_.insert(key, blocksOf(parsed, inConflict));
    QList<JournalEntry> entries;  // for the report and the listing, once applied
    if (run_.onFilesRead || !run_.changedPaths) {
      // As the read made them, unless the prose became an edit of the stored entry.
      entries = asEdit ? NuvraArchive::entriesOf(parsed) : std::move(day.file.entries);
    }
    if (run_.onFilesRead) readEntries_.insert(path, entries);
    if (run_.changedPaths) noteIds(key, {day.start, end}, *docs, *plan);
    PlanBatch::Listed listed{{day.start, end}, run_.changedPaths ? std::vector<md::DbDoc>() : std::move(*docs)};
    batch.add(key, path, day.noted, std::move(*plan), std::move(entries), std::move(listed));
    return true;
  }

  // The revision each entry's text was made from, where the plan tells it: an edit taken in was
  // made from its parent; a block in step with the database keeps the base the file gives it.
  void noteBases(const md::ParsedDayFile& parsed, const Plan& plan) {
    QSet<std::string> inStep;
    for (const auto& item : plan) {
      if (const auto* edit = std::get_if<md::reconcile_item::FfDb>(&item); edit && edit->parentRev) {
        bases_.insert(QString::fromStdString(edit->id), *edit->parentRev);
      }
      if (const auto* same = std::get_if<md::reconcile_item::InSync>(&item)) inStep.insert(same->id);
    }
    for (const md::ParsedBlock& block : parsed.blocks) {
      if (block.id && block.base && inStep.contains(*block.id)) bases_.insert(QString::fromStdString(*block.id), *block.base);
    }
  }

  // The ids the day holds once its plan is applied: those listed, and those the plan writes.
  void noteIds(const QString& key, std::pair<qint64, qint64> span, const std::vector<md::DbDoc>& docs,
               const Plan& plan) {
    DayIds& day = idsByDay_[key];
    day.span = span;
    const auto add = [&](const std::string& id) {
      const QString named = QString::fromStdString(id);
      if (!day.seen.contains(named)) day.ids.append(named);
      day.seen.insert(named);
    };
    for (const md::DbDoc& doc : docs) add(doc.id);
    for (const auto& item : plan) {
      if (const auto* e = std::get_if<md::reconcile_item::FfDb>(&item)) add(e->id);
      const auto* c = std::get_if<md::reconcile_item::Create>(&item);
      if (c && c->id) add(*c->id);
    }
  }

  // The entries of the days planned, each read by its id: the days were listed once, for their
  // plans, and the plans name every entry they add.
  // A day changed meanwhile is listed again at the end.
  CoreResult<QList<JournalEntry>> loadPlannedDays(QSet<QDate>& dates) {
    QList<JournalEntry> entries;
    for (auto it = idsByDay_.cbegin(); it != idsByDay_.cend(); ++it) {
      if (it != idsByDay_.cbegin() && sliceOver() && !pause()) {
        ended_ = true;
        return entries;
      }
      dates.insert(QDate::fromString(it.key(), Qt::ISODate));
      if (changedMeanwhile_.contains(it.key())) continue;
      CoreResult<QList<JournalEntry>> day = JournalRows::loadIds(in_.records, it->ids);
      if (!day) return day;
      // An entry moved in from another day keeps its own.
      day->removeIf([&](const JournalEntry& e) { return e.createdAt < it->span.first || e.createdAt >= it->span.second; });
      entries.append(std::move(*day));
    }
    std::stable_sort(entries.begin(), entries.end(), newerFirst);
    return entries;
  }

  bool hold(const QString& key, const QString& problem) {
    held_.insert(key);
    read_.problems.append(problem);
    return true;
  }

  // Lists what the database holds once the plans are applied: the days read, or the whole journal.
  std::optional<DiskRead> listAfter() {
    CoreResult<QList<JournalEntry>> listed = ostrel::err(QString());
    if (run_.changedPaths) {
      // Priced by the days read, not by the journal; a day not planned is left as shown.
      QSet<QDate> dates;
      listed = loadPlannedDays(dates);
      read_.onlyDays = std::move(dates);
    } else {
      listed = listAfterRead();
    }
    if (ended_) return DiskRead{};
    // Listed before a delete, or not at all: a journal emptied by its delete must not empty its files.
    if (!listed && isJournalDeleted(listed.error())) return deletedMeanwhile();
    if (!listed) {
      read_.problems.append(StoreProblem::notListed(listed.error()));
      return std::move(read_);
    }
    read_.entries = std::move(listed).value();
    return std::nullopt;
  }

  // The whole journal as the database holds it once the files are taken in, newest first: the days
  // taken in whole as the read knows them, and the rest listed only where the database holds more.
  CoreResult<QList<JournalEntry>> listAfterRead() {
    // A day changed meanwhile is not vouched for by its file.
    readDays_.days.removeIf([this](const JournalRows::Span& span) {
      return changedMeanwhile_.contains(keyOf(localDate(span.first, zone_)));
    });
    if (readDays_.days.isEmpty()) return listBySpans(std::move(readDays_.known));  // no file vouches for a day
    CoreResult<JournalRows::AfterRead> after = JournalRows::loadReadDays(in_.records, std::move(readDays_));
    if (!after) return ostrel::err(after.error());
    QList<JournalEntry> entries = std::move(after->entries);
    QList<JournalEntry> known = std::move(after->elsewhere);
    const QList<JournalRows::Span> ranges = fewSpans(after->gaps);
    // Between the days taken in, a span at a time: counted, and listed only where it holds more.
    for (qsizetype i = 0; i < ranges.size(); ++i) {
      const JournalRows::Span range = ranges[i];
      const auto counted = callCore([&] { return in_.records.countDayDocs(range.first, range.second, journalId_); });
      if (!counted) return ostrel::err(counted.error());
      QList<JournalEntry> ofRange = takenOut(entries, range);
      if (*counted == static_cast<uint64_t>(ofRange.size())) {
        entries.append(std::move(ofRange));
        continue;
      }
      ofRange.append(takenOut(known, range));
      CoreResult<QList<JournalEntry>> span =
          JournalRows::loadAllKnowing(in_.records, journal_.id, std::move(ofRange), range);
      if (!span) return span;
      entries.append(std::move(*span));
      if (i + 1 < ranges.size() && sliceOver() && !pause()) {
        ended_ = true;
        break;
      }
    }
    std::stable_sort(entries.begin(), entries.end(), newerFirst);
    return entries;
  }

  // The spans between the days taken in, newest first, joined into a few: a span holding some of
  // those days counts them too.
  static QList<JournalRows::Span> fewSpans(const QList<JournalRows::Span>& gaps) {
    const qsizetype each = (gaps.size() + kListedDays - 1) / kListedDays;
    QList<JournalRows::Span> spans;
    for (qsizetype at = 0; at < gaps.size(); at += each) {
      const qsizetype last = std::min(gaps.size(), at + each) - 1;
      spans.append({gaps[last].first, gaps[at].second});
    }
    return spans;
  }

  // The entries created in `span`, taken out of `entries`.
  static QList<JournalEntry> takenOut(QList<JournalEntry>& entries, const JournalRows::Span& span) {
    const auto outside = [&](const JournalEntry& e) { return e.createdAt < span.first || e.createdAt >= span.second; };
    const auto rest = std::stable_partition(entries.begin(), entries.end(), outside);
    QList<JournalEntry> taken(std::make_move_iterator(rest), std::make_move_iterator(entries.end()));
    entries.erase(rest, entries.end());
    return taken;
  }

  // The whole journal as the database holds it, newest first; sliced, a span of days at a time.
  CoreResult<QList<JournalEntry>> listBySpans(QList<JournalEntry> heldAsRead) {
    const QList<qint64> bounds = run_.slices ? spanStarts() : QList<qint64>();
    if (bounds.isEmpty()) return JournalRows::loadAllKnowing(in_.records, journal_.id, std::move(heldAsRead));
    std::stable_sort(heldAsRead.begin(), heldAsRead.end(), newerFirst);
    QList<JournalEntry> entries;
    qint64 to = std::numeric_limits<qint64>::max();
    auto known = heldAsRead.begin();
    for (qsizetype i = 0; i <= bounds.size(); ++i) {
      const qint64 from = i < bounds.size() ? bounds[i] : std::numeric_limits<qint64>::min();
      const auto end = std::find_if(known, heldAsRead.end(), [&](const JournalEntry& e) { return e.createdAt < from; });
      QList<JournalEntry> ofSpan(std::make_move_iterator(known), std::make_move_iterator(end));
      known = end;
      CoreResult<QList<JournalEntry>> span =
          JournalRows::loadAllKnowing(in_.records, journal_.id, std::move(ofSpan), {{from, to}});
      if (!span) return span;
      entries.append(std::move(*span));
      to = from;
      if (i < bounds.size() && sliceOver() && !pause()) {
        ended_ = true;
        break;
      }
    }
    return entries;
  }

  // Where the spans of a sliced listing begin, the newest first: every so many days read.
  QList<qint64> spanStarts() const {
    QList<qint64> starts;
    for (auto it = pathByDay_.cbegin(); it != pathByDay_.cend(); ++it) {
      if (const std::optional<qint64> start = DiskFiles::dayStart(it.key(), zone_)) starts.append(*start);
    }
    std::sort(starts.begin(), starts.end(), std::greater<>());
    QList<qint64> bounds;
    for (qsizetype at = kListedDays - 1; at < starts.size(); at += kListedDays) bounds.append(starts[at]);
    return bounds;
  }

  // The days changed meanwhile, among those listed, listed again: the events that changed them
  // wrote their files, and what the database now holds of them is shown.
  std::optional<DiskRead> listChangedMeanwhile() {
    noteChanged();
    if (changedMeanwhile_.isEmpty() || !read_.entries) return std::nullopt;
    QList<JournalEntry>& entries = *read_.entries;
    read_.rewriteBehind.removeIf([this](const DayRewrite& day) { return changedMeanwhile_.contains(dayKeyOf(day.path)); });
    for (const QString& key : std::as_const(changedMeanwhile_)) {
      const QDate date = QDate::fromString(key, Qt::ISODate);
      if (read_.onlyDays && !read_.onlyDays->contains(date)) continue;  // not listed by this run
      const QDateTime first = date.startOfDay(zone_), next = date.addDays(1).startOfDay(zone_);
      if (!first.isValid() || !next.isValid()) continue;
      const qint64 from = first.toMSecsSinceEpoch(), to = next.toMSecsSinceEpoch();
      entries.removeIf([&](const JournalEntry& e) { return e.createdAt >= from && e.createdAt < to; });
      CoreResult<QList<JournalEntry>> day = JournalRows::loadAllKnowing(in_.records, journal_.id, {}, {{from, to}});
      if (!day && isJournalDeleted(day.error())) return deletedMeanwhile();
      if (!day) {
        read_.problems.append(StoreProblem::notListed(day.error()));
        read_.entries.reset();
        return std::move(read_);
      }
      entries.append(std::move(*day));
    }
    std::stable_sort(entries.begin(), entries.end(), newerFirst);
    return std::nullopt;
  }

  // The listed entries by day key, each newest first.
  QHash<QString, QList<JournalEntry>> listedByDay() const {
    QHash<QString, QList<JournalEntry>> byDay;
    // Listed in order of time, so a day's entries come together: its key is made and looked up once,
    // not per entry.
    LocalDates dates(zone_);
    QDate lastDate;
    QList<JournalEntry>* day = nullptr;
    for (const JournalEntry& entry : *read_.entries) {
      const QDate date = dates.of(entry.createdAt);
      if (date != lastDate || !day) {
        lastDate = date;
        day = &byDay[keyOf(date)];
      }
      day->append(entry);
    }
    return byDay;
  }

  NuvraArchive::Bases basesOf(const QList<JournalEntry>& day) const {
    NuvraArchive::Bases bases;
    if (bases_.isEmpty()) return bases;
    for (const JournalEntry& entry : day) {
      if (const auto base = bases_.constFind(entry.id); base != bases_.constEnd()) bases.insert(entry.id, *base);
    }
    return bases;
  }

  // The days to write now; those whose files differ only in form go to `rewriteBehind`. None when
  // the run ends meanwhile.
  std::optional<QList<DayRewrite>> plannedRewrites() {
    const QHash<QString, QList<JournalEntry>> byDay = listedByDay();
    QSet<QString> rewrite = touched_;
    if (!run_.changedPaths) {
      for (auto it = pathByDay_.cbegin(); it != pathByDay_.cend(); ++it) rewrite.insert(it.key());
      for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) rewrite.insert(it.key());
    }
    QList<DayRewrite> days;
    for (const QString& key : std::as_const(rewrite)) {
      if (sliceOver() && !pause()) return std::nullopt;
      if (held_.contains(key) || changedMeanwhile_.contains(key)) continue;
      const auto group = byDay.constFind(key);
      // A day with an entry in conflict is brought to the database's other entries, so that their
      // next outside edit is an edit; the entry in conflict keeps the file's version.
      const bool inConflict = heldForConflict_.contains(key);
      const NuvraArchive::KeptBlocks kept = inConflict ? keptByDay_.value(key) : NuvraArchive::KeptBlocks();
      if (inConflict && (!keptByDay_.contains(key) || group == byDay.constEnd() || !holdsAll(*group, kept))) continue;
      if (group != byDay.constEnd()) {
        const QString path = NuvraArchive::dayFilePath(group->first().createdAt, zone_, journal_.archivePrefix);
        if (DiskFiles::isLeftAlone(refusedPaths_, path)) continue;
        DayRewrite day{path, *group, readDigests_.value(path, std::nullopt), kept};
        day.bases = basesOf(*group);
        if (const auto seen = readStamps_.constFind(path); seen != readStamps_.constEnd()) day.seen = *seen;
        // A file that holds its day's entries already differs only in form: it is rewritten once the
        // window shows the read. One that lacks some of them is written before.
        const auto found = readEntries_.constFind(path);
        if (found != readEntries_.constEnd() && sameEntries(*found, *group)) {
          read_.rewriteBehind.append(std::move(day));
        } else {
          days.append(std::move(day));
        }
      } else if (const auto path = pathByDay_.constFind(key); path != pathByDay_.constEnd()) {
        days.append({*path, {}, readDigests_.value(*path), {}});
      }
    }
    return days;
  }

  const DiskIngest::Sources& in_;
  const QTimeZone& zone_;
  const DiskIngest::Journal& journal_;
  const DiskIngest::Run run_;
  const std::string journalId_;
  qint64 lamport_ = run_.nowMs;
  DiskRead read_;
  QSet<QString> conflicted_;  // documents in open conflict before the run
  QHash<QString, QString> pathByDay_;                      // day key -> the file read for it
  QHash<QString, std::optional<QByteArray>> readDigests_;  // path -> its text's digest when read (none: no file)
  QHash<QString, ostrel::shell::ReadStamp> readStamps_;    // path -> what the read saw of it, where that vouches
  QHash<QString, QList<JournalEntry>> readEntries_;        // path -> its entries, for a read the window follows
  JournalRows::ReadDays readDays_;  // what the database holds as the files have it: not listed again
  QSet<QString> held_, heldForConflict_, touched_, refusedPaths_;
  QSet<QString> heldForOpen_;   // day keys held for a conflict open before the run
  QSet<QString> maybeBehind_;   // ids planned in conflict under the revision their file text has
  NuvraArchive::Bases bases_;   // entry id -> the revision its text was made from, as the plans tell
  QHash<QString, NuvraArchive::KeptBlocks> keptByDay_;  // day key -> the file's blocks of entries in conflict
  struct DayIds {
    std::pair<qint64, qint64> span;  // the day's first instant, and the next day's
    QStringList ids;
    QSet<QString> seen;
  };
  QHash<QString, DayIds> idsByDay_;  // day key -> what its plan leaves in the database, for a run of some days
  QSet<QString> changedMeanwhile_;  // day keys changed between two slices of the end: left to what changed them
  bool ended_ = false;              // the run ended between two slices
};

}  // namespace

DiskRead DiskIngest::reconcileFromDisk(const Sources& sources, const QTimeZone& zone, const Journal& journal, Run run) {
  return Reconcile(sources, zone, journal, std::move(run)).run();
}

namespace {

QString folderOf(const QString& path) { return path.left(path.lastIndexOf('/')); }

// How many days a rewrite writes ahead of the one it puts in place: their syncs run side by side,
// and a slice waits for none of them at its end.
constexpr qsizetype kStagedAhead = 16;

}  // namespace

DiskIngest::DayRewrites::DayRewrites(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, QTimeZone zone,
                                     QList<DayRewrite> days)
    : mount_(mount), ledger_(ledger), zone_(std::move(zone)), days_(std::move(days)), staged_(mount, ledger) {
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
    const DayWritten removed = writeDayIfStill(mount_, ledger_, day.path, std::nullopt, day.expected);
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
  // The file as the read found and noted it: nothing to write, nor to read again.
  const QByteArray digest = DayFileLedger::digest(text);
  if (day.expected && *day.expected == digest) return;
  // A file read too soon after its last change to be stamped then is stamped now, and staged too.
  const auto seen = day.seen || !day.expected ? day.seen : stampIfStill(reading, day.path, *day.expected);
  if (seen && day.expected) {
    if (auto now = staged_.stage(day.path, text, digest, *day.expected, *seen)) settle(day.path, *now, done);
    finishStaged(kStagedAhead, done);
    return;
  }
  finishStaged(0, done);  // replaced in order of path
  settle(day.path, writeDayIfStill(mount_, ledger_, day.path, text, day.expected, FolderSync::byCaller), done);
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
  DayRewrites run(mount, ledger, zone, std::move(days));
  run.unsynced_ = std::move(unsynced);
  std::optional<Rewritten> done = run.next(enough);
  if (!done || run.finished()) return done;
  // Nothing stays staged past this call; a folder the rest goes on with is synced once, after its
  // last file, by the call that writes the rest.
  run.finishStaged(0, *done);
  done->left = run.days_.mid(run.at_);
  if (folderOf(done->left.first().path) == run.unsynced_) done->unsynced = std::exchange(run.unsynced_, {});
  run.syncReplaced(*done);
  return done;
}

}  // namespace nuvra
