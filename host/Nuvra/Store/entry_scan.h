// Entries without a database: the search that scans them, and the sample entries of a store that
// has none of its own.
#pragma once

#include <QList>
#include <QStringView>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Store/entry_search.h"

namespace nuvra {

// `text` without the spaces and tabs at its ends; line breaks stay.
QStringView trimSpacesAndTabs(QStringView text);

// The entries whose body holds `trimmed`, caselessly. Safe on any thread over a copy of the entries.
QList<SearchHit> scanHits(const QList<JournalEntry>& entries, QStringView trimmed);
// Hits for a query: the search facade's when `search` is backed, else a scan of `shown`.
EntryHits findHits(const QList<JournalEntry>& shown, const QString& query, const EntrySearch* search);

// Three sample entries before `nowMs`, newest first, with fresh ids.
QList<JournalEntry> starterEntries(qint64 nowMs);

}  // namespace nuvra
