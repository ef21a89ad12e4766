// JournalSync: what the stores of one workspace tell each other through its notification centre.
//
// A store posts after every write it makes, naming the entries written: another store of the
// journal named reloads those, and when the open conflicts changed, every other store, whatever its
// journal, refreshes the workspace's conflicts. The windows of one journal share its one store, so
// no notice goes between them, and a workspace's stores are given a centre of their own, so no
// notice reaches another workspace, whose database did not change. Main thread only.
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
  // (the posting store as a QObject*). Without "journalId" only the open conflicts changed; with it,
  // "conflicts" (true) says they changed too. Every store refreshes its conflicts when they changed;
  // the other stores of the journal reload their entries, only those named in "documentIds" and
  // "createdIds" (text lists) when these are there.
  static constexpr const char* kJournalDidChange = "BrackwheelNuvra.journalDidChange";

  // Posts as `store`, its parent, and ignores the posts of `store`.
  JournalSync(ostrel::platform::NotificationCenter& center, const QString& journalId, QObject* store);

  // The journal changed: the other stores reload the entries named, or all of them when none is;
  // `conflicts`: the open conflicts changed too.
  void postJournalChanged(const QStringList& changedIds = {}, const QStringList& createdIds = {},
                          bool conflicts = false);
  // Only the open conflicts changed: no journal is named.
  void postConflictsChanged();
  // From now on the other stores' posts are heard through the signals below.
  void listen();

 signals:
  // For a post of another store of this journal, one of these two.
  void reloadAll();
  void reloadSome(const QStringList& changedIds, const QStringList& createdIds);
  // After a post of another store, whatever its journal, that says the conflicts changed.
  void conflictsChanged();

 private:
  void heard(const QString& name, const QVariantMap& info);

  ostrel::platform::NotificationCenter& center_;
  QString journalId_;
  QObject* store_;
};

}  // namespace nuvra
