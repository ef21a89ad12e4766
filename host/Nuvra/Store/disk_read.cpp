#include "Nuvra/Store/disk_read.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>

#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/day_write_back.h"
#include "Nuvra/Store/store_problem.h"

namespace nuvra {
namespace md = ostrel::binding::markdown;

namespace {

QString lastName(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The name of a copy of a day file: the day file's name without ".md", then the date's parts.
const QRegularExpression& copyName() {
  static const QRegularExpression form(QRegularExpression::anchoredPattern(
      QStringLiteral(R"((([0-9]{4})([0-9]{2})([0-9]{2})_log)(?:.+\.md|\.md.+))")));
  return form;
}

std::optional<QDate> dateOfKey(const QString& key) {
  static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
  const QRegularExpressionMatch m = form.match(key);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

QString copyReason(const QString& path) {
  const QString dayFile = copyName().match(lastName(path)).captured(1) + QStringLiteral(".md");
  return QStringLiteral("It looks like a copy of \"%1\" left by a sync tool or a merge: its words are in no entry. "
                        "Merge them into the day file by hand, then remove the copy.")
      .arg(dayFile);
}

}  // namespace

DiskFiles::JournalPaths DiskFiles::scopedJournalPaths(const ostrel::shell::FolderMount& mount,
                                                      const std::optional<QStringList>& changedPaths,
                                                      const QString& archivePrefix) {
  JournalPaths out;
  if (!changedPaths) {
    // The journal's own folder alone: another folder beside it holds none of its files, and one
    // that cannot be listed there (lost+found, say) hides none of them.
    // Copies of day files are listed by name alone, whatever their ending.
    ostrel::shell::FolderMount::Listing listed =
        mount.listMarkdownRecursive(archivePrefix, [](const QString& name) { return isDayFileCopy(name, QString()); });
    out.unlisted = std::move(listed.unlisted);
    // No folder of the listing is a link: below the root, a path is its own relative one unless the
    // file is a link, found where it leads. Resolving every path would look at each of its folders.
    const QString root = QDir::cleanPath(mount.url().value_or(QString())) + '/';
    for (const QString& absolute : std::as_const(listed.files)) {
      std::optional<QString> relative;
      if (absolute.startsWith(root) && !QFileInfo(absolute).isSymLink()) {
        relative = absolute.mid(root.size());
      } else {
        relative = mount.relativePath(absolute);
      }
      if (!relative) continue;
      if (isDayFileCopy(*relative, archivePrefix)) {
        out.copies.insert(*relative, copyReason(*relative));
      } else {
        out.paths.append(*relative);
      }
    }
    return out;
  }
  if (!mount.isMounted()) return out;
  QSet<QString> seen;
  for (const QString& path : *changedPaths) {
    if (seen.contains(path)) continue;
    if (isDayFile(path, archivePrefix)) {
      seen.insert(path);
      out.paths.append(path);
    } else if (isDayFileCopy(path, archivePrefix)) {
      seen.insert(path);
      // Looked at, never read; one that cannot be looked at stays listed.
      const auto size = mount.sizeOf(path);
      if (size && !*size) {
        out.copiesGone.append(path);
      } else {
        out.copies.insert(path, copyReason(path));
      }
    }
  }
  return out;
}

bool DiskFiles::isDayFileCopy(const QString& path, const QString& archivePrefix) {
  if (!path.startsWith(archivePrefix)) return false;
  const QRegularExpressionMatch m = copyName().match(lastName(path));
  return m.hasMatch() && dateOfKey(m.captured(2) + '-' + m.captured(3) + '-' + m.captured(4)).has_value();
}

bool DiskFiles::isDayFile(const QString& path, const QString& archivePrefix) {
  return path.startsWith(archivePrefix) && dayKey(path).has_value();
}

std::optional<QString> DiskFiles::dayKey(const QString& logPath) {
  const QStringList parts = logPath.split('/', Qt::SkipEmptyParts);
  const QString name = parts.isEmpty() ? QString() : parts.last();
  // Anchored at the very end: "$" would also match before a last line break.
  static const QRegularExpression form(
      QRegularExpression::anchoredPattern(QStringLiteral(R"(([0-9]{4})([0-9]{2})([0-9]{2})_log\.md)")));
  const QRegularExpressionMatch m = form.match(name);
  if (!m.hasMatch()) return std::nullopt;
  const QString key = m.captured(1) + '-' + m.captured(2) + '-' + m.captured(3);
  if (!dateOfKey(key)) return std::nullopt;
  return key;
}

QString DiskFiles::layoutPath(const QString& key, const QString& archivePrefix) {
  return archivePrefix + key.left(4) + '/' + key.mid(5, 2) + '/' + key.left(4) + key.mid(5, 2) + key.mid(8, 2) +
         QStringLiteral("_log.md");
}

bool DiskFiles::placeFree(const ostrel::shell::FolderMount& mount, const QString& placed) {
  const auto size = mount.sizeOf(placed);
  return size && !size->has_value();
}

QString DiskFiles::besideDaysFile(const QString& placed) {
  return QStringLiteral("The day's own file is \"%1\": this one, outside the journal's folders by year and month, "
                        "would be a second version of that day. Merge its words into that file by hand, then "
                        "remove this one.")
      .arg(placed);
}

QString DiskFiles::unlistedKey(const ostrel::shell::FolderMountError& unlisted) { return unlisted.path + '/'; }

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

DiskRead DiskFiles::readFromDisk(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QTimeZone& zone) {
  DiskRead read;
  read.fullScan = true;
  QList<JournalEntry> entries;
  const QString prefix = QStringLiteral("Journal/");
  const JournalPaths listed = scopedJournalPaths(mount, std::nullopt, prefix);
  for (const ostrel::shell::FolderMountError& unlisted : listed.unlisted) {
    read.refused.insert(unlistedKey(unlisted), StoreProblem::folderNotListed(unlisted));
  }
  read.refused.insert(listed.copies);
  for (const QString& path : listed.paths) {
    if (!isDayFile(path, prefix)) continue;
    if (const QString placed = layoutPath(*dayKey(path), prefix); placed != path && !placeFree(mount, placed)) {
      read.refused.insert(path, besideDaysFile(placed));
      continue;
    }
    const ProseAsEntry prose{QString::fromLatin1(kRootJournalId), zone, mount.url().value_or(QString())};
    const DayFile file = readDayFile(mount, path, prose);
    if (file.refusal) {
      read.refused.insert(path, *file.refusal);
      continue;
    }
    read.readable.append(path);
    if (!file.text) continue;
    ledger.note(path, file.text);
    entries.append(file.entries);
  }
  std::stable_sort(entries.begin(), entries.end(), newerFirst);
  read.entries = std::move(entries);
  return read;
}

namespace {

using FileState = ostrel::shell::FolderMount::FileState;

std::optional<QString> refusalOfState(FileState state) {
  switch (state) {
    case FileState::text:
    case FileState::missing: return std::nullopt;
    case FileState::notRegular: return QStringLiteral("It is not a regular file.");
    case FileState::notUtf8: return QStringLiteral("It is not UTF-8 text.");
    case FileState::tooLarge: return QStringLiteral("It is larger than 64 MB.");
    case FileState::beingWritten: return QStringLiteral("Another program is still writing it.");
    case FileState::unreadable: break;
  }
  return QStringLiteral("It could not be read.");
}

// UTF-16 code units of valid UTF-8 text, counted without decoding it.
qsizetype utf16Units(const std::string& utf8) {
  qsizetype units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // a lead byte starts one scalar
    if (byte >= 0xF0) ++units;           // a scalar above U+FFFF takes two units
  }
  return units;
}

// Whether the line, once trailing white space is gone, is "---".
bool isFence(QStringView line) {
  while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
  return line == u"---";
}

// Whether every word of `text` before its first entry marker reaches a block: the day's front
// matter, when it has one, holds only the keys the app writes, and the words after it have no front
// matter of their own (which the reader would drop, or refuse).
bool preambleKeptWhole(const QString& text) {
  QList<QStringView> lines = QStringView(text).split(u'\n');
  for (QStringView& line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);  // the reader takes CR LF for LF
  }
  qsizetype at = 0;
  if (lines.size() > 1 && lines[0] == u"---") {
    const auto close = std::find_if(lines.begin() + 1, lines.end(), isFence);
    if (close != lines.end()) {
      static const QRegularExpression key(QStringLiteral(R"(^(nuvra_archive|date|generated_at|entry_count):(\s.*)?$)"));
      for (auto line = lines.begin() + 1; line != close; ++line) {
        if (!line->trimmed().isEmpty() && !key.match(*line).hasMatch()) return false;
      }
      at = close - lines.begin() + 1;
    }
  }
  while (at < lines.size() && lines[at].trimmed().isEmpty()) ++at;
  if (at == lines.size() || NuvraArchive::isMarkerLine(lines[at]) || !isFence(lines[at])) return true;
  for (++at; at < lines.size() && !NuvraArchive::isMarkerLine(lines[at]); ++at) {
    if (isFence(lines[at])) return false;
  }
  return true;
}

// Gives the block of words before the first entry, when every word of it stays in it, the id and
// creation time of a new entry of the file's day.
void takeProseIn(md::ParsedDayFile& parsed, const QString& text, const QString& path, qint64 modifiedMs,
                 const DiskFiles::ProseAsEntry& as) {
  if (parsed.blocks.empty()) return;
  md::ParsedBlock& block = parsed.blocks.front();
  if (block.id || block.malformed || !preambleKeptWhole(text)) return;
  const std::optional<QString> key =
      parsed.header.date ? std::optional(QString::fromStdString(*parsed.header.date)) : DiskFiles::dayKey(path);
  const std::optional<qint64> start = key ? DiskFiles::dayStart(*key, as.zone) : std::nullopt;
  if (!start) return;
  const qint64 createdAt = localDate(modifiedMs, as.zone) == dateOfKey(*key) ? modifiedMs : *start;
  block.id = DiskFiles::proseId(as, path, *key, QString::fromStdString(block.body)).toStdString();
  block.createdAt = QDateTime::fromMSecsSinceEpoch(createdAt, as.zone).toString(Qt::ISODateWithMs).toStdString();
}

QString quoted(const std::string& text) {
  constexpr qsizetype kShown = 40;
  const QString s = QString::fromStdString(text);
  return '"' + (s.size() > kShown ? s.left(kShown) + QChar(0x2026) : s) + '"';
}

}  // namespace

// Stable: the same words of the same day in the same file give the same id. The file's folder
// is part of it, so that another folder's words of the day are never taken for an edit of these.
QString DiskFiles::proseId(const ProseAsEntry& as, const QString& path, const QString& key, const QString& body) {
  static const QUuid kProse = QUuid::fromString(QLatin1StringView("{3c5f1b8e-2d47-4a96-8f0e-7b1d9c64a2f3}"));
  const QString name = as.journalId + '\n' + as.root + '/' + path + '\n' + key + '\n' + body;
  return QUuid::createUuidV5(kProse, name).toString(QUuid::WithoutBraces);
}

DiskFiles::DayFile DiskFiles::readDayFile(const ostrel::shell::FolderMount& mount, const QString& path,
                                          const std::optional<ProseAsEntry>& prose) {
  return dayFileOf(mount.readFile(path), path, prose);
}

DiskFiles::DayFile DiskFiles::dayFileOf(ostrel::shell::FolderMount::FileRead read, const QString& path,
                                        const std::optional<ProseAsEntry>& prose) {
  DayFile file;
  if (read.state != FileState::text) {
    file.beingWritten = read.state == FileState::beingWritten;
    file.refusal = refusalOfState(read.state);
    return file;
  }
  // Whole lines of it are a merge's, wherever they stand: none of its words is read as an entry.
  if (NuvraArchive::holdsMergeMarks(read.text)) {
    file.refusal = QStringLiteral("It holds the marks of an unfinished merge (\"<<<<<<<\", \"=======\", \">>>>>>>\"). "
                                  "Finish the merge in an editor or with git, and it is taken in.");
  } else {
    file.parsed = md::parseDayFile(read.text.toStdString());
    if (prose) takeProseIn(file.parsed, read.text, path, read.modifiedMs, *prose);
    releaseAfterLargeDay(read.text.size());
    file.refusal = refusalOf(file.parsed, &file.entries);
    if (file.refusal) file.entries.clear();
  }
  file.text = std::move(read.text);
  file.stamp = read.stamp;
  return file;
}

std::optional<QString> DiskFiles::refusalOf(const md::ParsedDayFile& parsed, QList<JournalEntry>* entries) {
  QSet<QString> ids;
  for (const md::ParsedBlock& block : parsed.blocks) {
    if (!block.id) return QStringLiteral("It holds text outside its entries.");
    if (block.malformed) return QStringLiteral("The front matter of entry %1 cannot be read.").arg(quoted(*block.id));
    if (!parseUuid(QString::fromStdString(*block.id))) {
      return QStringLiteral("The entry id %1 is not an id.").arg(quoted(*block.id));
    }
    // Measured before anything copies the body.
    const qsizetype units = utf16Units(block.body);
    if (units > NuvraArchive::kMaxBodyUnits) {
      return QStringLiteral("Body is %1 characters; the limit is %2.").arg(units).arg(NuvraArchive::kMaxBodyUnits);
    }
    std::optional<JournalEntry> entry = NuvraArchive::entryOf(block);
    if (!entry) return QStringLiteral("Entry %1 has no creation time that can be read.").arg(quoted(*block.id));
    if (ids.contains(entry->id)) return QStringLiteral("Two entries share the id %1.").arg(quoted(*block.id));
    ids.insert(entry->id);
    if (entry->body.trimmed().isEmpty()) return QStringLiteral("Entry %1 has an empty body.").arg(quoted(*block.id));
    if (entries) entries->append(std::move(*entry));
  }
  return std::nullopt;
}

}  // namespace nuvra
