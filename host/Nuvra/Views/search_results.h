// The hits of the journal search as clickable rows, each with its date stamp and its highlighted
// snippet, a divider under each; "No results" when there are none, and why when the search failed.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QWidget>

#include "Nuvra/Store/entry_search.h"

class QLabel;
class QVBoxLayout;

namespace ostrel::shell {
class SnippetText;
}

namespace nuvra {

// "EEE d MMM · HH:mm" of an instant, in the user's locale and time zone.
QString searchStamp(qint64 ms);

// One hit: the whole rectangle takes clicks. From the keyboard Return or Space open it, and Up and
// Down go to the hit above or below.
class SearchHitRow : public QAbstractButton {
  Q_OBJECT

 public:
  // `stampFont` is looked up once for all rows: finding a font family is slow.
  SearchHitRow(const SearchHit& hit, const QFont& stampFont, QWidget* parent = nullptr);

  const SearchHit& hit() const { return hit_; }
  void setHit(const SearchHit& hit);
  QLabel* stamp() const { return stamp_; }
  ostrel::shell::SnippetText* snippet() const { return snippet_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  SearchHit hit_;
  QLabel* stamp_;
  ostrel::shell::SnippetText* snippet_;
};

class SearchResults : public QWidget {
  Q_OBJECT

 public:
  explicit SearchResults(QWidget* parent = nullptr);

  // The rows, in the order given. Rows already made are given the new hits rather than made anew;
  // rows left over are hidden for the next hits. Rows still missing are made eight at a time,
  // one batch per turn of the event loop, so that a long first list does not hold up the window.
  void setHits(const QList<SearchHit>& hits);
  // No rows, and why the search failed where "No results" stands.
  void showFailure(const QString& why);
  const QList<SearchHit>& hits() const { return hits_; }
  // The rows made so far for the current hits, in their order.
  QList<SearchHitRow*> rows() const;
  QLabel* emptyLabel() const { return empty_; }

 signals:
  void selected(const SearchHit& hit);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void makeRows();
  void applyColors();

  QList<SearchHit> hits_;
  QList<SearchHitRow*> rows_;  // each followed by its divider in the layout
  QVBoxLayout* layout_;
  QLabel* empty_;
  QWidget* list_;
  QFont stampFont_;
};

}  // namespace nuvra
