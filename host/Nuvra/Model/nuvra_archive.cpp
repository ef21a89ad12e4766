#include "Nuvra/Model/nuvra_archive.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <tuple>

#include "Nuvra/Model/entry_codec.h"
#include "OstrelBinding/ostrel_markdown.h"

namespace nuvra::NuvraArchive {
namespace md = ostrel::binding::markdown;

QString dayFilePath(qint64 ms, const QTimeZone& zone, const QString& prefix) {
  return dayFilePath(localDate(ms, zone), prefix);
}

QString dayFilePath(const JournalEntry& entry, const QTimeZone& zone, const QString& prefix) {
  return dayFilePath(entryDate(entry, zone), prefix);
}

QString dayFilePath(QDate date, const QString& prefix) {
  return prefix + QString::asprintf("%04d/%02d/%04d%02d%02d_log.md", date.year(), date.month(), date.year(),
                                    date.month(), date.day());
}

namespace {

constexpr QStringView kMarkerHead = u"<!-- nuvra:entry ";

// Whether the local time of `ms`, as the day file writes it, has a year of four digits.
bool fourDigitYear(qint64 ms, qint32 offset) {
  // From a day after 1 January of the year 1 to 31 December 9999, UTC: no offset leaves the years.
  constexpr qint64 kSafeFrom = -62'135'510'400'000, kSafeTo = 253'402'214'400'000;
  if (ms >= kSafeFrom && ms < kSafeTo) return true;
  const qint64 local = ms + qint64{offset} * 60'000;
  const QDate date = QDateTime::fromMSecsSinceEpoch(local, Qt::UTC).date();
  return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

bool holdsMarkerLine(QStringView body) {
  // Most bodies hold no marker head at all: they are not cut into lines.
  for (qsizetype at = body.indexOf(kMarkerHead); at >= 0; at = body.indexOf(kMarkerHead, at + 1)) {
    if (at > 0 && body[at - 1] != u'\n') continue;
    qsizetype end = body.indexOf(u'\n', at);
    if (end < 0) end = body.size();
    // A CR before the LF stays: the writer doubles it, so the line reads back with it.
    if (isMarkerLine(body.sliced(at, end - at))) return true;
  }
  return false;
}

// How far `text` takes the search for merge marks begun at `stage`: 0 none found yet, 1 the opening
// line, 2 then the separator, 3 then the closing line.
int mergeMarksFrom(QStringView text, int stage) {
  static constexpr QStringView kMarks[] = {u"<<<<<<<", u"=======", u">>>>>>>"};
  // Most texts hold no mark at all: they are not cut into lines.
  for (qsizetype from = 0; stage < 3;) {
    const QStringView mark = kMarks[stage];
    const qsizetype at = text.indexOf(mark, from);
    if (at < 0) return stage;
    from = at + 1;
    if (at > 0 && text[at - 1] != u'\n') continue;
    QStringView rest = text.sliced(at + mark.size());
    rest = rest.left(rest.indexOf(u'\n'));  // the whole rest when there is no LF
    if (rest.endsWith(u'\r')) rest.chop(1);
    // The separator stands alone; the other two may name their side after a space.
    if (rest.isEmpty() || (stage != 1 && rest.startsWith(u' '))) ++stage;
  }
  return stage;
}

}  // namespace

bool holdsMergeMarks(QStringView text) { return mergeMarksFrom(text, 0) == 3; }

bool isMarkerLine(QStringView line) {
  if (!line.startsWith(kMarkerHead)) return false;
  const QStringView rest = line.sliced(kMarkerHead.size());
  const qsizetype close = rest.indexOf(u" -->");
  if (close < 0) return false;
  const QStringView after = rest.sliced(close + 4);
  return std::all_of(after.begin(), after.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

std::optional<Unwritable> unwritable(const JournalEntry& entry, const QTimeZone& zone) {
  using Kind = Unwritable::Kind;
  const auto refused = [&](Kind kind) { return Unwritable{kind, entry.id, entry.body.size()}; };
  if (!parseUuid(entry.id)) return refused(Kind::notAnId);
  if (!fourDigitYear(entry.createdAt, entryOffset(entry, zone))) return refused(Kind::noTime);
  if (QStringView(entry.body).trimmed().isEmpty()) return refused(Kind::empty);
  if (entry.body.size() > kMaxBodyUnits) return refused(Kind::tooLarge);
  if (holdsMarkerLine(entry.body)) return refused(Kind::markerLine);
  if (holdsMergeMarks(entry.body)) return refused(Kind::mergeMarks);
  return std::nullopt;
}

namespace {

// Marks of a merge that only the day's bodies together hold, in the order the file writes them:
// by creation time, then id.
std::optional<Unwritable> mergeMarksAcross(const QList<JournalEntry>& entries) {
  const auto holds = [&](QStringView mark) {
    return std::any_of(entries.begin(), entries.end(), [&](const JournalEntry& e) { return e.body.contains(mark); });
  };
  if (entries.size() < 2 || !holds(u"<<<<<<<") || !holds(u">>>>>>>")) return std::nullopt;
  QList<const JournalEntry*> inFile;
  for (const JournalEntry& entry : entries) inFile.append(&entry);
  std::stable_sort(inFile.begin(), inFile.end(), [](const JournalEntry* a, const JournalEntry* b) {
    return std::tie(a->createdAt, a->id) < std::tie(b->createdAt, b->id);
  });
  int stage = 0;
  for (const JournalEntry* entry : std::as_const(inFile)) {
    stage = mergeMarksFrom(entry->body, stage);
    if (stage == 3) return Unwritable{Unwritable::Kind::mergeMarks, entry->id, entry->body.size()};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Unwritable> unwritable(const QList<JournalEntry>& entries, const QTimeZone& zone) {
  QSet<QString> ids;
  ids.reserve(entries.size());
  for (const JournalEntry& entry : entries) {
    if (auto refused = unwritable(entry, zone)) return refused;
    const QString id = entry.id.toLower();
    if (ids.contains(id)) return Unwritable{Unwritable::Kind::idTwice, entry.id, entry.body.size()};
    ids.insert(id);
  }
  return mergeMarksAcross(entries);
}

namespace {

// The header's date and "generated_at": the day of the entries and their latest time, each at the
// latest entry's own offset, so that every machine writes the same header; without entries, the
// zone's day of `dayMs` and its start.
void headerOf(md::DayEntriesInput& derive, const QList<JournalEntry>& entries, qint64 dayMs, const QTimeZone& zone) {
  if (entries.isEmpty()) {
    derive.dayMs = dayMs;
    derive.dayOffsetMinutes = offsetMinutesAt(dayMs, zone);
    derive.generatedMs = localDate(dayMs, zone).startOfDay(zone).toMSecsSinceEpoch();
    derive.generatedOffsetMinutes = offsetMinutesAt(derive.generatedMs, zone);
    return;
  }
  const JournalEntry& latest = *std::max_element(entries.begin(), entries.end(), [](const JournalEntry& a, const JournalEntry& b) {
    return a.createdAt < b.createdAt;
  });
  derive.dayMs = derive.generatedMs = latest.createdAt;
  derive.dayOffsetMinutes = derive.generatedOffsetMinutes = entryOffset(latest, zone);
}

}  // namespace

QString serializeDay(const QList<JournalEntry>& entries, qint64 dayMs, const QTimeZone& zone, BlockMemo* memo,
                     const KeptBlocks* kept, const Bases* bases) {
  return QString::fromStdString(serializeDayUtf8(entries, dayMs, zone, memo, kept, bases));
}

std::string serializeDayUtf8(const QList<JournalEntry>& entries, qint64 dayMs, const QTimeZone& zone, BlockMemo* memo,
                             const KeptBlocks* kept, const Bases* bases) {
  // The header and every block not at hand come from one call to the core.
  md::DayEntriesInput derive;
  headerOf(derive, entries, dayMs, zone);
  const auto keptOf = [&](const JournalEntry& entry) {
    const auto found = kept ? kept->constFind(entry.id) : KeptBlocks::const_iterator();
    return kept && found != kept->constEnd() ? &*found : nullptr;
  };
  // Every place is made before any is taken: nothing is added to the memo while blocks are lent.
  if (memo) {
    for (const JournalEntry& entry : entries) {
      if (!keptOf(entry)) (void)memo->blocks_[entry.id];
    }
  }
  // Per entry: its kept block, or its place in the memo (lent when it holds the entry), or neither.
  struct Slot {
    const md::ArchiveBlock* kept = nullptr;
    BlockMemo::Held* held = nullptr;
    bool lent = false;
    int offset = 0;
  };
  std::vector<Slot> places(static_cast<size_t>(entries.size()));
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const JournalEntry& entry = entries[i];
    Slot& slot = places[static_cast<size_t>(i)];
    if ((slot.kept = keptOf(entry))) continue;
    slot.offset = entryOffset(entry, zone);
    BlockMemo::Held* held = memo ? &*memo->blocks_.find(entry.id) : nullptr;
    if (held && held->lent) held = nullptr;  // an id twice in one day: the second is derived alone
    slot.held = held;
    slot.lent = held && held->holds(entry, slot.offset);
    if (held) held->lent = true;
    if (!slot.lent) derive.entries.push_back({entry.id.toStdString(), entry.createdAt, slot.offset, entry.body.toStdString()});
  }
  md::SerializeDayFileInput input = md::deriveDayFile(derive);
  std::vector<md::ArchiveBlock> derived = std::exchange(input.blocks, {});
  input.blocks.reserve(places.size());
  auto next = derived.begin();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const Slot& slot = places[static_cast<size_t>(i)];
    if (slot.kept) {
      input.blocks.push_back(*slot.kept);
      continue;
    }
    input.blocks.push_back(std::move(slot.lent ? slot.held->block : *next++));
    md::ArchiveBlock& block = input.blocks.back();
    const auto base = bases ? bases->constFind(entries[i].id) : Bases::const_iterator();
    if (bases && base != bases->constEnd() && base->rev == block.rev && !block.base) block.base = base->base;
  }
  std::string text = md::serializeDayFile(input);
  // The memo takes back what it lent, and keeps what was derived in its places.
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const Slot& slot = places[static_cast<size_t>(i)];
    if (!slot.held) continue;
    const JournalEntry& entry = entries[i];
    if (!slot.lent) {
      *slot.held = {entry.createdAt, slot.offset, entry.body, {}, false};
      ++memo->derived_;
    }
    slot.held->block = std::move(input.blocks[static_cast<size_t>(i)]);
    slot.held->lent = false;
  }
  return text;
}

void BlockMemo::adopt(BlockMemo&& other) {
  // The smaller table goes into the larger: a read of ten years hands over tens of thousands of
  // blocks, which the main thread must neither copy nor free while the window waits.
  const bool theirsWin = blocks_.size() <= other.blocks_.size();
  if (theirsWin) std::swap(blocks_, other.blocks_);
  blocks_.reserve(blocks_.size() + other.blocks_.size());  // grown once, not rehashed on the way
  for (auto it = other.blocks_.begin(); it != other.blocks_.end(); ++it) {
    if (!theirsWin) {
      blocks_.emplace(it.key(), std::move(it.value()));  // moved: insert would copy every block
    } else if (!blocks_.contains(it.key())) {
      blocks_.emplace(it.key(), std::move(it.value()));
    }
  }
  other.blocks_.clear();
}

namespace {

struct WrittenTime {
  qint64 ms = 0;
  qint32 offset = 0;  // minutes east of UTC the text gives its time at
};

// Full date, "T", full time, an optional fraction and a zone of "Z" or "±HH:MM".
std::optional<WrittenTime> parseInternetDateTime(const std::string& text) {
  static const QRegularExpression form(
      QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
  const QString s = QString::fromStdString(text);
  if (!form.match(s).hasMatch()) return std::nullopt;
  const QDateTime instant = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!instant.isValid()) return std::nullopt;
  qint32 offset = 0;
  if (!s.endsWith(u'Z')) {
    const QStringView zone = QStringView(s).right(6);
    offset = (zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt()) * (zone[0] == u'-' ? -1 : 1);
  }
  return WrittenTime{instant.toMSecsSinceEpoch(), offset};
}

}  // namespace

std::optional<JournalEntry> entryOf(const md::ParsedBlock& block) {
  if (!block.id || !block.createdAt) return std::nullopt;
  const QString id = QString::fromStdString(*block.id);
  if (!parseUuid(id)) return std::nullopt;
  const std::optional<WrittenTime> createdAt = parseInternetDateTime(*block.createdAt);
  if (!createdAt) return std::nullopt;
  return JournalEntry{id.toLower(), createdAt->ms, QString::fromStdString(block.body), createdAt->offset};
}

QList<JournalEntry> entriesOf(const md::ParsedDayFile& parsed) {
  QList<JournalEntry> entries;
  for (const md::ParsedBlock& block : parsed.blocks) {
    if (auto entry = entryOf(block)) entries.append(std::move(*entry));
  }
  return entries;
}

QList<JournalEntry> parseDay(const QString& text) { return entriesOf(md::parseDayFile(text.toStdString())); }

}  // namespace nuvra::NuvraArchive
