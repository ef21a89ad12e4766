/*
 * Shows search hits as a column of clickable rows, each with a time stamp and a snippet. setHits
 * refills the rows that exist, hides the spare ones and leaves makeRows to build missing ones in
 * batches, one per turn of the event loop. Rows are kept for reuse and never removed, so rows_ may
 * be longer or shorter than hits_. A click emits the hit its row holds at that moment.
 */
#include "Nuvra/Views/search_results.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "Nuvra/Views/row_focus.h"
#include "OstrelShell/Chrome/focus_ring.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Search/snippet_text.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
using Fairglow::ColorName;

namespace {

void setTextColor(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(name));
  widget->setPalette(palette);
  // Inside a button a label would otherwise take the button's text colour.
  widget->setForegroundRole(QPalette::WindowText);
}

constexpr int kRingRoom = 6;
constexpr qsizetype kRowsPerTurn = 8;  // a window full

void setLineColor(QWidget* line) {
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, Fairglow::color(ColorName::borderDivider));
  line->setPalette(palette);
}

QWidget* divider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  setLineColor(line);
  return line;
}

}  // namespace

QString searchStamp(qint64 ms) {
  // Quoted: the formatter reads unquoted literal text byte by byte.
  static const ostrel::shell::SuiteDateFormatter stamp("EEE d MMM '·' HH:mm");
  return stamp.format(QDateTime::fromMSecsSinceEpoch(ms));
}

SearchHitRow::SearchHitRow(const SearchHit& hit, const QFont& stampFont, QWidget* parent)
    : QAbstractButton(parent), stamp_(new QLabel), snippet_(new ostrel::shell::SnippetText(QString(), 17)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kRingRoom, kRingRoom, kRingRoom, kRingRoom);  // the focus ring's room
  layout->setSpacing(2);
  stamp_->setFont(stampFont);
  setTextColor(stamp_, ColorName::fgFaint);
  layout->addWidget(stamp_);
  snippet_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  layout->addWidget(snippet_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // the ring marks the keyboard's place, not the last click
  setHit(hit);
}

void SearchHitRow::setHit(const SearchHit& hit) {
  hit_ = hit;
  stamp_->setText(searchStamp(hit.createdAtMs));
  snippet_->setSnippet(hit.snippet);
  QString snippetText;
  // The snippet is split into runs for drawing; joining their text gives a screen reader the words
  // alone.
  for (const ostrel::shell::SnippetRun& run : ostrel::shell::SnippetText::runs(hit.snippet)) snippetText += run.text;
  setAccessibleName(stamp_->text() + QStringLiteral(", ") + snippetText);
}

void SearchHitRow::paintEvent(QPaintEvent*) {
  // The labels draw everything else.
  if (!hasFocus()) return;
  QPainter painter(this);
  ostrel::shell::paintFocusRing(painter, rect());
}

void SearchHitRow::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter carries KeypadModifier, so that one is ignored here. With another modifier
  // held, the key goes to the base class.
  if (!(event->modifiers() & ~Qt::KeypadModifier)) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: click(); return;
      case Qt::Key_Up:
      // The key counts as handled even at the first or last row, where the focus stays put.
      case Qt::Key_Down: focusRowBeside(this, event->key() == Qt::Key_Up ? -1 : 1); return;
      default: break;
    }
  }
  QAbstractButton::keyPressEvent(event);
}

SearchResults::SearchResults(QWidget* parent)
    : QWidget(parent),
      layout_(new QVBoxLayout),
      empty_(new QLabel(tr("No results"))),
      list_(new QWidget),
      stampFont_(ostrel::shell::FairglowType::mono(12)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QFont font = empty_->font();
  font.setPixelSize(13);
  empty_->setFont(font);
  setTextColor(empty_, ColorName::fgFaint);
  outer->addWidget(empty_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(12);
  list_->setLayout(layout_);
  outer->addWidget(list_);
  setHits({});
}

void SearchResults::setHits(const QList<SearchHit>& hits) {
  hits_ = hits;
  const qsizetype shown = hits_.size();
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    SearchHitRow* row = rows_[i];
    if (i < shown) row->setHit(hits_[i]);
    row->setVisible(i < shown);
    // The layout alternates rows and dividers, so row i sits at 2i and its divider at 2i + 1: row
    // 3 is item 6, its line item 7. Adding other items to this layout would break the count.
    layout_->itemAt(static_cast<int>(2 * i + 1))->widget()->setVisible(i < shown);
  }
  // Clears a message that showFailure may have left.
  empty_->setText(tr("No results"));
  empty_->setVisible(hits_.isEmpty());
  list_->setVisible(!hits_.isEmpty());
  makeRows();
}

void SearchResults::showFailure(const QString& why) {
  // This must come first, as it resets the label's text.
  setHits({});
  empty_->setText(tr("The search could not be run: %1").arg(why));
}

void SearchResults::makeRows() {
  // With 20 hits and no rows, successive turns end at 8, 16 and 20. With more rows than hits, the
  // end lies before the start and nothing is made.
  const qsizetype end = std::min(hits_.size(), rows_.size() + kRowsPerTurn);
  for (qsizetype i = rows_.size(); i < end; ++i) {
    auto* row = new SearchHitRow(hits_[i], stampFont_);
    // Captures the row instead of the hit, since setHits may give the row another hit later.
    connect(row, &SearchHitRow::clicked, this, [this, row] { emit selected(row->hit()); });
    layout_->addWidget(row);
    layout_->addWidget(divider());
    rows_.append(row);
  }
  // The zero timer lets pending events run between batches. If setHits comes in between, the
  // queued turn works from the new hits_, and it does not fire once this widget is destroyed.
  if (rows_.size() < hits_.size()) QTimer::singleShot(0, this, &SearchResults::makeRows);
}

void SearchResults::applyColors() {
  setTextColor(empty_, ColorName::fgFaint);
  // Covers hidden spare rows too, so they have the right colours when they are used again. An item
  // that is not a row is taken for a divider.
  for (int i = 0; i < layout_->count(); ++i) {
    QWidget* widget = layout_->itemAt(i)->widget();
    if (auto* row = qobject_cast<SearchHitRow*>(widget)) {
      setTextColor(row->stamp(), ColorName::fgFaint);
    } else {
      setLineColor(widget);
    }
  }
}

void SearchResults::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();  // the scheme changed
  QWidget::changeEvent(event);
}

// Leaves out spare rows, and while batches are still being made returns just those built so far.
QList<SearchHitRow*> SearchResults::rows() const { return rows_.first(std::min(hits_.size(), rows_.size())); }

}  // namespace nuvra

#include "moc_search_results.cpp"
