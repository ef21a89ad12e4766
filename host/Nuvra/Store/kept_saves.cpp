/*
 * Keeps unsaved entries as one JSON list under a single key of the defaults, so that they outlive
 * the process. keep and forget each read the whole list, change it and write it back, while claim
 * only reads and notes in claimed_ which ids it has handed out.
 */
#include "Nuvra/Store/kept_saves.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace nuvra {

KeptSaves::KeptSaves(ostrel::platform::Defaults& defaults, QString key) : defaults_(defaults), key_(std::move(key)) {}

QString KeptSaves::keyOf(const QString& workspaceId) {
  const QString key = QStringLiteral("nuvra.keptSaves");
  // The default workspace has the bare key; one with the id "w2" gets "nuvra.keptSaves.w2".
  return workspaceId == QLatin1StringView("default") ? key : key + QLatin1Char('.') + workspaceId;
}

void KeptSaves::keep(const QString& journalId, const JournalEntry& entry) {
  QList<Save> saves = read();
  saves.append({journalId, entry});
  write(saves);
}

void KeptSaves::forget(const QString& entryId) {
  QList<Save> saves = read();
  // Removes every save of the id, of whichever journal, and writes only if there was one, which
  // spares a sync.
  if (saves.removeIf([&](const Save& save) { return save.entry.id == entryId; }) > 0) write(saves);
}

QList<JournalEntry> KeptSaves::claim(const QString& journalId) {
  QList<JournalEntry> claimed;
  for (const Save& save : read()) {
    if (save.journalId != journalId || claimed_.contains(save.entry.id)) continue;
    // The save itself stays in the defaults until forget, so claiming an entry does not yet give
    // up its stored copy.
    claimed_.insert(save.entry.id);
    claimed.append(save.entry);
  }
  return claimed;
}

QList<KeptSaves::Save> KeptSaves::read() const {
  QList<Save> saves;
  // Written by this class alone; a value that does not read as its list holds no save.
  const QJsonArray list = QJsonDocument::fromJson(defaults_.value(key_).toString().toUtf8()).array();
  for (const QJsonValue& value : list) {
    const QJsonObject save = value.toObject();
    const QString id = save.value(QLatin1StringView("id")).toString();
    const QString body = save.value(QLatin1StringView("body")).toString();
    if (id.isEmpty() || body.isEmpty()) continue;
    // JSON numbers are doubles here; milliseconds stay exact up to 2^53, some 285,000 years from
    // 1970.
    saves.append({save.value(QLatin1StringView("journalId")).toString(),
                  {id, qint64(save.value(QLatin1StringView("createdAt")).toDouble()), body}});
  }
  return saves;
}

void KeptSaves::write(const QList<Save>& saves) {
  if (saves.isEmpty()) {
    // An empty list is stored as no key at all, which read turns back into no saves.
    defaults_.remove(key_);
  } else {
    QJsonArray list;
    for (const Save& save : saves) {
      list.append(QJsonObject{{QStringLiteral("journalId"), save.journalId},
                              {QStringLiteral("id"), save.entry.id},
                              {QStringLiteral("createdAt"), double(save.entry.createdAt)},
                              {QStringLiteral("body"), save.entry.body}});
    }
    defaults_.setValue(key_, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
  }
  // On disk before the field empties: a kill right after the save finds it there.
  defaults_.sync();
}

}  // namespace nuvra
