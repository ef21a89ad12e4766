// Where a journal's day files live inside the mounted folder, what text one day's entries make,
// and which entries a day file's text holds. No file is touched here.
#pragma once

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

#include "Nuvra/Model/journal_entry.h"
#include "OstrelCore/ostrel_markdown.h"

namespace nuvra::NuvraArchive {

// prefix + "YYYY/MM/YYYYMMDD_log.md" for the local date of the instant `ms` in `zone`;
// the prefix ends in "/" ("Journal/", "Journals/<slug>/").
QString dayFilePath(qint64 ms, const QTimeZone& zone, const QString& prefix);

// The day file of `entries`, all of the local day holding `dayMs`, which also names the file's
// date. Each block carries the entry's id exactly as held. The text depends only on the arguments,
// never on the order of the entries or on a clock, so that an unchanged day gives the same text.
QString serializeDay(const QList<JournalEntry>& entries, qint64 dayMs, const QTimeZone& zone);

// The entries of a day file's text, in file order: blocks whose id reads as a UUID (kept in lower
// case) and whose created-at text is an instant with a zone. Every other block is dropped.
QList<JournalEntry> parseDay(const QString& text);

// The entry one parsed block holds, by the rule of parseDay; none when the block is dropped.
std::optional<JournalEntry> entryOf(const ostrel::binding::markdown::ParsedBlock& block);

}  // namespace nuvra::NuvraArchive
