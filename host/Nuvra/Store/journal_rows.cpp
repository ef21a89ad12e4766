/*
 * Turns the answers of the records facade into journal entries and spares single reads where the
 * caller already holds the entry. Creation times decide that: databaseTime turns the listed text
 * into UTC milliseconds, and loadAllKnowing and loadReadDays take over a known entry only where
 * that instant does not contradict it. What remains is read by id, through readDocs or loadIds.
 * Nothing is kept between calls, and the first failed read ends a method with its error, not with
 * a partial list.
 */
#include "Nuvra/Store/journal_rows.h"

#include <QHash>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>

#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/wire_json.h"
#include "Nuvra/Store/store_problem.h"
#include "OstrelBinding/ostrel_markdown.h"

namespace nuvra {
namespace md = ostrel::binding::markdown;

CoreResult<QList<JournalEntry>> JournalRows::loadAll(RecordsFacade& records, const QString& journalId) {
  const CoreResult<std::string> json =
      callCore([&] { return records.list(Journals::recordQueryJson(journalId).toStdString()); });
  if (!json) return ostrel::err(json.error());
  return decoded(EntryCodec::decodeList(*json));
}

CoreResult<std::optional<JournalEntry>> JournalRows::loadEntry(RecordsFacade& records, const QString& id) {
  const auto json = callCore([&] { return records.get(id.toStdString()); });
  if (!json) return ostrel::err(json.error());
  if (!*json) return std::optional<JournalEntry>();
  const WireResult<nlohmann::json> parsed = parseWireJson(**json);
  if (!parsed) return ostrel::err(unreadableAnswer(parsed.error()));
  if (!parsed->is_object()) return ostrel::err(unreadableAnswer(WireError{WireError::Kind::wrongShape, {}}));
  // Decoded before deletedAt is looked at, so a deleted row that does not decode counts as an
  // unreadable answer, not as no entry.
  WireResult<JournalEntry> entry = EntryCodec::decode(**json);
  if (!entry) return ostrel::err(unreadableAnswer(entry.error()));
  const auto deleted = parsed->find("deletedAt");
  if (deleted != parsed->end() && !deleted->is_null()) return std::optional<JournalEntry>();
  return std::optional<JournalEntry>(std::move(*entry));
}

namespace {

// The live entries of these documents, each read by its id.
CoreResult<QList<JournalEntry>> readDocs(JournalRows::RecordsFacade& records, const std::vector<md::DbDoc>& docs) {
  QList<JournalEntry> entries;
  entries.reserve(static_cast<qsizetype>(docs.size()));
  for (const md::DbDoc& doc : docs) {
    const auto json = callCore([&] { return records.get(doc.id); });
    if (!json) return ostrel::err(json.error());
    // The document was listed, so a missing row is an error here; loadEntry answers the same case
    // with none.
    if (!*json) return ostrel::err(StoreProblem::entryGone(QString::fromStdString(doc.id)));
    CoreResult<JournalEntry> entry = decoded(EntryCodec::decode(**json));
    if (!entry) return ostrel::err(entry.error());
    entries.append(std::move(*entry));
  }
  return entries;
}

// Entries read by id after a read of the folder, at most, before the whole journal is listed instead.
constexpr size_t kReadByIdAtMost = 64;

// The number the `count` digits at `at` spell, or -1.
int digitsAt(const std::string& text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    // The cast is needed because std::isdigit is undefined for a negative char, which a byte
    // outside ASCII can be.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// Read by position, as it is read for every entry of the journal.
std::optional<JournalRows::DbTime> JournalRows::databaseTime(const std::string& text) {
  // Nineteen characters of date and time and at least one for the zone make 20, so the fixed
  // positions read below lie inside the text.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
  qint64 ms = 0;
  size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    int scale = 100;
    // Up to three digits count: ".25" gives 2 * 100 + 5 * 10 = 250 ms. After the third, scale is 0
    // and the loop stops, so a fourth digit is taken for the zone, fits neither form and the text
    // is refused.
    for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && scale > 0; ++at, scale /= 10) {
      ms += (text[at] - '0') * scale;
    }
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  std::optional<qint32> offset;
  if (text.size() == at + 6 && (text[at] == '+' || text[at] == '-') && text[at + 3] == ':') {
    const int h = digitsAt(text, at + 1, 2), m = digitsAt(text, at + 4, 2);
    if (h < 0 || m < 0 || h > 23 || m > 59) return std::nullopt;
    offset = (h * 60 + m) * (text[at] == '-' ? -1 : 1);
  } else if (text.compare(at, std::string::npos, "Z") != 0) {
    return std::nullopt;
  }
  // The date is checked before it becomes a day count: 2023-02-29 passes the digit tests and stops
  // here. A second of 60 is refused too.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const qint64 days = std::chrono::sys_days(date).time_since_epoch().count();
  // The written clock time is counted as if it were UTC, then the offset is taken off: 09:00 at
  // +01:00 loses 60 * 60'000 ms and equals 08:00Z. With Z the offset stays empty, which differs
  // from a written +00:00.
  const qint64 local = ((days * 24 + hour) * 60 + minute) * 60'000 + second * 1000 + ms;
  return DbTime{local - qint64{offset.value_or(0)} * 60'000, offset};
}

QDate JournalRows::docDate(const ostrel::binding::markdown::DbDoc& doc, const QTimeZone& zone) {
  const std::optional<DbTime> time = databaseTime(doc.createdAt);
  if (!time) return {};
  return entryDate(JournalEntry{{}, time->ms, {}, time->offset}, zone);
}

namespace {

// Texts of one instant compare equal whatever their offsets; an unreadable one gives none, which
// equals no entry's time.
std::optional<qint64> databaseInstant(const std::string& text) {
  const auto time = JournalRows::databaseTime(text);
  return time ? std::optional(time->ms) : std::nullopt;
}

}  // namespace

CoreResult<QList<JournalEntry>> JournalRows::loadAllKnowing(RecordsFacade& records, const QString& journalId,
                                                           QList<JournalEntry> known,
                                                           std::optional<std::pair<qint64, qint64>> span) {
  const auto docs = callCore([&] {
    return records.listDayDocs(span ? span->first : std::numeric_limits<int64_t>::min(),
                               span ? span->second : std::numeric_limits<int64_t>::max(), journalId.toStdString());
  });
  if (!docs) return ostrel::err(docs.error());
  QHash<QString, qsizetype> at;  // id -> its entry in `known`; -1 for an id known twice over
  at.reserve(known.size());
  for (qsizetype i = 0; i < known.size(); ++i) {
    const auto it = at.constFind(known[i].id);
    if (it == at.cend()) {
      at.insert(known[i].id, i);
    } else if (*it >= 0 && known[*it] != known[i]) {
      // Two known versions of one id that differ vouch for neither, so the id is read from the
      // database. An equal repeat keeps the first position, and a later one never lifts the -1.
      at.insert(known[i].id, -1);
    }
  }
  QList<JournalEntry> entries;
  entries.reserve(static_cast<qsizetype>(docs->size()));
  std::vector<md::DbDoc> unknown;
  for (const md::DbDoc& doc : *docs) {
    const qsizetype i = at.value(QString::fromStdString(doc.id), -1);
    if (i >= 0 && databaseInstant(doc.createdAt) == known[i].createdAt) {
      entries.append(std::move(known[i]));
    } else {
      unknown.push_back(doc);
    }
  }
  // Read one by one, many would cost more than the listing of every entry.
  if (!span && unknown.size() > kReadByIdAtMost && unknown.size() > docs->size() / 4) {
    // Taken with more than 64 unknown that are also more than a quarter of the listing: of 400
    // documents, 100 unknown are still read by id, 101 are not. With a span it is ruled out, as
    // loadAll is not limited to one.
    return JournalRows::loadAll(records, journalId);
  }
  CoreResult<QList<JournalEntry>> rest = readDocs(records, unknown);
  if (!rest) return rest;
  entries.append(std::move(*rest));
  std::stable_sort(entries.begin(), entries.end(), newerFirst);
  return entries;
}

namespace {

// The spans joined where they meet or overlap, oldest first.
QList<JournalRows::Span> joined(QList<JournalRows::Span> spans) {
  // Sorted by start, a span can only touch the last one in `out`: [0, 10), [10, 20) and [30, 40)
  // become [0, 20) and [30, 40). The max keeps the longer end when a span lies inside the one
  // before.
  std::sort(spans.begin(), spans.end());
  QList<JournalRows::Span> out;
  for (const JournalRows::Span& span : spans) {
    if (!out.isEmpty() && span.first <= out.last().second) {
      out.last().second = std::max(out.last().second, span.second);
    } else {
      out.append(span);
    }
  }
  return out;
}

// What lies between the joined spans, the newest first, up to either end of time.
QList<JournalRows::Span> between(const QList<JournalRows::Span>& spans) {
  QList<JournalRows::Span> gaps;
  // For [0, 20) and [30, 40) the gaps are, newest first, from 40 on, [20, 30) and all before 0. No
  // spans at all leave one gap over all time.
  qint64 from = std::numeric_limits<qint64>::min();
  for (const JournalRows::Span& span : spans) {
    if (span.first > from) gaps.append({from, span.first});
    from = span.second;
  }
  if (from < std::numeric_limits<qint64>::max()) gaps.append({from, std::numeric_limits<qint64>::max()});
  std::reverse(gaps.begin(), gaps.end());
  return gaps;
}

// Only the last span that starts at or before `ms` can hold it, which needs spans that are sorted
// and joined. The end is outside: 20 is not within [0, 20).
bool within(const QList<JournalRows::Span>& spans, qint64 ms) {
  const auto it = std::upper_bound(spans.begin(), spans.end(), ms,
                                   [](qint64 at, const JournalRows::Span& span) { return at < span.first; });
  return it != spans.begin() && ms < std::prev(it)->second;
}

}  // namespace

// Splits the ids into those whose known entry is taken as it is and those to read again, collected
// in `doubtful`. It takes two passes over `known`, since a later entry can still make an earlier
// one doubtful.
CoreResult<JournalRows::AfterRead> JournalRows::loadReadDays(RecordsFacade& records, ReadDays read) {
  const QList<Span> days = joined(std::move(read.days));
  // An entry is taken as a file has it only where the database listed it at that time, or not at all.
  QHash<QString, qint64> listedAt;
  listedAt.reserve(static_cast<qsizetype>(read.listed.size()));
  for (const md::DbDoc& doc : read.listed) {
    const std::optional<qint64> at = databaseInstant(doc.createdAt);
    if (at) listedAt.insert(QString::fromStdString(doc.id), *at);
    if (!at) read.doubtful.insert(QString::fromStdString(doc.id));
  }
  QHash<QString, qsizetype> knownAt;  // id -> its entry in `known`
  knownAt.reserve(read.known.size());
  QList<bool> again(read.known.size(), false);  // known once more further on
  for (qsizetype i = 0; i < read.known.size(); ++i) {
    const JournalEntry& entry = read.known[i];
    const auto listed = listedAt.isEmpty() ? listedAt.cend() : listedAt.constFind(entry.id);
    if (listed != listedAt.cend() && *listed != entry.createdAt) read.doubtful.insert(entry.id);  // kept another time
    const auto seen = knownAt.find(entry.id);
    if (seen == knownAt.end()) {
      knownAt.insert(entry.id, i);
      continue;
    }
    if (read.known[*seen] != entry) read.doubtful.insert(entry.id);  // two files differ
    // Of equal repeats the last is taken over; marking the earlier position keeps the id from
    // appearing twice.
    again[*seen] = true;
    *seen = i;
  }
  AfterRead after{{}, {}, between(days)};
  after.entries.reserve(read.known.size());
  // In the order read, the newest days first: nearly in the order shown.
  for (qsizetype i = 0; i < read.known.size(); ++i) {
    JournalEntry& entry = read.known[i];
    if (again[i] || (!read.doubtful.isEmpty() && read.doubtful.contains(entry.id))) continue;
    (within(days, entry.createdAt) ? after.entries : after.elsewhere).append(std::move(entry));
  }
  // Doubtful ids first, then those listed that no known entry has. One already doubtful is not
  // added again, so each id is read once.
  QStringList toRead(read.doubtful.cbegin(), read.doubtful.cend());
  for (auto it = listedAt.cbegin(); it != listedAt.cend(); ++it) {
    if (!knownAt.contains(it.key()) && !read.doubtful.contains(it.key())) toRead.append(it.key());
  }
  CoreResult<QList<JournalEntry>> rest = loadIds(records, toRead);
  if (!rest) return ostrel::err(rest.error());
  // One outside the days is found by the listing of the span it lies in.
  for (JournalEntry& entry : *rest) {
    if (within(days, entry.createdAt)) after.entries.append(std::move(entry));
  }
  std::stable_sort(after.entries.begin(), after.entries.end(), newerFirst);
  return after;
}

CoreResult<QList<JournalEntry>> JournalRows::loadIds(RecordsFacade& records, const QStringList& ids) {
  QList<JournalEntry> entries;
  for (const QString& id : ids) {
    CoreResult<std::optional<JournalEntry>> entry = loadEntry(records, id);
    if (!entry) return ostrel::err(entry.error());
    if (*entry) entries.append(std::move(**entry));
  }
  return entries;
}

CoreResult<std::optional<JournalRows::Newest>> JournalRows::loadNewest(RecordsFacade& records, const QString& journalId,
                                                         const QTimeZone& zone, qint64 nowMs, qsizetype atLeast) {
  const std::string journal = journalId.toStdString();
  const QDate today = localDate(nowMs, zone);
  // The documents of the days from `days` days back on.
  const auto docsOf = [&](int days) -> CoreResult<std::vector<md::DbDoc>> {
    // `days` counts today: 1 starts today, 2 yesterday. The zone is asked for the start, as a day
    // need not begin at 00:00 where clocks change.
    const QDate from = today.addDays(1 - days);
    const QDateTime start = from.startOfDay(zone);
    if (!start.isValid()) return ostrel::err(StoreProblem::noSuchDay(from));
    return callCore([&] {
      return records.listDayDocs(start.toMSecsSinceEpoch(), std::numeric_limits<int64_t>::max(), journal);
    });
  };
  const auto enough = [&](const std::vector<md::DbDoc>& docs) { return static_cast<qsizetype>(docs.size()) >= atLeast; };
  // Growing spans find one that holds enough; halving the step from the span before it then finds
  // the shortest, so that a journal last written long ago is listed from its own newest days.
  int fewer = 0;
  // If 5 days are the shortest span with enough, 2 fails and 8 succeeds; then 5 holds enough, 3
  // and 4 do not, and the search ends with `shortest` 5 and `fewer` 4.
  for (const int span : {2, 8, 32, 128, 512, 2048, 8192}) {
    CoreResult<std::vector<md::DbDoc>> docs = docsOf(span);
    if (!docs) return ostrel::err(docs.error());
    if (!enough(*docs)) {
      fewer = span;
      continue;
    }
    int shortest = span;
    // `shortest` days hold enough and `fewer` days were found too few, or are 0, which is not
    // tried. `docs` has to change together with `shortest`, or the entries read below would not
    // match `since`.
    while (shortest - fewer > 1) {
      const int middle = fewer + (shortest - fewer) / 2;
      CoreResult<std::vector<md::DbDoc>> some = docsOf(middle);
      if (!some) return ostrel::err(some.error());
      if (enough(*some)) {
        shortest = middle;
        docs = std::move(some);
      } else {
        fewer = middle;
      }
    }
    CoreResult<QList<JournalEntry>> entries = readDocs(records, *docs);
    if (!entries) return ostrel::err(entries.error());
    Newest newest{std::move(*entries), today.addDays(1 - shortest)};
    std::stable_sort(newest.entries.begin(), newest.entries.end(), newerFirst);
    return std::optional(std::move(newest));
  }
  return std::optional<Newest>();
}

CoreResult<NuvraArchive::Bases> JournalRows::loadBases(RecordsFacade& records, const QString& journalId,
                                                       const Span& span) {
  const auto listed =
      callCore([&] { return records.listBases(span.first, span.second, journalId.toStdString()); });
  if (!listed) return ostrel::err(listed.error());
  NuvraArchive::Bases bases;
  bases.reserve(static_cast<qsizetype>(listed->size()));
  for (const auto& made : *listed) bases.insert(QString::fromStdString(made.id), {made.rev, made.base});
  return bases;
}

CoreResult<QSet<QString>> JournalRows::openConflictDocumentIds(ConflictFacade* conflicts) {
  QSet<QString> ids;
  if (!conflicts) return ids;
  const CoreResult<std::string> json = callCore([&] { return conflicts->listOpen(); });
  if (!json) return ostrel::err(json.error());
  const WireResult<nlohmann::json> parsed = parseWireJson(*json);
  if (!parsed) return ostrel::err(unreadableAnswer(parsed.error()));
  if (!parsed->is_array()) return ostrel::err(unreadableAnswer(WireError{WireError::Kind::wrongShape, {}}));
  // An element that is no object makes the whole answer unreadable, while one without a text
  // documentId is passed over. Several conflicts of one document give one id.
  for (const nlohmann::json& conflict : *parsed) {
    if (!conflict.is_object()) return ostrel::err(unreadableAnswer(WireError{WireError::Kind::wrongShape, {}}));
    const auto id = conflict.find("documentId");
    if (id != conflict.end() && id->is_string()) ids.insert(QString::fromStdString(id->get<std::string>()));
  }
  return ids;
}

}  // namespace nuvra
