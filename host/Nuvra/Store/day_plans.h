// The ingest's plan step: one day file planned against the database's documents of its day, and
// the plans of many days applied together. Used on the ingest's thread, as the run that owns them.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/day_file_ledger.h"
#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/journal_rows.h"
#include "OstrelBinding/ostrel_markdown.h"
#include "OstrelBinding/ostrel_records.h"
#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra::DiskIngest {

using Plan = std::vector<ostrel::binding::records::ReconcileItem>;
using Applied = CoreResult<ostrel::binding::records::ReconcileApplied>;

// The ids of the day's entries in conflict: those the plan finds changed on both sides, and those
// whose conflict is still open.
QSet<QString> conflictIds(const std::vector<ostrel::binding::markdown::DbDoc>& docs, const Plan& plan,
                          const QSet<QString>& open);

// The file's blocks of those entries, to be written again as the file has them: the outside
// version stays on disk until the conflict is resolved.
NuvraArchive::KeptBlocks blocksOf(const ostrel::binding::markdown::ParsedDayFile& parsed, const QSet<QString>& ids);

// A file of prose alone, on a day whose one entry was taken in from prose of that same file (the
// same folder and path): an editor that loaded the prose before the app wrote the entry back in its
// block saved its buffer again. That is an edit of the entry, from the revision the database holds,
// not another entry of the same words. Prose of another file, another folder's above all, is an
// entry of its own. True when it made the block such an edit.
bool proseAsEdit(ostrel::binding::markdown::ParsedDayFile& parsed,
                 const std::vector<ostrel::binding::markdown::DbDoc>& docs,
                 ostrel::binding::records::ConflictFacade* conflicts, const DiskFiles::ProseAsEntry& as,
                 const QString& path, const QString& key);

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
  PlanBatch(ostrel::binding::records::RecordsFacade& records, const ostrel::shell::FolderMount& mount,
            const std::string& journalId, qint64 nowMs, qint64& lamport, Sets sets, size_t part, bool held = false);
  // What is held open is committed: a run that ends early keeps what it took in.
  ~PlanBatch();

  // What the database listed for a day, before its plan.
  struct Listed {
    JournalRows::Span span;
    std::vector<ostrel::binding::markdown::DbDoc> docs;
  };

  // `noted`: what the ledger keeps of the day file's text, none without a file.
  void add(const QString& key, const QString& path, const std::optional<DayFileLedger::Noted>& noted, Plan plan,
           QList<JournalEntry> entries, Listed listed);

  size_t planned() const { return items_.size(); }
  // The database refused a plan as the journal's, deleted meanwhile.
  bool journalDeleted() const { return journalDeleted_; }

  // Applies the days added since the last flush, their plans as one.
  void flush();

  // Commits what is held open: its days stand, or each is held with why.
  void commit();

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

  // Held back until commit() while a transaction is open, else stands at once.
  void settle(Settled day);
  // Noted in the ledger, and handed on as taken in.
  void stand(const Settled& day);

  // None for a journal deleted meanwhile: the database took nothing into it, and the day is held.
  std::optional<Applied> apply(const Plan& items);

  // A part that fails holds the day; what the parts before it took in stands, and the next run
  // finds those entries in sync. Quitting ends a large day between two parts the same way.
  void applyInParts(const QString& key, const QString& path, const std::optional<DayFileLedger::Noted>& noted,
                    const Plan& plan, const QList<JournalEntry>& entries, const Listed& listed);

  ostrel::binding::records::RecordsFacade& records_;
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

}  // namespace nuvra::DiskIngest
