// A window's journal selection: the journal the window shows and that journal's store. Changed
// only through switchTo(). Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "Nuvra/Store/nuvra_store.h"

namespace nuvra {

class WindowSession : public QObject {
  Q_OBJECT

 public:
  // A new store of another journal of the workspace session, by the journal's id and name.
  using MakeScoped = std::function<std::shared_ptr<NuvraStore>(const QString& journalId, const QString& name)>;
  using NameForJournal = std::function<QString(const QString& journalId)>;

  // Starts on the primary store's journal.
  WindowSession(std::shared_ptr<NuvraStore> primaryStore, MakeScoped makeScoped,
                NameForJournal nameForJournal, QObject* parent = nullptr);

  const QString& activeJournalId() const { return activeJournalId_; }
  NuvraStore& store() const { return *store_; }

  // Shows another journal: the primary store for "root-journal", else a new store from the
  // session's factory. The journal already shown changes nothing.
  void switchTo(const QString& journalId);
  // While the shown journal's day files move to another folder, its store is let go: the window
  // shows the entries as they were from a store with neither database nor folder, which keeps no
  // new entry. Any other journal changes nothing.
  void hold(const QString& journalId);
  // Once they moved: a new store of the shown journal, on the folder its name now gives.
  void reopen(const QString& journalId);

 signals:
  void activeJournalIdChanged();
  void storeChanged();

 private:
  void retireShown();

  QString activeJournalId_;
  std::shared_ptr<NuvraStore> store_;
  std::shared_ptr<NuvraStore> primaryStore_;
  MakeScoped makeScoped_;
  NameForJournal nameForJournal_;
};

}  // namespace nuvra
