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
#include "Nuvra/Store/store_problem.h"
#include "OstrelBinding/ostrel_markdown.h"

namespace nuvra {
namespace md = ostrel::binding::markdown;

namespace {

QString keyOf(const QDate& date) { return date.toString(Qt::ISODate); }

// Whether a day file's entries are the day's entries as listed, in whatever order the file has them.
bool sameEntries(QList<JournalEntry> inFile, QList<JournalEntry> listed) {
  if (inFile.size() != listed.size()) return false;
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
void proseAsEdit(md::ParsedDayFile& parsed, const std::vector<md::DbDoc>& docs, DiskIngest::ConflictFacade* conflicts,
                 const QString& journalId, const QString& key) {
  if (parsed.blocks.size() != 1 || !parsed.tombstones.empty() || docs.size() != 1) return;
  md::ParsedBlock& block = parsed.blocks.front();
  const md::DbDoc& doc = docs.front();
  if (!block.id || block.rev || *block.id == doc.id) return;
  const QString proseId = DiskFiles::proseId(journalId, key, QString::fromStdString(block.body));
  if (QString::fromStdString(*block.id) != proseId) return;
  if (!takenFromProse(conflicts, doc.id, journalId, key)) return;
  block.id = doc.id;
  block.rev = doc.rev;
  block.createdAt = doc.createdAt;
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
class PlanBatch {
 public:
  struct Sets {
    QSet<QString>& held;
    QSet<QString>& heldForConflict;
    DayFileLedger& ledger;
    QList<JournalEntry>& takenIn;  // the entries of the days applied
    QStringList& problems;
  };
  PlanBatch(DiskIngest::RecordsFacade& records, const ostrel::shell::FolderMount& mount,
            const DiskIngest::Journal& journal, const std::string& journalId, qint64 nowMs, qint64& lamport, Sets sets,
            size_t part)
      : records_(records),
        mount_(mount),
        journal_(journal),
        journalId_(journalId),
        nowMs_(nowMs),
        lamport_(lamport),
        sets_(sets),
        part_(part) {}

  void add(const QString& key, const QString& path, const std::optional<QString>& text, Plan plan,
           QList<JournalEntry> entries) {
    if (items_.size() + plan.size() > part_) flush();
    if (plan.size() > part_) return applyInParts(key, path, text, plan, std::move(entries));
    const qsizetype conflicts = countOf<md::reconcile_item::Conflict>(plan);
    conflicts_ += conflicts;
    days_.append({key, path, text, conflicts > 0, countOf<md::reconcile_item::FfDb>(plan) > 0, std::move(entries)});
    items_.insert(items_.end(), std::make_move_iterator(plan.begin()), std::make_move_iterator(plan.end()));
  }

  void flush() {
    if (days_.isEmpty()) return;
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
      if (unforeseen && day.edits) {
        sets_.held.insert(day.key);
        sets_.heldForConflict.insert(day.key);
      }
      // Taken in: a conflicting outside version is kept as the conflict's revision.
      sets_.ledger.note(day.path, day.text);
      sets_.takenIn.append(day.entries);
    }
    days_.clear();
    items_.clear();
    conflicts_ = 0;
  }

 private:
  struct Day {
    QString key;
    QString path;
    std::optional<QString> text;
    bool conflicts = false;
    bool edits = false;  // the plan takes in an edit of an entry the database holds
    QList<JournalEntry> entries;
  };

  // None for a journal deleted meanwhile: the database took nothing into it, and the day is held.
  std::optional<Applied> apply(const Plan& items) {
    Applied applied = callCore([&] { return records_.applyReconcile(items, nowMs_, lamport_, journalId_); });
    if (!applied && isJournalDeleted(applied.error())) return std::nullopt;
    if (applied) lamport_ += qint64{applied->ingested} + applied->created + applied->deleted;
    return applied;
  }

  // A part that fails holds the day; what the parts before it took in stands, and the next run
  // finds those entries in sync. Quitting ends a large day between two parts the same way.
  void applyInParts(const QString& key, const QString& path, const std::optional<QString>& text, const Plan& plan,
                    const QList<JournalEntry>& entries) {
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
      if ((*applied)->conflicts > countOf<md::reconcile_item::Conflict>(part)) sets_.held.insert(key);
    }
    sets_.ledger.note(path, text);
    sets_.takenIn.append(entries);
  }

  DiskIngest::RecordsFacade& records_;
  const ostrel::shell::FolderMount& mount_;
  const DiskIngest::Journal& journal_;
  const std::string& journalId_;
  const qint64 nowMs_;
  qint64& lamport_;
  Sets sets_;
  const size_t part_;
  QList<Day> days_;
  Plan items_;
  qsizetype conflicts_ = 0;  // the conflicts the plans of `days_` hold
};

}  // namespace

CoreResult<QList<JournalEntry>> DiskIngest::loadAll(RecordsFacade& records, const QString& journalId) {
  const CoreResult<std::string> json =
      callCore([&] { return records.list(Journals::recordQueryJson(journalId).toStdString()); });
  if (!json) return ostrel::err(json.error());
  return decoded(EntryCodec::decodeList(*json));
}

CoreResult<std::optional<JournalEntry>> DiskIngest::loadEntry(RecordsFacade& records, const QString& id) {
  const auto json = callCore([&] { return records.get(id.toStdString()); });
  if (!json) return ostrel::err(json.error());
  if (!*json) return std::optional<JournalEntry>();
  const WireResult<nlohmann::json> parsed = parseWireJson(**json);
  if (!parsed) return ostrel::err(unreadableAnswer(parsed.error()));
  if (!parsed->is_object()) return ostrel::err(unreadableAnswer(WireError{WireError::Kind::wrongShape, {}}));
  WireResult<JournalEntry> entry = EntryCodec::decode(**json);
  if (!entry) return ostrel::err(unreadableAnswer(entry.error()));
  const auto deleted = parsed->find("deletedAt");
  if (deleted != parsed->end() && !deleted->is_null()) return std::optional<JournalEntry>();
  return std::optional<JournalEntry>(std::move(*entry));
}

namespace {

DiskRead deletedMeanwhile() {
  DiskRead read;
  read.journalDeleted = true;
  return read;
}

// A folder that could not be listed: no day file is taken in or written, and the journal's entries
// are shown as the database holds them.
DiskRead folderNotListed(DiskRead read, DiskIngest::RecordsFacade& records, const QString& journalId,
                         const ostrel::shell::FolderMount& mount, const ostrel::shell::FolderMountError& why) {
  read.problems.append(StoreProblem::folderFailure(why, mount.url()));
  CoreResult<QList<JournalEntry>> listed = DiskIngest::loadAll(records, journalId);
  if (!listed && isJournalDeleted(listed.error())) return deletedMeanwhile();
  if (!listed) read.problems.append(StoreProblem::notListed(listed.error()));
  if (listed) read.entries = std::move(listed).value();
  return read;
}

// The live entries of these documents, each read by its id.
CoreResult<QList<JournalEntry>> readDocs(DiskIngest::RecordsFacade& records, const std::vector<md::DbDoc>& docs) {
  QList<JournalEntry> entries;
  entries.reserve(static_cast<qsizetype>(docs.size()));
  for (const md::DbDoc& doc : docs) {
    const auto json = callCore([&] { return records.get(doc.id); });
    if (!json) return ostrel::err(json.error());
    if (!*json) return ostrel::err(StoreProblem::entryGone(QString::fromStdString(doc.id)));
    CoreResult<JournalEntry> entry = decoded(EntryCodec::decode(**json));
    if (!entry) return ostrel::err(entry.error());
    entries.append(std::move(*entry));
  }
  return entries;
}

}  // namespace

CoreResult<QList<JournalEntry>> DiskIngest::loadDays(RecordsFacade& records, const QString& journalId,
                                                    const QSet<QDate>& dates, const QTimeZone& zone) {
  const std::string journal = journalId.toStdString();
  QList<JournalEntry> entries;
  for (const QDate& date : dates) {
    const QDateTime start = date.startOfDay(zone), end = date.addDays(1).startOfDay(zone);
    if (!start.isValid() || !end.isValid()) return ostrel::err(StoreProblem::noSuchDay(date));
    const auto docs =
        callCore([&] { return records.listDayDocs(start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), journal); });
    if (!docs) return ostrel::err(docs.error());
    CoreResult<QList<JournalEntry>> day = readDocs(records, *docs);
    if (!day) return day;
    entries.append(std::move(*day));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; });
  return entries;
}

