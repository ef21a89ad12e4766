/*
 * Hands out one shared store per journal, remembering all but the primary through weak pointers,
 * so a store dies with its last holder and the next open() makes another.
 */
#include "Nuvra/State/shared_stores.h"

#include "Nuvra/Model/journal.h"

namespace nuvra {

SharedStores::SharedStores(std::shared_ptr<JournalFace> primary, Make make)
    : primary_(std::move(primary)), make_(std::move(make)) {}

std::shared_ptr<JournalFace> SharedStores::open(const QString& journalId, const QString& name) {
  if (journalId == QLatin1String(kRootJournalId)) return primary_;
  if (auto live = live_.value(journalId).lock()) return live;
  auto made = make_(journalId, name);
  live_.insert(journalId, made);
  return made;
}

std::shared_ptr<JournalFace> SharedStores::hold(const QString& journalId, const JournalFace& shown,
                                                const QString& to) {
  if (auto held = held_.value(journalId).lock()) return held;
  NuvraStoreServices services;
  services.keepOnlyWhatIsStored = true;
  services.movingTo = to;
  auto held = makeJournal(shown.entries(), nullptr, shown.zone(), services);
  held_.insert(journalId, held);
  retire(journalId);
  return held;
}

void SharedStores::retire(const QString& journalId) {
  const auto live = live_.take(journalId).lock();
  if (live && live != primary_) live->retire();
}

}  // namespace nuvra
