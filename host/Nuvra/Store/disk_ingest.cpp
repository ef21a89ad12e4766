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
#include "Nuvra/Store/day_plans.h"
#include "Nuvra/Store/day_rewrites.h"
#include "Nuvra/Store/day_write_back.h"
#include "Nuvra/Store/entry_history.h"
#include "Nuvra/Store/entry_ids.h"
#include "Nuvra/Store/files_ahead.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/pacing.h"
#include "Nuvra/Store/store_problem.h"
#include "OstrelBinding/ostrel_markdown.h"

namespace nuvra {
namespace md = ostrel::binding::markdown;

namespace {

using DiskIngest::Plan;
using DiskIngest::PlanBatch;

QString keyOf(const QDate& date) { return date.toString(Qt::ISODate); }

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

// Whether the day's listed entries hold every kept block's entry, so that none is dropped.
bool holdsAll(const QList<JournalEntry>& day, const NuvraArchive::KeptBlocks& kept) {
  qsizetype found = 0;
  for (const JournalEntry& entry : day) found += kept.contains(entry.id) ? 1 : 0;
  return found == kept.size();
}

DiskRead deletedMeanwhile() {
  DiskRead read;
  read.journalDeleted = true;
  return read;
}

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
    dropSettled();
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
    const std::unique_ptr<FilesAhead> ahead = in_.readAhead(in_.mount, all, prose_);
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
          ahead->drop();
          report(at);
        }
      }
      if (in_.mount.stopping()) return DiskRead{};  // quitting: what is taken in so far stays, the next start goes on
      std::optional<DayRead> day = readDay(all[at], ahead->take(at));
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
    const md::ParsedDayFile& parsed = file.parsed;
    // A date in the header that is not a real day skips the file rather than pick another day.
    const std::optional<QString> key =
        parsed.header.date ? std::optional(QString::fromStdString(*parsed.header.date)) : DiskFiles::dayKey(path);
    if (key && besideDaysFile(path, *key, file)) return std::nullopt;
    if (file.beingWritten) {
      refusedPaths_.insert(path);
      if (const auto named = DiskFiles::dayKey(path)) held_.insert(*named);
      return std::nullopt;
    }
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

  // A day file outside the journal's layout is the day's only while nothing stands in the day's
  // place: it is taken in then, and moved there once the day is written. Else it would be a second
  // version of the day: left as it is, and listed. One gone is nothing to take in or move.
  bool besideDaysFile(const QString& path, const QString& key, const DiskFiles::DayFile& file) {
    const QString placed = DiskFiles::layoutPath(key, journal_.archivePrefix);
    if (placed == path || !DiskFiles::dayStart(key, zone_)) return false;
    if (!file.text && !file.refusal && !file.beingWritten) {
      read_.readable.append(path);
      return true;
    }
    if (pathByDay_.contains(key) || !DiskFiles::placeFree(in_.mount, placed)) {
      read_.refused.insert(path, DiskFiles::besideDaysFile(placed));
      return true;
    }
    if (file.text && !file.refusal) moving_.insert(key, {path, *file.text});
    return false;
  }

  // A planned conflict that the entry's history settled was recorded as no conflict: the file is an
  // old copy, or an edit taken in; either way its day is rewritten from the database like any other.
  // While the open conflicts cannot be listed, such days stay as their files have them, and the read
  // says why.
  void dropSettled() {
    if (maybeSettled_.isEmpty()) return;
    const CoreResult<QSet<QString>> open = JournalRows::openConflictDocumentIds(in_.conflicts);
    if (!open) return read_.problems.append(StoreProblem::conflictsNotRead(open.error()));
    for (auto day = keptByDay_.begin(); day != keptByDay_.end();) {
      day->removeIf(
          [&](const auto& kept) { return maybeSettled_.contains(kept.key()) && !open->contains(kept.key()); });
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
    // An entry's day is its own, told in the zone it was written in: it may lie up to two days off
    // the day of the same name here. The listing covers those; the plan takes the day's own.
    const JournalRows::Span listedSpan{day.start - kAnyZoneDayReachMs, end + kAnyZoneDayReachMs};
    auto inSpan = callCore([&] { return in_.records.listDayDocs(listedSpan.first, listedSpan.second, journalId_); });
    if (!inSpan && isJournalDeleted(inSpan.error())) return false;  // the rest of the run is the delete's
    if (!inSpan) return hold(key, StoreProblem::dayNotTakenIn(path, inSpan.error()));
    const CoreResult<void> offsets = keepOffsets(*inSpan, day.file.entries);
    if (!offsets) return hold(key, StoreProblem::dayNotTakenIn(path, offsets.error()));
    const auto docs = std::optional(docsOfDay(*inSpan, QDate::fromString(key, Qt::ISODate), day.file.entries));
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
    const bool asEdit = DiskIngest::proseAsEdit(parsed, *docs, in_.conflicts, prose_, path, key);
    auto plan = callCore([&] {
      if (in_.beforePlan) in_.beforePlan();
      return md::reconcileDay(*docs, parsed);
    });
    if (!plan) return hold(key, StoreProblem::dayNotTakenIn(path, plan.error()));
    const QSet<QString> inConflict = DiskIngest::conflictIds(*docs, *plan, conflicted_);
    for (const auto& item : *plan) {
      const auto* c = std::get_if<md::reconcile_item::Conflict>(&item);
      if (c) maybeSettled_.insert(QString::fromStdString(c->id));
    }
    noteNamedBases(parsed, *docs, *plan);
    if (!inConflict.isEmpty() && pathByDay_.value(key) == path) keptByDay_.insert(key, DiskIngest::blocksOf(parsed, inConflict));
    QList<JournalEntry> entries;  // for the report and the listing, once applied
    if (run_.onFilesRead || !run_.changedPaths) {
      // As the read made them, unless the prose became an edit of the stored entry.
      entries = asEdit ? NuvraArchive::entriesOf(parsed) : std::move(day.file.entries);
    }
    if (run_.onFilesRead) readEntries_.insert(path, entries);
    if (run_.changedPaths) noteIds(key, listedSpan, *docs, *plan);
    PlanBatch::Listed listed{listedSpan, run_.changedPaths ? std::vector<md::DbDoc>() : std::move(*inSpan)};
    batch.add(key, path, day.noted, std::move(*plan), std::move(entries), std::move(listed));
    return true;
  }

  // Rows kept before the database kept offsets take the one their day file gives their time at, so
  // that their day stays the file's wherever the app runs: `inSpan` is listed with it then.
  CoreResult<void> keepOffsets(std::vector<md::DbDoc>& inSpan, const QList<JournalEntry>& inFile) {
    QHash<QString, const JournalEntry*> named;
    for (const JournalEntry& entry : inFile) named.insert(entry.id, &entry);
    std::vector<ostrel::binding::records::EntryOffset> offsets;
    std::vector<std::pair<md::DbDoc*, const JournalEntry*>> given;
    for (md::DbDoc& doc : inSpan) {
      const auto time = JournalRows::databaseTime(doc.createdAt);
      const JournalEntry* entry = named.value(QString::fromStdString(doc.id).toLower());
      if (!time || time->offset || !entry || entry->createdAt != time->ms || !entry->offset) continue;
      offsets.push_back({doc.id, *entry->offset});
      given.emplace_back(&doc, entry);
    }
    if (offsets.empty()) return {};
    const auto kept = callCore([&] { return in_.records.keepOffsets(offsets); });
    if (!kept) return ostrel::err(kept.error());
    for (const auto& [doc, entry] : given) doc->createdAt = md::toLocalIso(entry->createdAt, *entry->offset);
    return {};
  }

  // The documents a day file is planned against: those of its own day, and those of other days
  // its blocks name at the same instant, so that a copy of an entry kept in another day's file (as
  // an app in another zone once placed it) is compared with the entry, never taken for a new one.
  std::vector<md::DbDoc> docsOfDay(const std::vector<md::DbDoc>& inSpan, QDate date, const QList<JournalEntry>& inFile) {
    QHash<QString, qint64> named;  // id -> the instant its block gives
    for (const JournalEntry& entry : inFile) named.insert(entry.id, entry.createdAt);
    const auto namedAt = [&](const md::DbDoc& doc, const QString& id) {
      const auto it = named.constFind(id);
      const auto time = JournalRows::databaseTime(doc.createdAt);
      return it != named.constEnd() && time && time->ms == *it;
    };
    std::vector<md::DbDoc> docs;
    for (const md::DbDoc& doc : inSpan) {
      const QString id = QString::fromStdString(doc.id).toLower();
      const bool own = JournalRows::docDate(doc, zone_) == date;
      const bool copy = !own && namedAt(doc, id);
      if (copy) elsewhere_[keyOf(date)].insert(id);
      if (own || copy) docs.push_back(doc);
    }
    return docs;
  }

  // The bases the file's blocks in step with the database name, which their rewrites keep: two
  // writers that name different bases for one revision do not write the file back and forth.
  void noteNamedBases(const md::ParsedDayFile& parsed, const std::vector<md::DbDoc>& docs, const Plan& plan) {
    QSet<std::string> inStep;
    for (const auto& item : plan) {
      if (const auto* same = std::get_if<md::reconcile_item::InSync>(&item)) inStep.insert(same->id);
    }
    if (inStep.isEmpty()) return;
    for (const md::ParsedBlock& block : parsed.blocks) {
      if (!block.id || !block.base || !inStep.contains(*block.id)) continue;
      const auto doc = std::find_if(docs.begin(), docs.end(), [&](const md::DbDoc& d) { return d.id == *block.id; });
      if (doc == docs.end() || !doc->rev) continue;
      namedBases_.insert(QString::fromStdString(*block.id), {*doc->rev, *block.base});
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
      // An entry of another day, named in this day's file, stays in its own.
      const QDate date = QDate::fromString(it.key(), Qt::ISODate);
      day->removeIf([&](const JournalEntry& e) { return entryDate(e, zone_) != date; });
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
      // Each span was listed from its day's start less kAnyZoneDayReachMs.
      return changedMeanwhile_.contains(keyOf(localDate(span.first + kAnyZoneDayReachMs, zone_)));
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
    const qsizetype each = (gaps.size() + Pacing::kListedDays - 1) / Pacing::kListedDays;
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
    for (qsizetype at = Pacing::kListedDays - 1; at < starts.size(); at += Pacing::kListedDays) bounds.append(starts[at]);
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
      const QDate date = dates.of(entry);
      if (date != lastDate || !day) {
        lastDate = date;
        day = &byDay[keyOf(date)];
      }
      day->append(entry);
    }
    return byDay;
  }

  // The base each listed entry's block names: the one its file names for a block in step, else the
  // revision its text was made from, where its history holds one. When the history cannot be read,
  // those blocks name none, and the read says why.
  NuvraArchive::Bases listedBases() {
    if (!read_.entries || read_.entries->isEmpty()) return namedBases_;
    const auto [oldest, newest] = std::minmax_element(
        read_.entries->cbegin(), read_.entries->cend(),
        [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt < b.createdAt; });
    CoreResult<NuvraArchive::Bases> bases =
        JournalRows::loadBases(in_.records, journal_.id, {oldest->createdAt, newest->createdAt + 1});
    if (!bases) read_.problems.append(StoreProblem::historyNotRead(bases.error()));
    NuvraArchive::Bases all = bases.value_or(NuvraArchive::Bases());
    all.insert(namedBases_);
    return all;
  }

  static NuvraArchive::Bases basesOf(const QList<JournalEntry>& day, const NuvraArchive::Bases& all) {
    NuvraArchive::Bases bases;
    if (all.isEmpty()) return bases;
    for (const JournalEntry& entry : day) {
      if (const auto base = all.constFind(entry.id); base != all.constEnd()) bases.insert(entry.id, *base);
    }
    return bases;
  }

  // The days to write now; those whose files differ only in form go to `rewriteBehind`. None when
  // the run ends meanwhile.
  std::optional<QList<DayRewrite>> plannedRewrites() {
    const QHash<QString, QList<JournalEntry>> byDay = listedByDay();
    const NuvraArchive::Bases bases = listedBases();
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
        const QString path = NuvraArchive::dayFilePath(group->first(), zone_, journal_.archivePrefix);
        if (DiskFiles::isLeftAlone(refusedPaths_, path)) continue;
        DayRewrite day{path, *group, readDigests_.value(path, std::nullopt), kept};
        day.bases = basesOf(*group, bases);
        if (const auto moved = moving_.constFind(key); moved != moving_.constEnd()) day.replaces = *moved;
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
        DayRewrite gone{*path, {}, readDigests_.value(*path), {}};
        gone.elsewhere = elsewhere_.value(key);
        days.append(std::move(gone));
      }
    }
    return days;
  }

  const DiskIngest::Sources& in_;
  const QTimeZone& zone_;
  const DiskIngest::Journal& journal_;
  const DiskIngest::Run run_;
  const std::string journalId_;
  const DiskFiles::ProseAsEntry prose_{journal_.id, zone_, in_.mount.url().value_or(QString())};
  qint64 lamport_ = run_.nowMs;
  DiskRead read_;
  QSet<QString> conflicted_;  // documents in open conflict before the run
  QHash<QString, QString> pathByDay_;                      // day key -> the file read for it
  QHash<QString, std::optional<QByteArray>> readDigests_;  // path -> its text's digest when read (none: no file)
  QHash<QString, DayRewrite::Moved> moving_;               // day key -> its file outside the layout, taken in
  QHash<QString, ostrel::shell::ReadStamp> readStamps_;    // path -> what the read saw of it, where that vouches
  QHash<QString, QList<JournalEntry>> readEntries_;        // path -> its entries, for a read the window follows
  JournalRows::ReadDays readDays_;  // what the database holds as the files have it: not listed again
  QSet<QString> held_, heldForConflict_, touched_, refusedPaths_;
  QSet<QString> heldForOpen_;   // day keys held for a conflict open before the run
  QSet<QString> maybeSettled_;  // ids planned in conflict, which the entry's history may settle
  NuvraArchive::Bases namedBases_;  // entry id -> the base its file's block in step names
  QHash<QString, NuvraArchive::KeptBlocks> keptByDay_;  // day key -> the file's blocks of entries in conflict
  QHash<QString, QSet<QString>> elsewhere_;  // day key -> ids its file names whose entries are of other days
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

}  // namespace nuvra
