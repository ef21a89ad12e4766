// The sheet that searches the whole workspace: a chip search field over tasks, journal entries and
// wiki pages, up to 30 ranked hits with their snippets, and the hit chosen opened in this program
// (the local kinds) or by its link. Searches and tag names run on the window's search worker: a
// typed query 150 ms after the last key, a change of the chips at once; the hits shown stay until
// the newest query's arrive. Every presentation starts empty.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OstrelShell/Search/deep_link.h"
#include "OstrelShell/Search/chip_search_state.h"
#include "OstrelShell/Search/search_worker.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace ostrel::shell {

class ChipBar;
class SnippetText;
class SuggestionList;

// "kind/id": a task item and a page of the same id are two rows.
QString rowKey(const SearchHit& hit);
// "Tasks", "Nuvra", "Wiki", or nothing for another kind.
QString kindLabel(const std::string& kind);
// "1 result · ⏎ to open", "0 results · ⏎ to open".
QString resultCountText(size_t count);

// One hit: the kind's icon, the title ("Untitled" without one), the snippet when there is one and
// the kind's label; the whole row takes clicks, and Tab, Return and Space. A screen reader reads
// the title, then the kind and the snippet.
class ResultRow : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ResultRow(const SearchHit& hit, QWidget* parent = nullptr);
  // `kindFont` is looked up once for a whole list: finding a font family is slow.
  ResultRow(const SearchHit& hit, const QFont& kindFont, QWidget* parent = nullptr);

  const SearchHit& hit() const { return hit_; }
  void setHit(const SearchHit& hit);
  QString key() const { return rowKey(hit_); }
  QLabel* title() const { return title_; }
  SnippetText* snippet() const { return snippet_; }
  QLabel* kind() const { return kind_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  SearchHit hit_;
  QWidget* icon_;
  QLabel* title_;
  SnippetText* snippet_;
  QLabel* kind_;
};

class AdvancedSearchView : public QDialog {
  Q_OBJECT

 public:
  struct Options {
    QSet<QString> localKinds;                           // the kinds opened by `onSelectLocal`
    std::function<void(const SearchHit&)> onSelectLocal;
    DeepLink::Openers openers;                          // for the other kinds
  };

  // `worker` may be null or go away: then nothing is found and no tag is offered.
  AdvancedSearchView(SearchWorker* worker, Options options, QWidget* parent = nullptr);

  const ChipSearchState& state() const { return state_; }
  const std::vector<SearchHit>& hits() const { return hits_; }
  QLineEdit* field() const { return field_; }
  QAbstractButton* clearButton() const { return clear_; }
  ChipBar* chipBar() const { return chipBar_; }
  SuggestionList* suggestionList() const { return suggestions_; }
  // The hint over the results: the empty query's, or "No results"; hidden while hits show.
  QLabel* hint() const { return hint_; }
  // Why the tag names being typed could not be listed; hidden while they could.
  QLabel* tagNote() const { return tagNote_; }
  QLabel* countLabel() const { return count_; }
  QPushButton* doneButton() const { return done_; }
  // The rows made so far for the hits shown, in order: rows still missing are made eight at a
  // time, one batch per turn of the event loop.
  QList<ResultRow*> rows() const;
  // Whether a search has been asked for and its hits are not all shown yet.
  bool isSearching() const { return awaitsHits() || rows_.size() < static_cast<qsizetype>(hits_.size()); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makeHeader();
  QWidget* makeFooter();
  void textEdited(const QString& text);
  void chipsChanged();
  void updateTagSuggestions();
  void setTagNames(SearchAnswer<std::vector<std::string>> tags);
  void runSearch();
  void showHits(const std::string& query, std::vector<SearchHit> hits);
  void submit();
  void openHit(const SearchHit& hit);
  void acceptSuggestion(const SearchSuggestion& suggestion);
  void showState();
  void showMiddle();
  void showRows();
  void makeRows();
  // Whether a search has been asked for and its hits are not in yet.
  bool awaitsHits() const;

  QPointer<SearchWorker> worker_;
  Options options_;
  ChipSearchState state_;
  std::vector<SearchHit> hits_;
  std::string shownQuery_;                  // the query whose hits show
  std::optional<std::string> pendingQuery_;  // asked of the worker, not answered yet
  QString failure_;  // why the search of the hits shown failed
  bool openWhenFound_ = false;              // submitted while its search ran
  QLineEdit* field_;
  QAbstractButton* clear_;
  ChipBar* chipBar_;
  QLabel* tagNote_;
  QStackedWidget* middle_;
  SuggestionList* suggestions_;
  QLabel* hint_;
  QWidget* rowsPage_;
  QScrollArea* scroll_;
  QVBoxLayout* rowsLayout_;
  QList<ResultRow*> rows_;
  QLabel* count_;
  QPushButton* done_;
  QTimer* debounce_;
};

}  // namespace ostrel::shell
