// JournalStore: the workspace's list of journals, and the one way the journal views create, rename
// and delete journals. It reads and writes through the core's journals facade; without one (an
// in-memory session) the list stays empty and every change is refused. Every failure comes back
// as a sentence the window shows, with the core's reason: a change or a count gives it to the
// sheet that asked; a list that cannot be set up or read stays as it was and says why through
// openingProblems() and listFailed, for the window's problem banner. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/journal_moves.h"
#include "OstrelBinding/ostrel_records.h"
#include "platform/clock.h"

namespace nuvra {

class JournalStore final : public QObject {
  Q_OBJECT

 public:
  using Facade = ostrel::binding::records::JournalsFacadeProtocol;
  // Whether the mounted folder holds day files under a journal folder prefix ("Journals/trip/").
  using HoldsDayFiles = std::function<bool(const QString& prefix)>;

  // With a facade, makes sure the default journal exists, then loads the list; a failure of either
  // is kept in openingProblems(). Every change hands the core one reading of `now` as both its
  // time and its logical clock.
  JournalStore(std::shared_ptr<const Facade> facade, QString deviceId,
               ostrel::platform::NowMs now = ostrel::platform::wallClockMs, QObject* parent = nullptr);

  // The live journals, oldest first: the default journal leads.
  const QList<Journal>& journals() const { return journals_; }
  const QString& deviceId() const { return deviceId_; }
  // The session hands it the mounted folder's contents; without it only the listed journals count.
  void setHoldsDayFiles(HoldsDayFiles holds) { holdsDayFiles_ = std::move(holds); }
  // Where a rename records the move of the journal's day files before the database takes the new
  // name; without it nothing is recorded.
  void setMoves(std::shared_ptr<JournalMoves> moves) { moves_ = std::move(moves); }

  // Why making sure of the default journal or reading the list failed while this was made, in order.
  const QStringList& openingProblems() const { return openingProblems_; }

  // Lists the journals again; on failure the list stays as it was and listFailed says why.
  void reload();

  // The journal's name; "Journal" for an id not in the list.
  QString name(const QString& journalId) const;
  // The journal's name for its archive folder; empty for an id not in the list.
  QString archiveName(const QString& journalId) const;

  // Why a journal named `name` cannot have its own folder: another live journal's folder has that
  // prefix, or the mounted folder already holds day files there. None when it can; `journalId` is
  // the journal being renamed (empty for a new one), which keeps its own folder.
  std::optional<QString> folderConflict(const QString& name, const QString& journalId = {}) const;

  // The calls below fail, with why in a sentence, without a facade, for a blank name, a folder
  // conflict (its own sentence), the default journal, or when the core fails; then the list is as
  // it was. A rename also fails while the journal's day files are still moving, or when their
  // move cannot be recorded.

  // A new journal with the trimmed name, its folder node under `mountParentId`.
  CoreResult<Journal> create(const QString& name, const std::optional<QString>& mountParentId = std::nullopt);
  // Not for the default journal: its name is fixed. A new folder prefix is recorded as a move
  // first, then announced by journalFolderMoving.
  CoreResult<void> rename(const QString& journalId, const QString& name);
  // Deletes the journal, moving its entries to the default journal; their number. Not for the
  // default journal. Announced by journalDeleted.
  CoreResult<qint64> deleteJournal(const QString& journalId);
  // The journal's live entries.
  CoreResult<qint64> entryCount(const QString& journalId) const;

 signals:
  void journalsChanged();
  // After a rename that gives the journal another folder: its day files are still under `from`.
  void journalFolderMoving(const QString& journalId, const QString& from, const QString& to);
  // After a delete: the journal's entries are the default journal's; its day files are still
  // under `prefix`.
  void journalDeleted(const QString& journalId, const QString& prefix);
  // reload() could not read the list: `problem` says why.
  void listFailed(const QString& problem);

 private:
  const Journal* find(const QString& journalId) const;
  // Why a change to the journal with the trimmed name cannot be asked of the core, if it cannot.
  std::optional<QString> refusal(const QString& trimmed, const QString& journalId) const;
  // The list as the core has it, or why it could not be read.
  CoreResult<QList<Journal>> listed() const;

  QList<Journal> journals_;
  QStringList openingProblems_;
  std::shared_ptr<const Facade> facade_;
  HoldsDayFiles holdsDayFiles_;
  std::shared_ptr<JournalMoves> moves_;
  QString deviceId_;
  ostrel::platform::NowMs now_;
};

}  // namespace nuvra
