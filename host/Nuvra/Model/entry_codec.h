// Decoding of the records, open conflicts and revisions the core hands over as JSON text.
#pragma once

#include <QString>
#include <QUuid>
#include <optional>
#include <string_view>

#include "Nuvra/Model/conflict_values.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Model/wire_error.h"

namespace nuvra {

namespace EntryCodec {

// One journal-entry record. The id is kept exactly as the record spells it, so that every later
// call and every day-file block names the same row; "deletedAt" and the other fields the entry
// does not keep must still have their types.
WireResult<JournalEntry> decode(std::string_view json);

// A JSON array of records, in its order; a JSON value that is not an array gives no entries. One
// record that cannot be decoded fails them all.
WireResult<QList<JournalEntry>> decodeList(std::string_view json);

}  // namespace EntryCodec

// JSON arrays of the conflict facade.
WireResult<QList<OpenConflict>> decodeOpenConflicts(std::string_view json);
WireResult<QList<Revision>> decodeRevisions(std::string_view json);

// The UUID a record id spells in the 36-character hyphenated form, upper or lower case.
std::optional<QUuid> parseUuid(const QString& text);

}  // namespace nuvra