CoreResult<std::optional<DiskIngest::Newest>> DiskIngest::loadNewest(RecordsFacade& records, const QString& journalId,
                                                         const QTimeZone& zone, qint64 nowMs, qsizetype atLeast) {
  const std::string journal = journalId.toStdString();
  const QDate today = localDate(nowMs, zone);
  // The documents of the days from `days` days back on.
  const auto docsOf = [&](int days) -> CoreResult<std::vector<md::DbDoc>> {
    const QDate from = today.addDays(1 - days);
    const QDateTime start = from.startOfDay(zone);
    if (!start.isValid()) return ostrel::err(StoreProblem::noSuchDay(from));
    return callCore([&] {
      return records.listDayDocs(start.toMSecsSinceEpoch(), std::numeric_limits<int64_t>::max(), journal);
    });
  };
  const auto enough = [&](const std::vector<md::DbDoc>& docs) { return static_cast<qsizetype>(docs.size()) >= atLeast; };
  // Growing spans find one that holds enough; halving the step from the span before it then finds
  // the shortest, so that a journal last written long ago is listed from its own newest days.
  int fewer = 0;
  for (const int span : {2, 8, 32, 128, 512, 2048, 8192}) {
    CoreResult<std::vector<md::DbDoc>> docs = docsOf(span);
    if (!docs) return ostrel::err(docs.error());
    if (!enough(*docs)) {
      fewer = span;
      continue;
    }
    int shortest = span;
    while (shortest - fewer > 1) {
      const int middle = fewer + (shortest - fewer) / 2;
      CoreResult<std::vector<md::DbDoc>> some = docsOf(middle);
      if (!some) return ostrel::err(some.error());
      if (enough(*some)) {
        shortest = middle;
        docs = std::move(some);
      } else {
        fewer = middle;
      }
    }
    CoreResult<QList<JournalEntry>> entries = readDocs(records, *docs);
    if (!entries) return ostrel::err(entries.error());
    Newest newest{std::move(*entries), today.addDays(1 - shortest)};
    std::stable_sort(newest.entries.begin(), newest.entries.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; });
    return std::optional(std::move(newest));
  }
  return std::optional<Newest>();
}

