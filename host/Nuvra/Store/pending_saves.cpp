#include "Nuvra/Store/pending_saves.h"

#include <QCoreApplication>
#include <algorithm>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/outside_edits.h"
#include "Nuvra/Store/store_problem.h"
#include "platform/thread_queue.h"

namespace nuvra {
namespace {

bool savedLater(const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; }

}  // namespace

PendingSaves::PendingSaves(std::shared_ptr<RecordsFacade> records, const QString& journalId,
                           std::shared_ptr<JournalGate> gate, ostrel::platform::SerialQueue* recordQueue)
    : recordQueue_(recordQueue) {
  shared_->records = std::move(records);
  if (journalId != QLatin1StringView(kRootJournalId)) shared_->journal = journalId.toStdString();
  shared_->journalId = journalId;
  shared_->gate = std::move(gate);
}

void PendingSaves::add(const JournalEntry& entry, quint64 savedAt) {
  pending_.insert(entry.id, Pending{entry, savedAt, false});
}

void PendingSaves::markStored(const QString& id) {
  if (const auto it = pending_.find(id); it != pending_.end()) it->stored = true;
}

void PendingSaves::remove(const QString& id) { pending_.remove(id); }

QList<JournalEntry> PendingSaves::mergedInto(QList<JournalEntry> read, quint64 startedAt, const QTimeZone& zone,
                                             const std::optional<QSet<QDate>>& readDays) {
  if (pending_.isEmpty()) return read;
  QSet<QString> ids;
  ids.reserve(read.size());
  for (const JournalEntry& entry : read) ids.insert(entry.id);
  QList<JournalEntry> kept;
  // A save far from the days read is not on them: its local date is not worked out.
  const std::pair<qint64, qint64> span = readDays ? OutsideEdits::spanAround(*readDays) : std::pair<qint64, qint64>();
  const qint64 lowest = span.first, highest = span.second;
  const auto onReadDays = [&](const JournalEntry& e) {
    return e.createdAt >= lowest && e.createdAt <= highest && readDays->contains(localDate(e.createdAt, zone));
  };
  for (auto it = pending_.begin(); it != pending_.end();) {
    const Pending& p = *it;
    if (readDays && !onReadDays(p.entry)) {
      ++it;  // its day was not read: it stays as the store has it
    } else if (ids.contains(p.entry.id)) {
      it = pending_.erase(it);
    } else if (!p.stored || p.savedAt > startedAt) {
      kept.append(p.entry);
      ++it;
    } else {
      it = pending_.erase(it);  // stored before the read began and gone since: removed outside
    }
  }
  if (kept.isEmpty()) return read;
  // Merged in one pass: many saves made during a long read would each move a large journal.
  std::stable_sort(kept.begin(), kept.end(), savedLater);
  QList<JournalEntry> merged;
  merged.reserve(read.size() + kept.size());
  std::merge(read.begin(), read.end(), kept.begin(), kept.end(), std::back_inserter(merged), savedLater);
  return merged;
}

std::optional<QString> PendingSaves::record(const JournalEntry& entry, qint64 lamport) const {
  return recordIn(*shared_, entry, lamport);
}

std::optional<QString> PendingSaves::recordIn(const Shared& shared, const JournalEntry& entry, qint64 lamport) {
  std::optional<QString> refused;
  const auto write = [&] {
    try {
      shared.records->createInJournal(entry.body.toStdString(), entry.id.toStdString(), entry.createdAt, lamport,
                                      shared.journal);
    } catch (const std::exception& error) {
      // It stays here and in its day file, if written; the next reconcile of that file takes it in.
      refused = coreFailure(error);
    }
  };
  // A delete moves the journal's entries out at once: one recorded after it would be left behind.
  if (shared.gate && !shared.gate->pass(shared.journalId, write)) return StoreProblem::journalDeleted();
  if (!shared.gate) write();
  return refused;
}

void PendingSaves::recordBehind(const JournalEntry& entry, qint64 lamport, Answered answered) {
  if (!recordQueue_) {
    ownRecordQueue_ = std::make_unique<ostrel::platform::ThreadQueue>(QStringLiteral("nuvra.store.record"));
    recordQueue_ = ownRecordQueue_.get();
  }
  {
    std::lock_guard guard(shared_->mutex);
    shared_->unrecorded.insert(entry.id, entry);
  }
  recording_.insert(entry.id);
  recordQueue_->post([shared = shared_, id = entry.id, lamport, alive = std::weak_ptr(alive_), this,
                      answered = std::move(answered)] {
    JournalEntry entry;
    {
      std::lock_guard guard(shared->mutex);
      const auto it = shared->unrecorded.find(id);
      if (it == shared->unrecorded.end()) return;  // recorded as the saves were let go
      entry = std::move(*it);
      shared->unrecorded.erase(it);
    }
    std::optional<QString> refused = recordIn(*shared, entry, lamport);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, this, answered, entry = std::move(entry), refused = std::move(refused)] {
          if (alive.expired()) return;
          recording_.remove(entry.id);
          answered(entry, refused);
        },
        Qt::QueuedConnection);
  });
}

void PendingSaves::recordTheRest(qint64 lamport) {
  ownRecordQueue_.reset();
  std::lock_guard guard(shared_->mutex);
  for (const JournalEntry& entry : std::as_const(shared_->unrecorded)) recordIn(*shared_, entry, lamport);
  shared_->unrecorded.clear();
}

}  // namespace nuvra
