// Today's page of a journal window: one scrolling column with the composer's place on top and,
// below it, either the whole journal as a stream of days, newest first, or, while the user
// searches, the hits of the search. While the journal is first read, a line under the composer
// says how far the read has come. Clicking a hit leaves the search and opens the hit's day.
//
// The days follow every change of the store; the search runs again only when the query, the
// searching flag or the store's entries change, not on every change of the app state.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QTimeZone>

#include <optional>

#include "Nuvra/State/app_model.h"
#include "Nuvra/Store/entry_search.h"
#include "platform/clock.h"

class QTimer;
class QVBoxLayout;

namespace ostrel::shell {
class SearchWorker;
}

namespace nuvra {

class EntryStream;
class JournalFace;
class ReadingNote;
class SearchResults;

// The search text counts when, trimmed of spaces and tabs at both ends, it is not empty.
bool isSearching(const AppModel& app);

class TodayStream : public QScrollArea {
  Q_OBJECT

 public:
  // `app` must outlive the stream; `now` is its clock.
  TodayStream(AppModel& app, ostrel::platform::NowMs now, QWidget* parent = nullptr);

  // The journal shown, the search its hits come from (may be null: the store then scans its own
  // entries) and the zone its days are local to. The store and search must outlive the stream or
  // be replaced first.
  void setStore(JournalFace* store, const EntrySearch* search, const QTimeZone& zone);
  // The zone the days are local to from now on: the system's changed.
  void setZone(const QTimeZone& zone);
  // With a worker, a typed query is searched 150 ms after the last change, on the worker's thread;
  // the hits shown stay until the newest query's arrive. Without one, each change searches at once.
  void setSearchWorker(ostrel::shell::SearchWorker* worker);
  // Searches the current query without waiting (Return, a chip changed).
  void searchNow();

  // Places `composer` above the stream, in the place kept for it; the stream owns it.
  void setComposer(QWidget* composer);

  EntryStream* entryStream() const { return stream_; }
  SearchResults* searchResults() const { return results_; }
  ReadingNote* readingNote() const { return readingNote_; }
  bool showsResults() const;

 private:
  void storeChanged();
  void appChanged();
  void showDays();
  void runSearch();
  void searchOnWorker(const QString& query);
  void openDay(qint64 ms);

  AppModel& app_;
  ostrel::platform::NowMs now_;
  QPointer<JournalFace> store_;
  const EntrySearch* search_ = nullptr;
  QTimeZone zone_;
  QMetaObject::Connection storeConnection_;
  QVBoxLayout* composerSlot_;
  ReadingNote* readingNote_;
  EntryStream* stream_;
  SearchResults* results_;
  bool daysStale_ = true;
  std::optional<QString> searchedQuery_;  // the query asked for last; none when the hits are stale
  QPointer<ostrel::shell::SearchWorker> worker_;
  QTimer* debounce_;
};

}  // namespace nuvra
