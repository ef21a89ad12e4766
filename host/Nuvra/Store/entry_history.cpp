/*
 * Answers each question with a fresh read through one of two facades: records for bodies and
 * journals, conflicts for revisions. A failed read comes back as an error, apart from an empty
 * answer, except in journalHolding, which reports it to its callback and goes on. A null facade
 * looks the same to the caller as nothing stored. earlierOutside filters what revisions returns,
 * so it takes over its order and its error text.
 */
#include "Nuvra/Store/entry_history.h"

#include <algorithm>
#include <limits>

#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/store_problem.h"

namespace nuvra::EntryHistory {

namespace {
// The device the core records the outside version of a conflict under.
const QString kOutsideDevice = QStringLiteral("external");
}  // namespace

CoreResult<std::optional<QString>> storedBody(RecordsFacade* records, const QString& documentId) {
  if (!records) return std::optional<QString>();
  CoreResult<std::optional<JournalEntry>> entry = JournalRows::loadEntry(*records, documentId);
  if (!entry) return ostrel::err(entry.error());
  if (!*entry) return std::optional<QString>();
  return std::optional(std::move((*entry)->body));
}

std::optional<QString> journalHolding(RecordsFacade* records, const QString& documentId,
                                      const QStringList& journalIds, const std::function<void(QString)>& unread) {
  if (!records) return std::nullopt;
  for (const QString& journalId : journalIds) {
    const CoreResult<QList<JournalEntry>> entries = JournalRows::loadAll(*records, journalId);
    if (!entries) {
      // One unreadable journal does not end the search, as a later one may hold the entry. None
      // after a call to `unread` is thus no proof that no journal holds it.
      unread(StoreProblem::journalNotFound(entries.error()));
      continue;
    }
    const bool holds = std::any_of(entries->begin(), entries->end(), [&](const JournalEntry& e) {
      return e.id.compare(documentId, Qt::CaseInsensitive) == 0;
    });
    if (holds) return journalId;
  }
  return std::nullopt;
}

CoreResult<std::optional<QString>> revisionBody(ConflictFacade* conflicts, const QString& rev) {
  if (!conflicts) return std::optional<QString>();
  const auto body = callCore([&] { return conflicts->revisionBody(rev.toStdString()); });
  if (!body) return ostrel::err(body.error());
  // Two layers: the result says whether the call worked, the optional inside it whether the
  // revision exists.
  if (!*body) return std::optional<QString>();
  return std::optional(QString::fromStdString(**body));
}

CoreResult<QList<Revision>> revisions(ConflictFacade* conflicts, const QString& documentId) {
  if (!conflicts) return QList<Revision>();
  const auto json = callCore([&] { return conflicts->listRevisions(documentId.toStdString()); });
  CoreResult<QList<Revision>> listed = json ? decoded(decodeRevisions(*json)) : ostrel::err(json.error());
  if (!listed) return ostrel::err(StoreProblem::historyNotRead(listed.error()));
  return listed;
}

CoreResult<QList<Revision>> earlierOutside(ConflictFacade* conflicts, const OpenConflict& conflict) {
  CoreResult<QList<Revision>> listed = revisions(conflicts, conflict.documentId);
  if (!listed) return listed;
  const auto base = std::find_if(listed->cbegin(), listed->cend(),
                                 [&](const Revision& r) { return conflict.baseRev && r.rev == *conflict.baseRev; });
  // Taken by value, as the loop below moves revisions out of the same list. Without a stored base
  // it is the smallest time, so the time test drops nothing. With a base at 500, a revision at 499
  // is dropped and one at 500 stays.
  const qint64 since = base != listed->cend() ? base->recordedAt : std::numeric_limits<qint64>::min();
  QList<Revision> earlier;
  for (Revision& revision : *listed) {
    if (revision.deviceId != kOutsideDevice || revision.rev == conflict.theirsRev) continue;
    // The time test alone would keep the base, whose time equals `since`.
    if (revision.rev == conflict.baseRev) continue;  // the text the file was written from
    if (revision.recordedAt < since) continue;
    earlier.append(std::move(revision));
  }
  return earlier;
}

}  // namespace nuvra::EntryHistory
