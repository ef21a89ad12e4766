#include "Nuvra/State/window_session.h"

namespace nuvra {

WindowSession::WindowSession(std::shared_ptr<SharedStores> stores, NameForJournal nameForJournal, QObject* parent)
    : QObject(parent),
      activeJournalId_(stores->primary()->journalId()),
      stores_(std::move(stores)),
      store_(stores_->primary()),
      nameForJournal_(std::move(nameForJournal)) {}

std::shared_ptr<JournalFace> WindowSession::open(const QString& journalId) const {
  return stores_->open(journalId, nameForJournal_ ? nameForJournal_(journalId) : QString());
}

void WindowSession::switchTo(const QString& journalId) {
  if (journalId == activeJournalId_) return;
  activeJournalId_ = journalId;
  emit activeJournalIdChanged();
  store_ = open(journalId);
  emit storeChanged();
}

void WindowSession::hold(const QString& journalId) {
  if (journalId != activeJournalId_ || store_ == stores_->primary()) return;
  store_ = stores_->hold(journalId, *store_);
  emit storeChanged();
}

void WindowSession::reopen(const QString& journalId) {
  if (journalId != activeJournalId_ || store_ == stores_->primary()) return;
  store_ = open(journalId);
  emit storeChanged();
}

}  // namespace nuvra

#include "moc_window_session.cpp"
