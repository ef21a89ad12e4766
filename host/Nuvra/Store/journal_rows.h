// The journal's rows as the workspace database holds them: its live entries, whole or by day, one
// entry, and the documents in open conflict. Free functions over the facades they are given.
#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "OstrelBinding/ostrel_records.h"

namespace nuvra::JournalRows {

using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;

// The journal's live entries as the database holds them, newest first; why not, on any failure.
CoreResult<QList<JournalEntry>> loadAll(RecordsFacade& records, const QString& journalId);

// The same as loadAll, priced by what the caller does not know: `known` are entries the caller
// knows the database to hold as they are. Each the database lists with the same id and creation
// time is taken as it is, every other entry is read by its id (or all listed, when many are).
// With `span`, only the entries created in [first, second), each other one read by its id.
CoreResult<QList<JournalEntry>> loadAllKnowing(RecordsFacade& records, const QString& journalId,
                                               QList<JournalEntry> known,
                                               std::optional<std::pair<qint64, qint64>> span = std::nullopt);

// What a read of day files knows of the database once it applied their plans.
using Span = std::pair<qint64, qint64>;  // [first, second) in milliseconds
struct ReadDays {
  QList<Span> days;                                    // the days taken in whole, in any order
  std::vector<ostrel::binding::records::DbDoc> listed;  // what those days held before, listed for their plans
  QSet<QString> doubtful;    // ids whose row may not be as a file has it: deleted, or kept elsewhere
  QList<JournalEntry> known;  // the entries the database holds as the files have them
};
// What the database holds in the days taken in whole, newest first, with those entries of `read`
// that lie outside them (`elsewhere`) and the spans between them (`gaps`, newest first): only
// what a file does not vouch for is read, by its id.
struct AfterRead {
  QList<JournalEntry> entries;
  QList<JournalEntry> elsewhere;
  QList<Span> gaps;
};
CoreResult<AfterRead> loadReadDays(RecordsFacade& records, ReadDays read);

// The entry as the database holds it, or why it could not be read; none when no live entry has the
// id (none there, or deleted).
CoreResult<std::optional<JournalEntry>> loadEntry(RecordsFacade& records, const QString& id);

// The live entries of `ids`, in that order, each read by its id; an id with no live entry is left
// out. Why not, on any failure. A record does not carry its journal: the caller knows the ids are
// the journal's.
CoreResult<QList<JournalEntry>> loadIds(RecordsFacade& records, const QStringList& ids);

// The journal's newest live entries as the database holds them, newest first: those of the local
// days from `since` on (later days included), for the shortest span of days back from the day of
// `nowMs` that holds at least `atLeast` entries. None when even 8,192 days hold fewer: the whole
// journal is listed then. Why not, on any failure.
struct Newest {
  QList<JournalEntry> entries;
  QDate since;
};
CoreResult<std::optional<Newest>> loadNewest(RecordsFacade& records, const QString& journalId, const QTimeZone& zone,
                                             qint64 nowMs, qsizetype atLeast);

// A creation time as the database lists it: in UTC ("2024-03-01T08:00:00.25Z"), where the entry's
// own offset is not known, else at that offset ("2024-03-01T09:00:00.250+01:00").
struct DbTime {
  qint64 ms = 0;
  std::optional<qint32> offset;
};
std::optional<DbTime> databaseTime(const std::string& text);
// The document's own day (entryDate); an invalid date when its time cannot be read.
QDate docDate(const ostrel::binding::markdown::DbDoc& doc, const QTimeZone& zone);
// The base the block of each of the journal's live entries created in `span` names, where its
// history holds what its text was made from (RecordsFacade::listBases); why not, on any failure.
CoreResult<NuvraArchive::Bases> loadBases(RecordsFacade& records, const QString& journalId, const Span& span);

// The document ids of the workspace's open conflicts; empty without a facade; why not, on any failure.
CoreResult<QSet<QString>> openConflictDocumentIds(ConflictFacade* conflicts);

}  // namespace nuvra::JournalRows
