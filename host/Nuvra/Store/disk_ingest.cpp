#include "Nuvra/Store/disk_ingest.h"

#include <QHash>
#include <algorithm>
#include <utility>

#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Model/wire_json.h"
#include "Nuvra/Store/core_call.h"
#include "Nuvra/Store/day_write_back.h"
#include "OstrelCore/ostrel_markdown.h"

namespace nuvra {
namespace md = ostrel::binding::markdown;

namespace {

QString keyOf(const QDate& date) { return date.toString(Qt::ISODate); }

// Items of a reconcile plan applied in one transaction.
constexpr size_t kPlanPart = 200;

}  // namespace

std::optional<QList<JournalEntry>> DiskIngest::loadAll(RecordsFacade& records, const QString& journalId) {
  const std::optional<std::string> json =
      attempt([&] { return records.list(Journals::recordQueryJson(journalId).toStdString()); });
  if (!json) return std::nullopt;
  WireResult<QList<JournalEntry>> entries = EntryCodec::decodeList(*json);
  if (!entries) return std::nullopt;
  return std::move(*entries);
}

QSet<QString> DiskIngest::openConflictDocumentIds(ConflictFacade* conflicts) {
  QSet<QString> ids;
  if (!conflicts) return ids;
  const std::optional<std::string> json = attempt([&] { return conflicts->listOpen(); });
  if (!json) return ids;
  const WireResult<nlohmann::json> parsed = parseWireJson(*json);
  if (!parsed || !parsed->is_array()) return ids;
  for (const nlohmann::json& conflict : *parsed) {
    if (!conflict.is_object()) return {};
    const auto id = conflict.find("documentId");
    if (id != conflict.end() && id->is_string()) ids.insert(QString::fromStdString(id->get<std::string>()));
  }
  return ids;
}

DiskRead DiskIngest::reconcileFromDisk(ostrel::shell::FolderMount& mount, RecordsFacade& records,
                                       ConflictFacade* conflicts, const QTimeZone& zone, const Journal& journal,
                                       const std::optional<QStringList>& changedPaths, DayFileLedger& ledger,
                                       qint64 nowMs, const OnFilesRead& onFilesRead) {
  const std::string journalId = journal.id.toStdString();
  qint64 lamport = nowMs;
  const QSet<QString> conflicted = openConflictDocumentIds(conflicts);

  QHash<QString, QString> pathByDay;                   // day key -> the file read for it
  QHash<QString, std::optional<QString>> textRead;     // path -> its text when read (none: no file)
  QSet<QString> held, heldForConflict, touched, refusedPaths;
  DiskRead read;
  read.fullScan = !changedPaths;

  QStringList paths = DiskFiles::scopedJournalPaths(mount, changedPaths, journal.archivePrefix);
  paths.removeIf([&](const QString& path) {
    return !path.startsWith(journal.archivePrefix) || !path.endsWith(QLatin1StringView("_log.md"));
  });
  QList<JournalEntry> takenIn;  // since the last report
  const auto report = [&](qsizetype done) {
    if (onFilesRead) onFilesRead({done, paths.size(), std::exchange(takenIn, {})});
  };
  for (qsizetype at = 0; at < paths.size(); ++at) {
    const QString& path = paths[at];
    report(at);
    if (mount.stopping()) return {};  // quitting: what is taken in so far stays, the next start goes on
    // Half written: read once its writer closed it or renamed it into place, which reports it again.
    if (mount.isBeingWritten(path)) {
      refusedPaths.insert(path);
      if (const auto key = DiskFiles::dayKey(path)) held.insert(*key);
      continue;
    }
    DiskFiles::DayFile file = DiskFiles::readDayFile(mount, path);
    const md::ParsedDayFile& parsed = file.parsed;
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
    pathByDay.insert(*key, path);
    textRead.insert(path, text);
    if (changedPaths) touched.insert(*key);

    const QDate date = QDate::fromString(*key, Qt::ISODate);
    QDateTime endOfDay = date.addDays(1).startOfDay(zone);
    const qint64 end = endOfDay.isValid() ? endOfDay.toMSecsSinceEpoch() : *start + 86'400'000;
    const auto docs = attempt([&] { return records.listDayDocs(*start, end, journalId); });
    if (!docs) {
      held.insert(*key);
      continue;
    }
    for (const md::DbDoc& doc : *docs) {
      if (conflicted.contains(QString::fromStdString(doc.id))) heldForConflict.insert(*key);
    }
    const auto plan = attempt([&] { return md::reconcileDay(*docs, parsed); });
    if (!plan) {
      held.insert(*key);
      continue;
    }
    // In parts, each its own transaction, so that the facade's lock is let go between them and a
    // save on the main thread waits for one part at most. A part that fails holds the day; what
    // the parts before it took in stands, and the next run finds those entries in sync.
    bool appliedWhole = true;
    for (size_t at = 0; at < plan->size() && appliedWhole; at += kPlanPart) {
      const std::vector<ostrel::binding::records::ReconcileItem> part(
          plan->begin() + static_cast<std::ptrdiff_t>(at),
          plan->begin() + static_cast<std::ptrdiff_t>(std::min(plan->size(), at + kPlanPart)));
      const auto applied = attempt([&] { return records.applyReconcile(part, nowMs, lamport, journalId); });
      if (!applied) {
        appliedWhole = false;
        break;
      }
      lamport += qint64{applied->ingested} + applied->created + applied->deleted;
      if (applied->conflicts > 0) heldForConflict.insert(*key);
    }
    if (!appliedWhole) {
      held.insert(*key);
      continue;
    }
    // Taken in: a conflicting outside version is kept as the conflict's revision.
    ledger.note(path, text);
    if (onFilesRead) {
      for (const md::ParsedBlock& block : parsed.blocks) {
        if (auto entry = NuvraArchive::entryOf(block)) takenIn.append(std::move(*entry));
      }
    }
  }
  report(paths.size());

  for (const QString& key : std::as_const(heldForConflict)) read.heldForConflict.append(pathByDay.value(key));
  read.entries = loadAll(records, journal.id);
  if (!read.entries) return read;

  QHash<QString, QList<JournalEntry>> byDay;  // each newest first, as listed
  for (const JournalEntry& entry : *read.entries) byDay[keyOf(localDate(entry.createdAt, zone))].append(entry);
  QSet<QString> rewrite = touched;
  if (!changedPaths) {
    for (auto it = pathByDay.cbegin(); it != pathByDay.cend(); ++it) rewrite.insert(it.key());
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) rewrite.insert(it.key());
  }
  for (const QString& key : std::as_const(rewrite)) {
    if (held.contains(key) || heldForConflict.contains(key)) continue;
    const auto group = byDay.constFind(key);
    if (group != byDay.constEnd()) {
      const qint64 at = group->first().createdAt;
      const QString path = NuvraArchive::dayFilePath(at, zone, journal.archivePrefix);
      if (refusedPaths.contains(path)) continue;
      writeDayIfStill(mount, ledger, path, NuvraArchive::serializeDay(*group, at, zone),
                      textRead.value(path, std::nullopt));
    } else if (const auto path = pathByDay.constFind(key); path != pathByDay.constEnd()) {
      writeDayIfStill(mount, ledger, *path, std::nullopt, textRead.value(*path));
    }
  }
  return read;
}

}  // namespace nuvra
