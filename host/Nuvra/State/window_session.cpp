#include "Nuvra/State/window_session.h"

#include "Nuvra/Model/journal.h"

namespace nuvra {

WindowSession::WindowSession(std::shared_ptr<NuvraStore> primaryStore, MakeScoped makeScoped,
                             NameForJournal nameForJournal, QObject* parent)
    : QObject(parent),
      activeJournalId_(primaryStore->journalId()),
      store_(primaryStore),
      primaryStore_(std::move(primaryStore)),
      makeScoped_(std::move(makeScoped)),
      nameForJournal_(std::move(nameForJournal)) {}

void WindowSession::switchTo(const QString& journalId) {
  if (journalId == activeJournalId_) return;
  activeJournalId_ = journalId;
  emit activeJournalIdChanged();
  retireShown();
  store_ = journalId == QLatin1String(kRootJournalId)
               ? primaryStore_
               : makeScoped_(journalId, nameForJournal_ ? nameForJournal_(journalId) : QString());
  emit storeChanged();
}

void WindowSession::hold(const QString& journalId) {
  if (journalId != activeJournalId_ || store_ == primaryStore_) return;
  NuvraStoreServices services;
  services.keepOnlyWhatIsStored = true;
  auto held = std::make_shared<NuvraStore>(store_->entries(), nullptr, store_->zone(), services);
  retireShown();
  store_ = std::move(held);
  emit storeChanged();
}

void WindowSession::reopen(const QString& journalId) {
  if (journalId != activeJournalId_ || store_ == primaryStore_) return;
  retireShown();
  store_ = makeScoped_(journalId, nameForJournal_ ? nameForJournal_(journalId) : QString());
  emit storeChanged();
}

void WindowSession::retireShown() {
  // Each window's store of another journal is its own; the primary store is the session's.
  if (store_ != primaryStore_) store_->retire();
}

}  // namespace nuvra

#include "moc_window_session.cpp"
