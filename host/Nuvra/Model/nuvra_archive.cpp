#include "Nuvra/Model/nuvra_archive.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "Nuvra/Model/entry_codec.h"
#include "OstrelBinding/binding_error.h"
#include "OstrelBinding/ostrel_markdown.h"

namespace nuvra::NuvraArchive {
namespace md = ostrel::binding::markdown;

QString dayFilePath(qint64 ms, const QTimeZone& zone, const QString& prefix) {
  const QDate date = localDate(ms, zone);
  return prefix + QString::asprintf("%04d/%02d/%04d%02d%02d_log.md", date.year(), date.month(), date.year(),
                                    date.month(), date.day());
}

namespace {

constexpr QStringView kMarkerHead = u"<!-- nuvra:entry ";

// Whether the local time of `ms`, as the day file writes it, has a year of four digits.
bool fourDigitYear(qint64 ms, const QTimeZone& zone) {
  // From a day after 1 January of the year 1 to 31 December 9999, UTC: no offset leaves the years.
  constexpr qint64 kSafeFrom = -62'135'510'400'000, kSafeTo = 253'402'214'400'000;
  if (ms >= kSafeFrom && ms < kSafeTo) return true;
  const qint64 local = ms + qint64{offsetMinutesAt(ms, zone)} * 60'000;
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

}  // namespace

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
  if (!fourDigitYear(entry.createdAt, zone)) return refused(Kind::noTime);
  if (QStringView(entry.body).trimmed().isEmpty()) return refused(Kind::empty);
  if (entry.body.size() > kMaxBodyUnits) return refused(Kind::tooLarge);
  if (holdsMarkerLine(entry.body)) return refused(Kind::markerLine);
  return std::nullopt;
}

std::optional<Unwritable> unwritable(const QList<JournalEntry>& entries, const QTimeZone& zone) {
  QSet<QString> ids;
  ids.reserve(entries.size());
  for (const JournalEntry& entry : entries) {
    if (auto refused = unwritable(entry, zone)) return refused;
    const QString id = entry.id.toLower();
    if (ids.contains(id)) return Unwritable{Unwritable::Kind::idTwice, entry.id, entry.body.size()};
    ids.insert(id);
  }
  return std::nullopt;
}

namespace {

md::ArchiveBlock blockOf(const JournalEntry& entry, int offsetMinutes) {
  md::ArchiveBlock block;
  block.id = entry.id.toStdString();
  block.createdAt = md::toLocalIso(entry.createdAt, offsetMinutes);
  block.updatedAt = block.createdAt;
  block.body = entry.body.toStdString();
  try {
    block.rev = md::computeRev(block.id, block.createdAt, block.body);
  } catch (const md::RevError&) {
    // The block is still written; its empty revision only makes the next reconcile compare bodies.
  } catch (const ostrel::binding::BindingInternalError&) {
  }
  block.tags = md::extractHashtags(block.body);
  return block;
}

}  // namespace

QString serializeDay(const QList<JournalEntry>& entries, qint64 dayMs, const QTimeZone& zone, BlockMemo* memo,
                     const KeptBlocks* kept) {
  md::SerializeDayFileInput input;
  input.date = md::localDayKey(dayMs, offsetMinutesAt(dayMs, zone));
  qint64 generatedMs = localDate(dayMs, zone).startOfDay(zone).toMSecsSinceEpoch();
  if (!entries.isEmpty()) {
    generatedMs = std::max_element(entries.begin(), entries.end(), [](const JournalEntry& a, const JournalEntry& b) {
                    return a.createdAt < b.createdAt;
                  })->createdAt;
  }
  input.generatedAt = md::toLocalIso(generatedMs, offsetMinutesAt(generatedMs, zone));
  input.blocks.reserve(static_cast<size_t>(entries.size()));
  if (!memo || kept) {
    for (const JournalEntry& entry : entries) {
      const auto found = kept ? kept->constFind(entry.id) : KeptBlocks::const_iterator();
      if (kept && found != kept->constEnd()) {
        input.blocks.push_back(*found);
      } else {
        input.blocks.push_back(blockOf(entry, offsetMinutesAt(entry.createdAt, zone)));
      }
    }
    return QString::fromStdString(md::serializeDayFile(input));
  }
  std::vector<int> offsets;
  offsets.reserve(static_cast<size_t>(entries.size()));
  for (const JournalEntry& entry : entries) {
    const int offset = offsets.emplace_back(offsetMinutesAt(entry.createdAt, zone));
    BlockMemo::Held& held = memo->blocks_[entry.id];
    if (!held.holds(entry, offset)) {
      held = {entry.createdAt, offset, entry.body, blockOf(entry, offset), false};
      ++memo->derived_;
    }
  }
  // The blocks are lent to the call and given back after it: copying every block of a large day
  // costs more than the call. Nothing is added to the memo now, so the lent places stay put.
  std::vector<std::pair<size_t, BlockMemo::Held*>> lent;
  lent.reserve(offsets.size());
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const JournalEntry& entry = entries[i];
    BlockMemo::Held& held = *memo->blocks_.find(entry.id);
    if (held.lent || !held.holds(entry, offsets[i])) {  // an id twice in one day
      input.blocks.push_back(blockOf(entry, offsets[i]));
      continue;
    }
    held.lent = true;
    lent.emplace_back(input.blocks.size(), &held);
    input.blocks.push_back(std::move(held.block));
  }
  QString text = QString::fromStdString(md::serializeDayFile(input));
  for (const auto& [at, held] : lent) {
    held->block = std::move(input.blocks[at]);
    held->lent = false;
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
      blocks_.insert(it.key(), std::move(it.value()));
    } else if (!blocks_.contains(it.key())) {
      blocks_.emplace(it.key(), std::move(it.value()));
    }
  }
  other.blocks_.clear();
}

namespace {

// Full date, "T", full time, an optional fraction and a zone of "Z" or "±HH:MM".
std::optional<qint64> parseInternetDateTime(const std::string& text) {
  static const QRegularExpression form(
      QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
  const QString s = QString::fromStdString(text);
  if (!form.match(s).hasMatch()) return std::nullopt;
  const QDateTime instant = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!instant.isValid()) return std::nullopt;
  return instant.toMSecsSinceEpoch();
}

}  // namespace

std::optional<JournalEntry> entryOf(const md::ParsedBlock& block) {
  if (!block.id || !block.createdAt) return std::nullopt;
  const QString id = QString::fromStdString(*block.id);
  if (!parseUuid(id)) return std::nullopt;
  const std::optional<qint64> createdAt = parseInternetDateTime(*block.createdAt);
  if (!createdAt) return std::nullopt;
  return JournalEntry{id.toLower(), *createdAt, QString::fromStdString(block.body)};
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
