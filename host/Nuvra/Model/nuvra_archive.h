// Where a journal's day files live inside the mounted folder, what text one day's entries make,
// and which entries a day file's text holds. No file is touched here.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <string>

#include "Nuvra/Model/journal_entry.h"
#include "OstrelBinding/ostrel_markdown.h"

namespace nuvra::NuvraArchive {

// prefix + "YYYY/MM/YYYYMMDD_log.md" for the local date of the instant `ms` in `zone`;
// the prefix ends in "/" ("Journal/", "Journals/<slug>/").
QString dayFilePath(qint64 ms, const QTimeZone& zone, const QString& prefix);
// The same for the entry's own day (entryDate): its file on every machine, in every zone.
QString dayFilePath(const JournalEntry& entry, const QTimeZone& zone, const QString& prefix);
QString dayFilePath(QDate date, const QString& prefix);

// The longest entry body, in UTF-16 code units, as the database counts it.
constexpr qsizetype kMaxBodyUnits = 200'000;

// Why a day file would not read back as the entries it was written from: the reader refuses such a
// file whole, so it is never written.
struct Unwritable {
  enum class Kind {
    notAnId,     // the id is not a UUID
    idTwice,     // another entry of the day has the same id
    noTime,      // the creation time falls outside the years 1 to 9999
    empty,       // the body is blank
    tooLarge,    // the body is longer than kMaxBodyUnits
    markerLine,  // a line of the body reads as an entry marker, which would cut the entry in two
    mergeMarks,  // the day's bodies, in file order, hold the marks of an unfinished merge
  };
  Kind kind;
  QString id;
  qsizetype units = 0;  // the body's length in UTF-16 code units
  friend bool operator==(const Unwritable&, const Unwritable&) = default;
};

// Whether the reader takes `line`, without its line feed, for an entry marker: "<!-- nuvra:entry ",
// then a first " -->" with only spaces and tabs after it.
bool isMarkerLine(QStringView line);

// Whether `text` holds the marks an unfinished merge leaves, each a whole line: "<<<<<<<" (alone,
// or a space and more after it), later "=======", later ">>>>>>>" (likewise); a CR before a line's
// LF plays no part. A day file holding them is a merge to finish, not entries.
bool holdsMergeMarks(QStringView text);

// Why the day file of `entry` would not read back as that entry, or none.
std::optional<Unwritable> unwritable(const JournalEntry& entry, const QTimeZone& zone);
// Why the day file of `entries`, all of one day, would not read back as them: the first entry
// refused, in list order, an id used twice, or the marks of a merge across bodies in file order
// (the entry whose body completes them).
std::optional<Unwritable> unwritable(const QList<JournalEntry>& entries, const QTimeZone& zone);

class BlockMemo;

// Blocks written as they are, by entry id, in place of the blocks of those entries.
using KeptBlocks = QHash<QString, ostrel::binding::markdown::ArchiveBlock>;
// The revision an entry's current text `rev` was made from, as the entry's history holds it:
// written as the block's base, so that another machine's app can tell an edit on top of its own
// version from a conflict.
struct RevisionBase {
  std::string rev;
  std::string base;
  friend bool operator==(const RevisionBase&, const RevisionBase&) = default;
};
using Bases = QHash<QString, RevisionBase>;  // by entry id

// The day file of `entries`, all of the local day holding `dayMs`, which also names the file's
// date. Each block carries the entry's id exactly as held. The text depends only on the entries,
// the day and the zone, never on their order, a clock or the memo, so that an unchanged day gives
// the same text. An entry among `kept` is written as its kept block. A block keeps the base it had
// in the memo; one that names none takes the base `bases` holds for its entry at its revision.
QString serializeDay(const QList<JournalEntry>& entries, qint64 dayMs, const QTimeZone& zone,
                     BlockMemo* memo = nullptr, const KeptBlocks* kept = nullptr, const Bases* bases = nullptr);
// The same text in UTF-8, as the core makes it: for a writer that needs no decoded copy of a day.
std::string serializeDayUtf8(const QList<JournalEntry>& entries, qint64 dayMs, const QTimeZone& zone,
                             BlockMemo* memo = nullptr, const KeptBlocks* kept = nullptr, const Bases* bases = nullptr);

// The blocks of entries serialised before, kept by whoever serialises the same entries again: a
// block (revision, tags, times) is derived through the core only for an entry it does not hold
// as it is now, so a save re-serialising its day derives only the new entry's block.
class BlockMemo {
 public:
  // How many blocks were derived rather than reused so far.
  qsizetype derived() const { return derived_; }
  // Takes over the blocks another memo derived (a read of the folder, on another thread), so that
  // they are not derived again here; where both hold an entry, the other's block is kept.
  void adopt(BlockMemo&& other);

 private:
  friend std::string serializeDayUtf8(const QList<JournalEntry>&, qint64, const QTimeZone&, BlockMemo*,
                                      const KeptBlocks*, const Bases*);
  struct Held {
    qint64 createdAt = 0;
    int offsetMinutes = 0;
    QString body;
    ostrel::binding::markdown::ArchiveBlock block;
    bool lent = false;  // handed to a serialisation under way
    bool holds(const JournalEntry& entry, int offset) const {
      return !block.id.empty() && createdAt == entry.createdAt && offsetMinutes == offset && body == entry.body;
    }
  };
  QHash<QString, Held> blocks_;  // by entry id
  qsizetype derived_ = 0;
};

// The entries of a day file's text, in file order: blocks whose id reads as a UUID (kept in lower
// case) and whose created-at text is an instant with a zone. Every other block is dropped.
QList<JournalEntry> parseDay(const QString& text);

// The entry one parsed block holds, by the rule of parseDay; none when the block is dropped.
std::optional<JournalEntry> entryOf(const ostrel::binding::markdown::ParsedBlock& block);
// The entries of a parsed day file, by the same rule.
QList<JournalEntry> entriesOf(const ostrel::binding::markdown::ParsedDayFile& parsed);

}  // namespace nuvra::NuvraArchive
