// The user-interface state of the whole application, one object shared by every window and the
// menu commands: which view the journal windows show, the composer's draft, the journal search and
// the sheets. Choosing a day or opening a sheet in one window does the same in all of them.
// Nothing here is kept across launches but the draft, which the application keeps. Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "Nuvra/Model/journal_entry.h"

namespace nuvra {

// The detail of a journal window.
struct NuvraView {
  enum class Kind { today, activity, day };
  Kind kind = Kind::today;
  qint64 date = 0;  // day only: milliseconds since 1970, whatever the caller put in

  static NuvraView today() { return {}; }
  static NuvraView activity() { return {Kind::activity, 0}; }
  static NuvraView day(qint64 dateMs) { return {Kind::day, dateMs}; }

  // Equal by case, and days by their exact date.
  friend bool operator==(const NuvraView& a, const NuvraView& b) {
    return a.kind == b.kind && (a.kind != Kind::day || a.date == b.date);
  }
};

class AppModel : public QObject {
  Q_OBJECT

 public:
  explicit AppModel(QObject* parent = nullptr) : QObject(parent) {}

  // Every setter announces its change, also when the value stays the same, so every window redraws.
  const NuvraView& view() const { return view_; }
  void setView(const NuvraView& view);
  const QString& draft() const { return draft_; }
  void setDraft(const QString& draft);
  const QString& query() const { return query_; }
  void setQuery(const QString& query);
  bool searching() const { return searching_; }
  void setSearching(bool searching);
  bool showingAdvancedSearch() const { return showingAdvancedSearch_; }
  void setShowingAdvancedSearch(bool showing);
  bool showingJump() const { return showingJump_; }
  void setShowingJump(bool showing);
  bool showingConflictRecovery() const { return showingConflictRecovery_; }
  void setShowingConflictRecovery(bool showing);
  const std::optional<JournalEntry>& revisionHistoryEntry() const { return revisionHistoryEntry_; }
  void setRevisionHistoryEntry(const std::optional<JournalEntry>& entry);

  // Focus requests only grow; a field takes the focus whenever its number changes.
  qint64 composerFocusRequests() const { return composerFocusRequests_; }
  qint64 searchFocusRequests() const { return searchFocusRequests_; }

  // Today's view, then one more composer focus request.
  void focusComposer();
  // Today's view, then one more search focus request.
  void focusSearch();
  // Appends `text` to the draft, after one space unless the draft is empty or ends in a space or a
  // line feed; announces draftInserted() for the caret to go after it; then focusComposer().
  void insertIntoDraft(const QString& text);
  // Searches for "#" + tag, or clears the search when exactly that query is already set; shows today.
  void toggleTag(const QString& tag);

 signals:
  void viewChanged();
  void draftChanged();
  // insertIntoDraft() appended to the draft: the writing goes on at its end.
  void draftInserted();
  void composerFocusRequested();
  void queryChanged();
  void searchingChanged();
  void searchFocusRequested();
  void showingAdvancedSearchChanged();
  void showingJumpChanged();
  void showingConflictRecoveryChanged();
  void revisionHistoryEntryChanged();

 private:
  NuvraView view_;
  QString draft_;
  qint64 composerFocusRequests_ = 0;
  QString query_;
  bool searching_ = false;
  qint64 searchFocusRequests_ = 0;
  bool showingAdvancedSearch_ = false;
  bool showingJump_ = false;
  bool showingConflictRecovery_ = false;
  std::optional<JournalEntry> revisionHistoryEntry_;
};

}  // namespace nuvra
