/*
 * Shows either the days or the search hits and keeps a mark for each that says when it is out of
 * date: daysStale_ for the days, searchedQuery_ for the hits. A new store, zone, worker, query or
 * searching flag ends in appChanged(), which compares the marks with the state, does the work
 * needed, then shows one widget and hides the other. The hits come from the worker when there is
 * one, and otherwise from the store on this thread.
 */
#include "Nuvra/Views/today_stream.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "Nuvra/Store/entry_scan.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Views/entry_hits.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/reading_note.h"
#include "Nuvra/Views/search_results.h"
#include "OstrelShell/Search/search_worker.h"

namespace nuvra {

namespace {

bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

constexpr int kTypingPauseMs = 150;

}  // namespace

bool isSearching(const AppModel& app) {
  // all_of is true for an empty range, so "" is no search, just as "  " is not.
  return app.searching() && !std::all_of(app.query().begin(), app.query().end(), isSpaceOrTab);
}

TodayStream::TodayStream(AppModel& app, ostrel::platform::NowMs now, QWidget* parent)
    : QScrollArea(parent),
      app_(app),
      now_(std::move(now)),
      composerSlot_(new QVBoxLayout),
      readingNote_(new ReadingNote),
      stream_(new EntryStream(app)),
      results_(new SearchResults),
      debounce_(new QTimer(this)) {
  debounce_->setSingleShot(true);
  debounce_->setInterval(kTypingPauseMs);
  connect(debounce_, &QTimer::timeout, this, &TodayStream::runSearch);
  QVBoxLayout* layout = readingColumn(*this, 24);
  composerSlot_->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(composerSlot_);
  layout->addWidget(readingNote_);
  layout->addWidget(stream_);
  layout->addWidget(results_);

  connect(results_, &SearchResults::selected, this, [this](const SearchHit& hit) { openDay(hit.createdAtMs); });
  connect(&app_, &AppModel::queryChanged, this, &TodayStream::appChanged);
  connect(&app_, &AppModel::searchingChanged, this, &TodayStream::appChanged);
  stream_->followScrolling(this);
  // daysStale_ starts true, so outside a search this fills the stream at once, with no days while
  // there is no store.
  appChanged();
}

void TodayStream::setStore(JournalFace* store, const EntrySearch* search, const QTimeZone& zone) {
  // Without this, the former store's changes would still mark the new one's days stale, and
  // setting the same store twice would connect it twice.
  disconnect(storeConnection_);
  store_ = store;
  search_ = search;
  zone_ = zone;
  if (store_) storeConnection_ = connect(store_, &JournalFace::changed, this, &TodayStream::storeChanged);
  readingNote_->setStore(store);
  storeChanged();
}

void TodayStream::setZone(const QTimeZone& zone) {
  if (zone == zone_) return;
  zone_ = zone;
  // The search is not run again for a new zone; during one, the days stay stale until it ends.
  daysStale_ = true;
  appChanged();
}

void TodayStream::setSearchWorker(ostrel::shell::SearchWorker* worker) {
  worker_ = worker;
  searchedQuery_.reset();
  appChanged();
}

void TodayStream::searchNow() {
  // The timer may still run though the query is the one searched last: typing "ab", pausing, then
  // typing "abc" and going back to "ab" leaves it running.
  if (isSearching(app_) && (debounce_->isActive() || searchedQuery_ != app_.query())) runSearch();
}

void TodayStream::setComposer(QWidget* composer) { composerSlot_->addWidget(composer); }

bool TodayStream::showsResults() const { return !results_->isHidden(); }

void TodayStream::storeChanged() {
  daysStale_ = true;
  searchedQuery_.reset();
  appChanged();
}

void TodayStream::appChanged() {
  const bool searching = isSearching(app_);
  if (searching && searchedQuery_ != app_.query()) {
    if (worker_) {
      // start() on a running timer begins the pause again, so typing on puts the search off.
      debounce_->start();
    } else {
      runSearch();
    }
  }
  if (!searching && daysStale_) showDays();
  stream_->setVisible(!searching);
  results_->setVisible(searching);
}

void TodayStream::showDays() {
  const qint64 nowMs = now_();
  stream_->setDays(store_ ? store_->days(zone_, nowMs) : QList<EntryDay>{}, nowMs,
                   store_ ? store_->pendingIds() : QSet<QString>{});
  daysStale_ = false;
}

void TodayStream::runSearch() {
  debounce_->stop();
  // Set before the worker's answer arrives, so that appChanged() does not ask again for the same
  // query meanwhile.
  searchedQuery_ = app_.query();
  if (worker_) {
    searchOnWorker(app_.query());
    return;
  }
  const EntryHits found = store_ ? store_->findHits(app_.query(), search_) : EntryHits(QList<SearchHit>{});
  found ? results_->setHits(*found) : results_->showFailure(found.error());
}

// The hits shown stay until these arrive; an answer overtaken by a newer query is dropped.
void TodayStream::searchOnWorker(const QString& query) {
  // Both shared, not copied: the worker reads them while this thread may replace its own.
  const QList<JournalEntry> entries = store_ ? store_->entries() : QList<JournalEntry>{};
  const bool hasStore = store_ != nullptr;
  using Answer = ostrel::shell::SearchAnswer<QList<SearchHit>>;
  worker_->request<Answer>(
      ostrel::shell::SearchWorker::Lane::hits,
      [query, entries, hasStore](const ostrel::shell::WorkspaceSearch& search) -> Answer {
        const QStringView trimmed = trimSpacesAndTabs(query);
        // The timer is not stopped when a search ends, so a blank query can reach this point; it
        // gives an empty list.
        if (!hasStore || trimmed.isEmpty()) return QList<SearchHit>{};
        if (!search.isBacked()) return scanHits(entries, trimmed);
        auto found = search.documents(trimmed.toString(), QStringLiteral("log"), 50);
        if (!found) return ostrel::err(found.error());
        return entryHits(*found);
      },
      this, [this](Answer hits) { hits ? results_->setHits(*hits) : results_->showFailure(hits.error()); });
}

void TodayStream::openDay(qint64 ms) {
  app_.setSearching(false);
  app_.setQuery(QString());
  app_.setView(NuvraView::day(ms));
}

}  // namespace nuvra

#include "moc_today_stream.cpp"
