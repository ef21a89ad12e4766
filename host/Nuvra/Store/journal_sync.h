// JournalSync: what stores tell each other through the notification centre.
//
// A store posts after every write it makes; every other store, whatever its journal, refreshes the
// workspace's open conflicts, and another store of the journal named reloads what it names. The
// windows of one journal share its one store, so no notice goes between them: another store of the
// journal is one of another workspace (each has a default journal), which reloads from its own
// database, or a post made for the folder work. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/notification_center.h"

namespace nuvra {

class JournalSync final : public QObject {
  Q_OBJECT

 public:
  // Posted after every write of a database-backed store; user info "journalId" (text) and "sender"
  // (the posting store as a QObject*). Without "journalId" only the open conflicts changed. Every
  // store refreshes its conflicts on it; the other stores of the journal also reload their entries,
  // only those named in "documentIds" and "createdIds" (text lists) when these are there. With
  // "behind" (true) instead, many days may have changed at once: they list the journal and write
  // its changed days on the mount's event queue, so that the window never waits on the files.
  static constexpr const char* kJournalDidChange = "BrackwheelNuvra.journalDidChange";

  // Posts as `store`, its parent, and ignores the posts of `store`.
  JournalSync(ostrel::platform::NotificationCenter& center, const QString& journalId, QObject* store);

  // The journal changed: the other stores reload the entries named, or all of them when none is.
  void postJournalChanged(const QStringList& changedIds = {}, const QStringList& createdIds = {});
  // Only the open conflicts changed: no journal is named.
  void postConflictsChanged();
  // From now on the other stores' posts are heard through the signals below.
  void listen();

 signals:
  // For a post of another store of this journal, one of these three, then conflictsChanged().
  void reloadAll();
  void reloadSome(const QStringList& changedIds, const QStringList& createdIds);
  void reloadBehind();
  // For every post of another store, whatever its journal.
  void conflictsChanged();

 private:
  void heard(const QString& name, const QVariantMap& info);

  ostrel::platform::NotificationCenter& center_;
  QString journalId_;
  QObject* store_;
};

}  // namespace nuvra
