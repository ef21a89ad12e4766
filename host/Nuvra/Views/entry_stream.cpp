#include "Nuvra/Views/entry_stream.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "Nuvra/Store/freeze_window.h"
#include "Nuvra/Views/entry_row.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;

namespace {

// Puts `widgets` into `layout` in order, unless they stand there in that order already.
template <typename W>
void order(QVBoxLayout* layout, const QList<W*>& widgets, int first) {
  bool inOrder = layout->count() == first + widgets.size();
  for (qsizetype i = 0; inOrder && i < widgets.size(); ++i) {
    inOrder = layout->itemAt(first + int(i))->widget() == widgets[i];
  }
  if (inOrder) return;
  for (W* widget : widgets) layout->removeWidget(widget);
  for (W* widget : widgets) layout->addWidget(widget);
}

}  // namespace

EntryDayView::EntryDayView(AppModel& app, qint64 date, QWidget* parent)
    : QWidget(parent), app_(app), date_(date), header_(new QLabel), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(12);
  QFont font = ostrel::shell::FairglowType::sans(13, QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  header_->setFont(font);
  applyColors();
  header_->setText(ostrel::shell::SuiteFormatters::dayHeader().format(QDateTime::fromMSecsSinceEpoch(date)).toUpper());
  layout_->addWidget(header_);
}

void EntryDayView::applyColors() {
  QPalette palette = header_->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(Fairglow::ColorName::fgMuted));
  header_->setPalette(palette);
}

void EntryDayView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();  // the scheme changed
  QWidget::changeEvent(event);
}

EntryDayView::Drawn EntryDayView::setEntries(const QList<JournalEntry>& all, qint64 nowMs,
                                             const QSet<QString>& pending, qsizetype newRows) {
  QHash<QString, EntryRow*> byId;
  for (EntryRow* row : rows_) byId.insert(row->entry().id, row);
  // Shown now: the entries that have a row, and as many more as may be made, in their order.
  QList<JournalEntry> entries;
  entries.reserve(all.size());
  qsizetype made = 0;
  for (const JournalEntry& entry : all) {
    if (byId.contains(entry.id) || made++ < newRows) entries.append(entry);
  }
  QList<bool> frozen, marked;
  frozen.reserve(entries.size());
  marked.reserve(entries.size());
  for (const JournalEntry& entry : entries) {
    frozen.append(FreezeWindow::isFrozen(entry.createdAt, nowMs, FreezeWindow::kDefaultMs));
    marked.append(pending.contains(entry.id));
  }
  if (entries == entries_ && frozen == frozen_ && marked == pending_) return {};

  QList<EntryRow*> rows;
  rows.reserve(entries.size());
  Drawn drawn;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    EntryRow* row = byId.take(entries[i].id);
    if (!row) {
      row = new EntryRow(app_, this);
      ++drawn.made;
    }
    if (row->setEntry(entries[i], frozen[i], marked[i])) ++drawn.redrawn;
    rows.append(row);
  }
  qDeleteAll(byId);
  order(layout_, rows, 1);
  rows_ = rows;
  entries_ = entries;
  frozen_ = frozen;
  pending_ = marked;
  return drawn;
}

EntryStream::EntryStream(AppModel& app, QWidget* parent)
    : QWidget(parent), app_(app), layout_(new QVBoxLayout(this)), nextTurn_(new QTimer(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(24);
  nextTurn_->setSingleShot(true);
  nextTurn_->setInterval(0);
  connect(nextTurn_, &QTimer::timeout, this, [this] {
    madeThisTurn_ = 0;
    if (!left_) return;
    QHash<qint64, EntryDayView*> none;
    build(none);
  });
}

void EntryStream::setDays(const QList<EntryDay>& days, qint64 nowMs, const QSet<QString>& pending) {
  wanted_ = std::max(wanted_, kBatchRows);
  days_.clear();
  for (const EntryDay& day : days) {
    if (!day.entries.isEmpty()) days_.append(day);
  }
  nowMs_ = nowMs;
  pending_ = pending;
  QHash<qint64, EntryDayView*> reuse;
  for (EntryDayView* view : views_) reuse.insert(view->date(), view);
  views_.clear();
  build(reuse);
  qDeleteAll(reuse);
}

bool EntryStream::hasMore() const { return left_ || views_.size() < days_.size(); }

bool EntryStream::showMore() {
  if (!hasMore()) return false;
  if (left_) return true;  // the batch asked for before is still being built
  wanted_ = rowsShown() + kBatchRows;
  QHash<qint64, EntryDayView*> none;
  build(none);
  return true;
}

qsizetype EntryStream::rowsShown() const {
  qsizetype rows = 0;
  for (const EntryDayView* view : views_) rows += view->rows().size();
  return rows;
}

void EntryStream::build(QHash<qint64, EntryDayView*>& reuse) {
  qsizetype shown = 0;
  left_ = false;
  for (qsizetype i = 0; i < days_.size() && shown < wanted_; ++i) {
    const EntryDay& day = days_[i];
    EntryDayView* view = i < views_.size() ? views_[i] : reuse.take(day.date);
    if (!view) {
      if (madeThisTurn_ == kRowsPerTurn) {
        left_ = true;
        break;
      }
      view = new EntryDayView(app_, day.date, this);
    }
    if (i == views_.size()) views_.append(view);
    const EntryDayView::Drawn drawn = view->setEntries(day.entries, nowMs_, pending_, kRowsPerTurn - madeThisTurn_);
    madeThisTurn_ += drawn.made;
    rowsDrawn_ += drawn.redrawn;
    if (view->rows().size() < day.entries.size()) left_ = true;
    shown += day.entries.size();
  }
  order(layout_, views_, 0);
  // The next turn gives this one's rows a fresh count, and builds what is left.
  if (left_ || madeThisTurn_ > 0) nextTurn_->start();
}

QVBoxLayout* readingColumn(QScrollArea& area, int spacing) {
  area.setWidgetResizable(true);
  area.setFrameShape(QFrame::NoFrame);
  // A bar that came and went would move the centred column sideways; an empty one draws nothing.
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QScrollBar* bar = area.verticalScrollBar();
  QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int min, int max) { bar->setEnabled(max > min); });
  auto* page = new QWidget;
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* column = new QWidget;
  column->setMaximumWidth(720);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(spacing);
  centre->addStretch(1);
  centre->addWidget(column, 100);
  centre->addStretch(1);
  area.setWidget(page);
  return layout;
}

}  // namespace nuvra

#include "moc_entry_stream.cpp"
