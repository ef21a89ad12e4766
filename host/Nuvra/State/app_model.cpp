/*
 * Stores the shared interface state and signals after each write, so slots read the new value. The
 * compound actions go through the plain setters, and each brings up today's view as part of its
 * work.
 */
#include "Nuvra/State/app_model.h"

namespace nuvra {

void AppModel::setView(const NuvraView& view) {
  view_ = view;
  emit viewChanged();
}

void AppModel::setDraft(const QString& draft) {
  draft_ = draft;
  emit draftChanged();
}

void AppModel::setQuery(const QString& query) {
  query_ = query;
  emit queryChanged();
}

void AppModel::setSearching(bool searching) {
  searching_ = searching;
  emit searchingChanged();
}

void AppModel::setShowingAdvancedSearch(bool showing) {
  showingAdvancedSearch_ = showing;
  emit showingAdvancedSearchChanged();
}

void AppModel::setShowingJump(bool showing) {
  showingJump_ = showing;
  emit showingJumpChanged();
}

void AppModel::setShowingConflictRecovery(bool showing) {
  showingConflictRecovery_ = showing;
  emit showingConflictRecoveryChanged();
}

void AppModel::setRevisionHistoryEntry(const std::optional<JournalEntry>& entry) {
  revisionHistoryEntry_ = entry;
  emit revisionHistoryEntryChanged();
}

void AppModel::focusComposer() {
  setView(NuvraView::today());
  // Raised before the signal, so a slot connected directly already reads the new number.
  ++composerFocusRequests_;
  emit composerFocusRequested();
}

void AppModel::focusSearch() {
  setView(NuvraView::today());
  ++searchFocusRequests_;
  emit searchFocusRequested();
}

void AppModel::insertIntoDraft(const QString& text) {
  QString draft = draft_;
  if (!draft.isEmpty() && !draft.endsWith(u' ') && !draft.endsWith(u'\n')) draft += u' ';
  setDraft(draft + text);
  emit draftInserted();
  focusComposer();
}

void AppModel::toggleTag(const QString& tag) {
  const QString tagQuery = QStringLiteral("#") + tag;
  setView(NuvraView::today());
  // The match is exact: with "#work" set, toggling work clears the search, while "#Work" would be
  // replaced by "#work". The query is set before the searching flag, so searchingChanged finds it
  // in place.
  if (query_ == tagQuery) {
    setQuery(QString());
    setSearching(false);
  } else {
    setQuery(tagQuery);
    setSearching(true);
  }
}

}  // namespace nuvra

#include "moc_app_model.cpp"
