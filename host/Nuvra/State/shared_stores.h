// The stores of one workspace database's journals: one a journal, shared by every window that shows
// it and by whatever else saves to it, and living while any of them holds it. So a journal has one
// engine, one state and one set of pending saves, whichever windows show it. Main thread only.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "Nuvra/Store/journal_face.h"

namespace nuvra {

class SharedStores {
 public:
  // A new store of a journal other than the default one, by the journal's id and name.
  using Make = std::function<std::shared_ptr<JournalFace>(const QString& journalId, const QString& name)>;

  // `primary` is the default journal's, held as long as this.
  SharedStores(std::shared_ptr<JournalFace> primary, Make make);

  const std::shared_ptr<JournalFace>& primary() const { return primary_; }
  // The journal's store: the primary one for the default journal, else the one a holder keeps, else
  // a new one.
  std::shared_ptr<JournalFace> open(const QString& journalId, const QString& name);
  // As the journal's day files begin to move to the folder `to`, until their move is queued: one
  // stand-in for every holder, with the entries `shown` had, neither database nor folder, and a save
  // refused at once, saying why. The journal's own store takes nothing more in and is forgotten, so
  // that the next open makes one on the new folder.
  std::shared_ptr<JournalFace> hold(const QString& journalId, const JournalFace& shown, const QString& to);
  // The journal is deleted: its store takes nothing more in, and is forgotten.
  void retire(const QString& journalId);

 private:
  std::shared_ptr<JournalFace> primary_;
  Make make_;
  QHash<QString, std::weak_ptr<JournalFace>> live_;
  QHash<QString, std::weak_ptr<JournalFace>> held_;
};

}  // namespace nuvra
