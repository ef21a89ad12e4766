// JournalMoves: the moves of journal folders that began and have not ended. A rename that gives a
// journal another folder is recorded here, on disk, before the database takes the new name, and
// forgotten once every day file has moved; so a move that a kill, a crash or a quit cut short is
// found, and finished, at the next start. Until a journal's move has ended its day files stand in
// two folders: its stores neither read nor write them (moving()).
//
// Threads: the record lives in the user defaults and is read and written on the main thread only
// (record, forget, recorded); moving and settled may be called on any thread.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <mutex>

#include "platform/defaults.h"
#include "result/result.h"

namespace nuvra {

class JournalMoves {
 public:
  struct Move {
    QString journalId;
    QString from;  // the folder prefix the day files leave ("Journals/trip/")
    QString to;    // the one they go to
    friend bool operator==(const Move&, const Move&) = default;
  };

  // Kept under `key` of `defaults`, which must outlive the object. The moves an earlier run
  // recorded count as moving from here on.
  JournalMoves(ostrel::platform::Defaults& defaults, QString key);

  // The key of a workspace: "nuvra.journalMoves", or "nuvra.journalMoves." and the workspace id.
  static QString keyOf(const QString& workspaceId);

  // The moves recorded and not forgotten, in the order they began.
  QList<Move> recorded() const;
  // Records the move, on disk before it returns, and the journal counts as moving. Fails, with
  // why in a sentence, when the defaults could not be written.
  ostrel::Result<void, QString> record(const Move& move);
  // The journal's move ended, or never began: no longer recorded, nor moving.
  void forget(const QString& journalId);

  // Whether the journal's day files are still moving.
  bool moving(const QString& journalId) const;
  // Every day file of the journal that could move has moved: its stores may read and write its
  // folder again, ahead of the record being forgotten on the main thread.
  void settled(const QString& journalId);

 private:
  void write(const QList<Move>& moves);

  ostrel::platform::Defaults& defaults_;
  QString key_;
  mutable std::mutex lock_;
  QSet<QString> moving_;  // lock_
};

}  // namespace nuvra
