#include "Nuvra/Store/pending_saves.h"

#include <algorithm>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/outside_edits.h"
#include "Nuvra/Store/store_problem.h"

namespace nuvra {

PendingSaves::PendingSaves(std::shared_ptr<RecordsFacade> records, const QString& journalId)
    : records_(std::move(records)), journalId_(journalId) {}

void PendingSaves::add(const JournalEntry& entry) { pending_.insert(entry.id, Pending{entry, false}); }

void PendingSaves::markStored(const QString& id) {
  if (const auto it = pending_.find(id); it != pending_.end()) it->stored = true;
}

void PendingSaves::remove(const QString& id) { pending_.remove(id); }

QList<JournalEntry> PendingSaves::mergedInto(QList<JournalEntry> read, const QTimeZone& zone,
                                             const std::optional<QSet<QDate>>& readDays) {
  if (pending_.isEmpty()) return read;
  QSet<QString> ids;
  ids.reserve(read.size());
  for (const JournalEntry& entry : read) ids.insert(entry.id);
  QList<JournalEntry> kept;
  // A save far from the days read is not on them: its local date is not worked out.
  const std::optional<DaysMatch> match = readDays ? std::optional<DaysMatch>(std::in_place, *readDays, zone) : std::nullopt;
  const auto onReadDays = [&](const JournalEntry& e) { return match->holds(e); };
  for (auto it = pending_.begin(); it != pending_.end();) {
    const Pending& p = *it;
    if (readDays && !onReadDays(p.entry)) {
      ++it;  // its day was not read: it stays as the store has it
    } else if (ids.contains(p.entry.id)) {
      it = pending_.erase(it);
    } else if (!p.stored) {
      kept.append(p.entry);
      ++it;
    } else {
      it = pending_.erase(it);  // stored, and gone since: removed outside
    }
  }
  if (kept.isEmpty()) return read;
  // Merged in one pass: many saves would each move a large journal.
  std::stable_sort(kept.begin(), kept.end(), newerFirst);
  QList<JournalEntry> merged;
  merged.reserve(read.size() + kept.size());
  std::merge(read.begin(), read.end(), kept.begin(), kept.end(), std::back_inserter(merged), newerFirst);
  return merged;
}

std::optional<CoreFailure> PendingSaves::recordIn(RecordsFacade* records, const QString& journalId,
                                                  const JournalEntry& entry, qint64 lamport, bool heldOnDisk) {
  if (!records) return CoreFailure(StoreProblem::noFolderAndNoDatabase());
  std::optional<std::string> journal;  // none for the root journal
  if (journalId != QLatin1StringView(kRootJournalId)) journal = journalId.toStdString();
  // A journal deleted meanwhile refuses it: the delete moved its entries out, and one recorded
  // after it would be left behind. Any refused entry stays here and in its day file, if written;
  // the next reconcile of that file takes it in.
  const CoreResult<void> recorded = callCore([&] {
    const std::string body = entry.body.toStdString(), id = entry.id.toStdString();
    const std::optional<int64_t> offset = entry.offset;
    heldOnDisk ? records->createInJournalHeld(body, id, entry.createdAt, lamport, journal, offset)
               : records->createInJournal(body, id, entry.createdAt, lamport, journal, offset);
  });
  if (!recorded) return recorded.error();
  return std::nullopt;
}

PendingSaves::Ticket::Ticket(JournalEntry entry, std::shared_ptr<RecordsFacade> records, QString journalId,
                             qint64 lamport, Refused refused)
    : entry(std::move(entry)),
      records(std::move(records)),
      journalId(std::move(journalId)),
      lamport(lamport),
      refused(std::move(refused)) {}

PendingSaves::Ticket::~Ticket() {
  if (taken || !records) return;
  const std::optional<CoreFailure> refusal = recordIn(records.get(), journalId, entry, lamport);
  if (refusal && refused) refused(entry, *refusal);
}

}  // namespace nuvra
