// An entry id is one id whatever the case of its letters: other programs write UUIDs in upper case.
// Each id is kept in one form, in the database and in the day files: the form the database already
// holds it in, else lower case.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Nuvra/Model/journal_entry.h"
#include "OstrelBinding/ostrel_markdown.h"

namespace nuvra::EntryIds {

// The form each id of a day's listed documents is kept in, by its lower case, where that differs.
QHash<QString, QString> storedForms(const std::vector<ostrel::binding::markdown::DbDoc>& docs);

// The form `id` is kept in: its stored form, else lower case when it reads as a UUID, else as it is.
std::string formOf(const std::string& id, const QHash<QString, QString>& stored);

// The body the database holds for an id as listed, none when it cannot tell.
using StoredBody = std::function<std::optional<std::string>(const std::string& id)>;

// Puts the parsed file's block and tombstone ids in the forms they are kept in (`stored`, the
// storedForms of `docs`). A block whose id changes form keeps what its revision says: a revision
// computed over the id as written, of the block's own body or of the body the database holds
// (`storedBody`, asked only then), becomes the same revision over the id as kept. A day whose ids
// are all in lower case, with none stored otherwise, is left at once.
void keepForms(ostrel::binding::markdown::ParsedDayFile& parsed,
               const std::vector<ostrel::binding::markdown::DbDoc>& docs, const QHash<QString, QString>& stored,
               const StoredBody& storedBody);

// The entries with their ids in the forms they are kept in.
void keepForms(QList<JournalEntry>& entries, const QHash<QString, QString>& stored);

}  // namespace nuvra::EntryIds
