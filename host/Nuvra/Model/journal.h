// Journals as the host reads them from the core, and the pure facts about them: the record query of
// one journal's entries, the slug of a name, and the folder prefix of a journal's day files.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "Nuvra/Model/wire_error.h"

namespace nuvra {

inline constexpr const char* kRootJournalId = "root-journal";

struct Journal {
  QString id;  // "root-journal" for the default journal, else a lower-case UUID
  QString name;
  qint64 createdAt = 0;  // milliseconds since 1970 UTC
  qint64 updatedAt = 0;
  std::optional<qint64> deletedAt;
  QString deviceId;
  qint64 lamport = 0;

  friend bool operator==(const Journal&, const Journal&) = default;
};

WireResult<Journal> decodeJournal(std::string_view json);
WireResult<QList<Journal>> decodeJournals(std::string_view json);

namespace Journals {

// {"journalId":"<id>"}: selects one journal's live entries ("root-journal": those of no journal).
QString recordQueryJson(const QString& journalId);

// The name lower-cased, with every run of characters other than ASCII letters and digits made one
// "-", hyphens trimmed from both ends, at most 48 characters; possibly empty.
QString journalSlug(const QString& name);

// "Journal/" for the root journal; else "Journals/" + the slug of the name, or of the id when that
// is empty, or "journal" when both are, + "/".
QString archivePrefix(const QString& journalId, const QString& name);

}  // namespace Journals

}  // namespace nuvra
