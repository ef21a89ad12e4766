/*
 * Keeps one window's journal id and store in step with SharedStores. Switching, holding and
 * reopening all end in replaceStore(), which swaps the pointer and then signals; the latter two
 * leave the primary store alone.
 */
#include "Nuvra/State/window_session.h"

#include <utility>

namespace nuvra {

// Members are initialised in the order the class declares them: the id is read through `stores`
// before that is moved into stores_, and store_ then reads stores_.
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
  // Slots run directly from here see the new id while store() still gives the old journal.
  emit activeJournalIdChanged();
  replaceStore(open(journalId));
}

void WindowSession::hold(const QString& journalId, const QString& to) {
  if (journalId != activeJournalId_ || store_ == stores_->primary()) return;
  replaceStore(stores_->hold(journalId, *store_, to));
}

void WindowSession::reopen(const QString& journalId) {
  if (journalId != activeJournalId_ || store_ == stores_->primary()) return;
  replaceStore(open(journalId));
}

void WindowSession::replaceStore(std::shared_ptr<JournalFace> next) {
  // The store shown before goes once the views let go of its lists: so it frees them behind the
  // window, not the views here.
  const std::shared_ptr<JournalFace> before = std::exchange(store_, std::move(next));
  emit storeChanged();
}

}  // namespace nuvra

#include "moc_window_session.cpp"