CoreResult<QSet<QString>> DiskIngest::openConflictDocumentIds(ConflictFacade* conflicts) {
  QSet<QString> ids;
  if (!conflicts) return ids;
  const CoreResult<std::string> json = callCore([&] { return conflicts->listOpen(); });
  if (!json) return ostrel::err(json.error());
  const WireResult<nlohmann::json> parsed = parseWireJson(*json);
  if (!parsed) return ostrel::err(unreadableAnswer(parsed.error()));
  if (!parsed->is_array()) return ostrel::err(unreadableAnswer(WireError{WireError::Kind::wrongShape, {}}));
  for (const nlohmann::json& conflict : *parsed) {
    if (!conflict.is_object()) return ostrel::err(unreadableAnswer(WireError{WireError::Kind::wrongShape, {}}));
    const auto id = conflict.find("documentId");
    if (id != conflict.end() && id->is_string()) ids.insert(QString::fromStdString(id->get<std::string>()));
  }
  return ids;
}

DiskRead DiskIngest::reconcileFromDisk(ostrel::shell::FolderMount& mount, RecordsFacade& records,
                                       ConflictFacade* conflicts, const QTimeZone& zone, const Journal& journal,
                                       const std::optional<QStringList>& changedPaths, DayFileLedger& ledger,
                                       qint64 nowMs, const OnFilesRead& onFilesRead, size_t planPart) {
  const std::string journalId = journal.id.toStdString();
  qint64 lamport = nowMs;
  DiskRead read;
  const CoreResult<QSet<QString>> open = openConflictDocumentIds(conflicts);
  if (!open) read.problems.append(StoreProblem::conflictsNotRead(open.error()));
  const QSet<QString> conflicted = open.value_or({});

  QHash<QString, QString> pathByDay;                   // day key -> the file read for it
  QHash<QString, std::optional<QByteArray>> readDigests;  // path -> its text's digest when read (none: no file)
  QHash<QString, ostrel::shell::ReadStamp> readStamps;    // path -> what the read saw of it, where that vouches
  QHash<QString, QList<JournalEntry>> readEntries;  // path -> its entries, for a read the window follows
  QSet<QString> held, heldForConflict, touched, refusedPaths;
  QHash<QString, NuvraArchive::KeptBlocks> keptByDay;  // day key -> the file's blocks of entries in conflict
  read.fullScan = !changedPaths;

  ostrel::shell::FolderMount::Listing listing = DiskFiles::scopedJournalPaths(mount, changedPaths, journal.archivePrefix);
  if (!listing) return folderNotListed(std::move(read), records, journal.id, mount, listing.error());
  QStringList paths = std::move(listing).value();
  paths.removeIf([&](const QString& path) {
    return !path.startsWith(journal.archivePrefix) || !path.endsWith(QLatin1StringView("_log.md"));
  });
  // A full read takes the newest days first: a window following it shows the top of the journal at
  // once, and each day read later goes below what it shows.
  if (!changedPaths) std::reverse(paths.begin(), paths.end());
  QList<JournalEntry> takenIn;  // since the last report
  const auto report = [&](qsizetype done) { onFilesRead.heard({done, paths.size(), std::exchange(takenIn, {})}); };
  PlanBatch batch(records, mount, journal, journalId, nowMs, lamport, {held, heldForConflict, ledger, takenIn, read.problems},
                  planPart);
  for (qsizetype at = 0; at < paths.size(); ++at) {
    const QString& path = paths[at];
    // A read the window follows shows the days taken in now and then: they are committed as often,
    // many days to one commit, not one a file.
    if (onFilesRead && (!onFilesRead.due || onFilesRead.due())) {
      batch.flush();
      report(at);
    }
    if (mount.stopping()) return {};  // quitting: what is taken in so far stays, the next start goes on
    // Half written: read once its writer closed it or renamed it into place, which reports it again.
    DiskFiles::DayFile file;
    file.beingWritten = mount.isBeingWritten(path);
    if (!file.beingWritten) file = DiskFiles::readDayFile(mount, path, DiskFiles::ProseAsEntry{journal.id, zone});
    if (file.beingWritten) {
      refusedPaths.insert(path);
      if (const auto key = DiskFiles::dayKey(path)) held.insert(*key);
      continue;
    }
    md::ParsedDayFile& parsed = file.parsed;
    // A date in the header that is not a real day skips the file rather than pick another day.
    const std::optional<QString> key =
        parsed.header.date ? std::optional(QString::fromStdString(*parsed.header.date)) : DiskFiles::dayKey(path);
    if (file.refusal) {
      // Left byte for byte: nothing of it is taken in, and its day is not written over it.
      read.refused.insert(path, *file.refusal);
      refusedPaths.insert(path);
      if (key) held.insert(*key);
      if (const auto named = DiskFiles::dayKey(path)) held.insert(*named);
      continue;
    }
    read.readable.append(path);
    const std::optional<qint64> start = key ? DiskFiles::dayStart(*key, zone) : std::nullopt;
    if (!start) continue;
    const std::optional<QString>& text = file.text;
    // Of two files of one day, the later by path is the day's, whichever is read first.
    if (changedPaths || !pathByDay.contains(*key)) pathByDay.insert(*key, path);
    readDigests.insert(path, text ? std::optional(DayFileLedger::digest(*text)) : std::nullopt);
    if (file.stamp) readStamps.insert(path, *file.stamp);
    if (changedPaths) touched.insert(*key);

    const QDate date = QDate::fromString(*key, Qt::ISODate);
    QDateTime endOfDay = date.addDays(1).startOfDay(zone);
    const qint64 end = endOfDay.isValid() ? endOfDay.toMSecsSinceEpoch() : *start + 86'400'000;
    const auto docs = callCore([&] { return records.listDayDocs(*start, end, journalId); });
    if (!docs) {
      if (isJournalDeleted(docs.error())) return deletedMeanwhile();  // the rest of the run is the delete's
      held.insert(*key);
      read.problems.append(StoreProblem::dayNotTakenIn(path, docs.error()));
      continue;
    }
    for (const md::DbDoc& doc : *docs) {
      if (conflicted.contains(QString::fromStdString(doc.id))) heldForConflict.insert(*key);
    }
    proseAsEdit(parsed, *docs, conflicts, journal.id, *key);
    auto plan = callCore([&] { return md::reconcileDay(*docs, parsed); });
    if (!plan) {
      held.insert(*key);
      read.problems.append(StoreProblem::dayNotTakenIn(path, plan.error()));
      continue;
    }
    const QSet<QString> inConflict = conflictIds(*docs, *plan, conflicted);
    if (!inConflict.isEmpty() && pathByDay.value(*key) == path) keptByDay.insert(*key, blocksOf(parsed, inConflict));
    QList<JournalEntry> entries;  // for the report, once applied
    if (onFilesRead) {
      for (const md::ParsedBlock& block : parsed.blocks) {
        if (auto entry = NuvraArchive::entryOf(block)) entries.append(std::move(*entry));
      }
      readEntries.insert(path, entries);
    }
    batch.add(*key, path, text, std::move(*plan), std::move(entries));
  }
  batch.flush();
  if (onFilesRead) report(paths.size());

  for (const QString& key : std::as_const(heldForConflict)) read.heldForConflict.append(pathByDay.value(key));
  CoreResult<QList<JournalEntry>> listed = ostrel::err(QString());
  if (changedPaths) {
    // Priced by the days read, not by the journal.
    QSet<QDate> dates;
    for (const QString& key : std::as_const(touched)) dates.insert(QDate::fromString(key, Qt::ISODate));
    listed = loadDays(records, journal.id, dates, zone);
    read.onlyDays = std::move(dates);
  } else {
    listed = loadAll(records, journal.id);
  }
  // Listed before a delete, or not at all: a journal emptied by its delete must not empty its files.
  if (!listed && isJournalDeleted(listed.error())) return deletedMeanwhile();
  if (!listed) {
    read.problems.append(StoreProblem::notListed(listed.error()));
    return read;
  }
  read.entries = std::move(listed).value();

  QHash<QString, QList<JournalEntry>> byDay;  // each newest first, as listed
  // Listed in order of time, so a day's entries come together: its key is made once, not per entry.
  LocalDates dates(zone);
  QDate lastDate;
  QString lastKey;
  for (const JournalEntry& entry : *read.entries) {
    const QDate date = dates.of(entry.createdAt);
    if (date != lastDate || lastKey.isNull()) {
      lastDate = date;
      lastKey = keyOf(date);
    }
    byDay[lastKey].append(entry);
  }
  QSet<QString> rewrite = touched;
  if (!changedPaths) {
    for (auto it = pathByDay.cbegin(); it != pathByDay.cend(); ++it) rewrite.insert(it.key());
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) rewrite.insert(it.key());
  }
  QList<DayRewrite> days;
  for (const QString& key : std::as_const(rewrite)) {
    if (held.contains(key)) continue;
    const auto group = byDay.constFind(key);
    // A day with an entry in conflict is brought to the database's other entries, so that their
    // next outside edit is an edit; the entry in conflict keeps the file's version.
    const bool inConflict = heldForConflict.contains(key);
    const NuvraArchive::KeptBlocks kept = inConflict ? keptByDay.value(key) : NuvraArchive::KeptBlocks();
    if (inConflict && (!keptByDay.contains(key) || group == byDay.constEnd() || !holdsAll(*group, kept))) continue;
    if (group != byDay.constEnd()) {
      const QString path = NuvraArchive::dayFilePath(group->first().createdAt, zone, journal.archivePrefix);
      if (refusedPaths.contains(path)) continue;
      DayRewrite day{path, *group, readDigests.value(path, std::nullopt), kept};
      if (const auto seen = readStamps.constFind(path); seen != readStamps.constEnd()) day.seen = *seen;
      // A file that holds its day's entries already differs only in form: it is rewritten once the
      // window shows the read. One that lacks some of them is written before.
      const auto found = readEntries.constFind(path);
      if (found != readEntries.constEnd() && sameEntries(*found, *group)) {
        read.rewriteBehind.append(std::move(day));
      } else {
        days.append(std::move(day));
      }
    } else if (const auto path = pathByDay.constFind(key); path != pathByDay.constEnd()) {
      days.append({*path, {}, readDigests.value(*path), {}});
    }
  }
  std::optional<Rewritten> rewritten = rewriteDays(mount, ledger, zone, std::move(days));
  if (!rewritten) return {};
  read.notWritten = std::move(rewritten->notWritten);
  read.blocks = std::move(rewritten->blocks);
  read.failed = std::move(rewritten->failed);
  return read;
}

