// A window's journal selection: the journal the window shows and that journal's store, which the
// window shares with whatever else shows or saves to the journal. Changed only through switchTo().
// Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "Nuvra/State/shared_stores.h"

namespace nuvra {

class WindowSession : public QObject {
  Q_OBJECT

 public:
  using NameForJournal = std::function<QString(const QString& journalId)>;

  // Starts on the primary store's journal.
  WindowSession(std::shared_ptr<SharedStores> stores, NameForJournal nameForJournal, QObject* parent = nullptr);

  const QString& activeJournalId() const { return activeJournalId_; }
  JournalFace& store() const { return *store_; }

  // Shows another journal, through its shared store; the store shown before is let go here, and
  // lives on while another holds it. The journal already shown changes nothing.
  void switchTo(const QString& journalId);
  // As the shown journal's day files begin to move to the folder `to`, its store is let go: the
  // window shows the journal's stand-in (SharedStores::hold). Any other journal changes nothing.
  void hold(const QString& journalId, const QString& to);
  // Once their move is queued: the journal's store on the folder its name now gives, whose reads
  // and saves follow the move.
  void reopen(const QString& journalId);

 signals:
  void activeJournalIdChanged();
  void storeChanged();

 private:
  std::shared_ptr<JournalFace> open(const QString& journalId) const;
  void replaceStore(std::shared_ptr<JournalFace> next);

  QString activeJournalId_;
  std::shared_ptr<SharedStores> stores_;
  std::shared_ptr<JournalFace> store_;
  NameForJournal nameForJournal_;
};

}  // namespace nuvra
