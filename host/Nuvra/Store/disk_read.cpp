#include "Nuvra/Store/disk_read.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "Nuvra/Model/nuvra_archive.h"

namespace nuvra {
namespace md = ostrel::binding::markdown;

namespace {

constexpr QLatin1StringView kLogSuffix("_log.md");

std::optional<QDate> dateOfKey(const QString& key) {
  static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
  const QRegularExpressionMatch m = form.match(key);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace

QStringList DiskFiles::scopedJournalPaths(const ostrel::shell::FolderMount& mount,
                                         const std::optional<QStringList>& changedPaths, const QString& archivePrefix) {
  QStringList paths;
  if (!changedPaths) {
    for (const QString& absolute : mount.listMarkdownRecursive()) {
      if (const auto relative = mount.relativePath(absolute)) paths.append(*relative);
    }
    return paths;
  }
  if (!mount.isMounted()) return paths;
  QSet<QString> seen;
  for (const QString& path : *changedPaths) {
    if (!path.startsWith(archivePrefix) || !path.endsWith(kLogSuffix) || seen.contains(path)) continue;
    seen.insert(path);
    paths.append(path);
  }
  return paths;
}

std::optional<QString> DiskFiles::dayKey(const QString& logPath) {
  const QStringList parts = logPath.split('/', Qt::SkipEmptyParts);
  const QString name = parts.isEmpty() ? QString() : parts.last();
  static const QRegularExpression form(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})_log\.md$)"));
  const QRegularExpressionMatch m = form.match(name);
  if (!m.hasMatch()) return std::nullopt;
  const QString key = m.captured(1) + '-' + m.captured(2) + '-' + m.captured(3);
  if (!dateOfKey(key)) return std::nullopt;
  return key;
}

std::optional<qint64> DiskFiles::dayStart(const QString& key, const QTimeZone& zone) {
  const std::optional<QDate> date = dateOfKey(key);
  if (!date) return std::nullopt;
  const QDateTime start = date->startOfDay(zone);
  if (!start.isValid()) return std::nullopt;
  return start.toMSecsSinceEpoch();
}

bool DiskFiles::holdsUncarriedText(const QString& text) {
  return holdsUncarriedText(md::parseDayFile(text.toStdString()));
}

bool DiskFiles::holdsUncarriedText(const md::ParsedDayFile& parsed) {
  return std::any_of(parsed.blocks.begin(), parsed.blocks.end(),
                     [](const md::ParsedBlock& block) { return !block.id || block.malformed; });
}

QList<JournalEntry> DiskFiles::readFromDisk(ostrel::shell::FolderMount& mount, DayFileLedger& ledger) {
  QList<JournalEntry> entries;
  for (const QString& path : scopedJournalPaths(mount, std::nullopt, QStringLiteral("Journal/"))) {
    if (!path.startsWith(QLatin1StringView("Journal/")) || !path.endsWith(kLogSuffix)) continue;
    const std::optional<QString> text = mount.read(path);
    if (!text) continue;
    const QList<JournalEntry> day = NuvraArchive::parseDay(*text);
    const bool everyBlockKept = static_cast<size_t>(day.size()) == md::parseDayFile(text->toStdString()).blocks.size();
    if (everyBlockKept && !holdsUncarriedText(*text)) ledger.note(path, text);
    entries.append(day);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; });
  return entries;
}

}  // namespace nuvra