std::optional<DiskIngest::Rewritten> DiskIngest::rewriteDays(ostrel::shell::FolderMount& mount, DayFileLedger& ledger,
                                                             const QTimeZone& zone, QList<DayRewrite> days,
                                                             const std::function<bool()>& enough) {
  using ostrel::shell::FolderSync;
  // By folder: each folder is synced once, after the last of its files is replaced.
  std::sort(days.begin(), days.end(), [](const DayRewrite& a, const DayRewrite& b) { return a.path < b.path; });
  QString unsynced;  // the folder of the files replaced since the last sync
  Rewritten done;
  const auto sync = [&] {
    if (unsynced.isEmpty()) return;
    const auto synced = mount.syncFolder(std::exchange(unsynced, {}));
    if (!synced) done.failed.append(synced.error());
  };
  for (qsizetype at = 0; at < days.size(); ++at) {
    const DayRewrite& day = days[at];
    if (at > 0 && enough && enough()) {
      done.left = days.mid(at);
      break;
    }
    const QString folder = day.path.left(day.path.lastIndexOf('/'));
    if (folder != unsynced) sync();
    if (mount.stopping()) {
      sync();
      return std::nullopt;
    }
    if (day.entries.isEmpty()) {
      const DayWritten removed = writeDayIfStill(mount, ledger, day.path, std::nullopt, day.expected);
      if (!removed) done.failed.append(removed.error());
      if (removed && *removed == DayWrite::unseen) done.changedMeanwhile.append(day.path);
      continue;
    }
    if (auto refused = NuvraArchive::unwritable(day.entries, zone)) {
      done.notWritten.insert(day.path, std::move(*refused));
      continue;
    }
    const QString text = NuvraArchive::serializeDay(day.entries, day.entries.first().createdAt, zone, &done.blocks,
                                                    day.kept.isEmpty() ? nullptr : &day.kept);
    // The file as the read found and noted it: nothing to write, nor to read again.
    if (day.expected && *day.expected == DayFileLedger::digest(text)) continue;
    const DayWritten wrote =
        writeDayIfStill(mount, ledger, day.path, text, day.expected, FolderSync::byCaller, day.seen);
    if (!wrote) done.failed.append(wrote.error());
    if (wrote && *wrote == DayWrite::written) unsynced = folder;
    if (wrote && *wrote == DayWrite::unseen) done.changedMeanwhile.append(day.path);
  }
  sync();
  return done;
}

}  // namespace nuvra
