// PendingSaves: the entries saved in a store that no read of the folder has shown yet, and the
// saves recorded behind the window while a first read of the folder holds the database.
//
// A save recorded behind goes to the record queue and is answered on the main thread. One the
// queue has not taken when the saves are let go is recorded then: before the first read has
// written its day file, the database is the only place that can hold it. Every record passes the
// session's gate of deleted journals. Main thread only, but for the record queue.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Model/journal_gate.h"
#include "OstrelBinding/ostrel_records.h"
#include "platform/serial_queue.h"

namespace nuvra {

class PendingSaves {
 public:
  using RecordsFacade = ostrel::binding::records::RecordsFacade;
  // The entry and, when the database refused it, why; none when it is stored.
  using Answered = std::function<void(const JournalEntry& entry, const std::optional<QString>& refused)>;

  // Records into `records` (none: a store without a database) for the journal `journalId`;
  // `recordQueue` none: a thread of its own, started at the first save recorded behind.
  PendingSaves(std::shared_ptr<RecordsFacade> records, const QString& journalId, std::shared_ptr<JournalGate> gate,
               ostrel::platform::SerialQueue* recordQueue);
  PendingSaves(const PendingSaves&) = delete;
  PendingSaves& operator=(const PendingSaves&) = delete;
  ~PendingSaves() = default;

  // A save made when the store's change count became `savedAt`.
  void add(const JournalEntry& entry, quint64 savedAt);
  // The database holds it.
  void markStored(const QString& id);
  // Nothing holds it: it is forgotten.
  void remove(const QString& id);

  // `read`, newest first, with the saves it does not show yet, merged newest first, for a read that
  // began at the change count `startedAt`. A save the read shows is no longer pending; so is one
  // stored before the read began and missing from it: it was removed outside. With `readDays`,
  // only the saves of these local days in `zone` are looked at.
  QList<JournalEntry> mergedInto(QList<JournalEntry> read, quint64 startedAt, const QTimeZone& zone,
                                 const std::optional<QSet<QDate>>& readDays = std::nullopt);

  // Records the entry now at `lamport`: the database's refusal, or why the gate refused it (the
  // journal was deleted), or none when it is stored.
  std::optional<QString> record(const JournalEntry& entry, qint64 lamport) const;
  // The ids of the saves recorded behind, until their answer is back; `id` counts from now on.
  const QSet<QString>& recording() const { return recording_; }
  void markRecording(const QString& id) { recording_.insert(id); }
  // Records the entry on the record queue; `answered` hears on the main thread, once it is no
  // longer recording(), unless the saves are let go first.
  void recordBehind(const JournalEntry& entry, qint64 lamport, Answered answered);
  // Ends the record queue and records, at `lamport`, what it had not taken.
  void recordTheRest(qint64 lamport);

 private:
  struct Pending {
    JournalEntry entry;
    quint64 savedAt = 0;  // the change count right after the save
    bool stored = false;  // the database holds it
  };
  // What the record queue reads; saves not taken yet, by id.
  struct Shared {
    std::shared_ptr<RecordsFacade> records;
    std::optional<std::string> journal;  // none for the root journal
    QString journalId;
    std::shared_ptr<JournalGate> gate;
    std::mutex mutex;
    QHash<QString, JournalEntry> unrecorded;
  };
  static std::optional<QString> recordIn(const Shared& shared, const JournalEntry& entry, qint64 lamport);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  QHash<QString, Pending> pending_;  // entry id -> entry saved that no read has shown yet
  QSet<QString> recording_;
  ostrel::platform::SerialQueue* recordQueue_;
  std::unique_ptr<ostrel::platform::SerialQueue> ownRecordQueue_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>();  // an answer after the saves are let go is dropped
};

}  // namespace nuvra
