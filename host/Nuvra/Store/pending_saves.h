// PendingSaves: the entries saved in a journal that no read of its folder has shown yet.
//
// A read of the folder shows what the database and the day files hold; a save it does not show
// yet stays shown beside it until the database confirms it, or a read shows it. Used on the
// journal engine's thread only.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal_entry.h"
#include "OstrelBinding/ostrel_records.h"

namespace nuvra {

class PendingSaves {
 public:
  using RecordsFacade = ostrel::binding::records::RecordsFacade;

  // Records into `records` (none: a journal without a database) for the journal `journalId`.
  PendingSaves(std::shared_ptr<RecordsFacade> records, const QString& journalId);

  void add(const JournalEntry& entry);
  // The database holds it.
  void markStored(const QString& id);
  // Nothing holds it: it is forgotten.
  void remove(const QString& id);

  // `read`, newest first, with the saves it does not show yet, merged newest first. A save the read
  // shows is no longer pending; so is one the database confirmed that the read lacks: it was
  // removed outside. With `readDays`, only the saves of these local days in `zone` are looked at.
  QList<JournalEntry> mergedInto(QList<JournalEntry> read, const QTimeZone& zone,
                                 const std::optional<QSet<QDate>>& readDays = std::nullopt);

  // Records the entry now at `lamport`: the database's refusal (the journal deleted meanwhile
  // among them), or none when it is stored. An entry its day file holds on disk already is
  // committed without waiting for the disk: the next read of that file would take it in again.
  std::optional<CoreFailure> record(const JournalEntry& entry, qint64 lamport, bool heldOnDisk) const {
    return recordIn(records_.get(), journalId_, entry, lamport, heldOnDisk);
  }
  // A save on its way to a journal's queue. Should the queue end before taking it (the app quits), it
  // is recorded as it goes: before a read has written its day file, the database is the only place
  // that can hold it. The database's refusal goes to `refused`, on the thread that drops it.
  struct Ticket {
    using Refused = std::function<void(const JournalEntry& entry, const CoreFailure& reason)>;
    Ticket(JournalEntry entry, std::shared_ptr<RecordsFacade> records, QString journalId, qint64 lamport,
           Refused refused = nullptr);
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket();
    JournalEntry entry;
    std::shared_ptr<RecordsFacade> records;
    QString journalId;
    qint64 lamport = 0;
    Refused refused;
    bool taken = false;  // the queue took it
  };

  // As record(), into `records` for the journal `journalId`.
  static std::optional<CoreFailure> recordIn(RecordsFacade* records, const QString& journalId, const JournalEntry& entry,
                                         qint64 lamport, bool heldOnDisk = false);

 private:
  struct Pending {
    JournalEntry entry;
    bool stored = false;  // the database holds it
  };

  std::shared_ptr<RecordsFacade> records_;
  QString journalId_;
  QHash<QString, Pending> pending_;  // entry id -> entry saved that no read has shown yet
};

}  // namespace nuvra
