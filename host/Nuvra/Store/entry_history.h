// What the history and recovery views read of an entry straight from the database, beside the
// journal's engine: its stored text, the journal that holds it, its revisions. Without a database
// (a null facade) there is nothing to read: none, no journal, no revisions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Model/core_call.h"
#include "OstrelBinding/ostrel_records.h"

namespace nuvra::EntryHistory {

using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;

// The entry's body as the database holds it, or why it could not be read; none for an entry that
// is deleted or not there.
CoreResult<std::optional<QString>> storedBody(RecordsFacade* records, const QString& documentId);

// The first of `journalIds` whose live entries hold `documentId`; none when no list holds it. Each
// list that cannot be read is told to `unread` with why.
std::optional<QString> journalHolding(RecordsFacade* records, const QString& documentId,
                                      const QStringList& journalIds, const std::function<void(QString)>& unread);

// The text of revision `rev`, or why it could not be read; none when no revision of that id is stored.
CoreResult<std::optional<QString>> revisionBody(ConflictFacade* conflicts, const QString& rev);

// The entry's revisions, latest first, or why they could not be read.
CoreResult<QList<Revision>> revisions(ConflictFacade* conflicts, const QString& documentId);

// The outside versions of `conflict`'s entry other than its own, latest first, or why they could not
// be read. An entry keeps one conflict, naming the latest outside version: an earlier one that a
// later outside edit replaced before it was settled is found only here. The revision the
// conflict's file was based on, and those recorded before it, are left out (all count when it is not
// stored): the file was written from that text after them.
CoreResult<QList<Revision>> earlierOutside(ConflictFacade* conflicts, const OpenConflict& conflict);

}  // namespace nuvra::EntryHistory
