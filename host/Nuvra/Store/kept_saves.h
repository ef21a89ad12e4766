// KeptSaves: the saves of one workspace that no store has reported stored yet, kept in the user
// defaults from the moment they are made, so that a kill or a crash before their day file or their
// database row is written loses none. Each carries its entry, id included: at the next start the
// first store of its journal saves it again, unless the database holds that id already, so a kill
// between the write and the report does not double it. Main thread only.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "Nuvra/Model/journal_entry.h"
#include "platform/defaults.h"

namespace nuvra {

class KeptSaves {
 public:
  // Kept under `key` of `defaults`, which must outlive the object.
  KeptSaves(ostrel::platform::Defaults& defaults, QString key);

  // The key of a workspace: "nuvra.keptSaves", or "nuvra.keptSaves." and the workspace id.
  static QString keyOf(const QString& workspaceId);

  // Kept, and on disk, before the call returns.
  void keep(const QString& journalId, const JournalEntry& entry);
  // The entry is stored, or its words went back to the writer.
  void forget(const QString& entryId);
  // The saves of `journalId` kept by an earlier run, oldest first; each is handed out once a run.
  QList<JournalEntry> claim(const QString& journalId);

 private:
  struct Save {
    QString journalId;
    JournalEntry entry;
  };
  QList<Save> read() const;
  void write(const QList<Save>& saves);

  ostrel::platform::Defaults& defaults_;
  QString key_;
  QSet<QString> claimed_;
};

}  // namespace nuvra
