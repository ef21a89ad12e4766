#include "Nuvra/Views/entry_stream.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QResizeEvent>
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

// Below this the stream has not been laid out yet, and is measured as if it were this wide.
constexpr int kNarrowest = 200;
constexpr int kUnseenWidth = 640;
constexpr int kSmallestView = 100;

QFont headerFont() {
  QFont font = ostrel::shell::FairglowType::sans(13, QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  return font;
}

bool holdsFocus(const QWidget* widget) {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == widget || widget->isAncestorOf(focus));
}

qsizetype indexOfEntry(const StreamLayout::Day& day, const QString& id) {
  const auto it = std::find_if(day.entries.cbegin(), day.entries.cend(), [&](const JournalEntry& e) { return e.id == id; });
  return it == day.entries.cend() ? -1 : it - day.entries.cbegin();
}

// The height of `row` at `width` as it is drawn now: its layout is brought up to date first, since
// the heights its inner layouts keep are dropped only then.
int heightNow(EntryRow& row, int width) {
  row.layout()->activate();
  return row.heightForWidth(width);
}

// Out of sight at once, gone at the next turn: a row may be letting go while its own click runs.
void dispose(QWidget* widget) {
  widget->hide();
  widget->deleteLater();
}

}  // namespace

EntryDayView::EntryDayView(qint64 date, QWidget* parent)
    : QWidget(parent), date_(date), header_(new QLabel(this)) {
  header_->setFont(headerFont());
  applyColors();
  header_->setText(ostrel::shell::SuiteFormatters::dayHeader().format(QDateTime::fromMSecsSinceEpoch(date)).toUpper());
}

void EntryDayView::applyColors() {
  QPalette palette = header_->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(Fairglow::ColorName::fgMuted));
  header_->setPalette(palette);
}

bool EntryDayView::event(QEvent* event) {
  // The rows stand where the stream puts them: a row whose hint changed tells its parent so.
  if (event->type() == QEvent::LayoutRequest) emit rowHintsChanged();
  return QWidget::event(event);
}

void EntryDayView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();  // the scheme changed
  QWidget::changeEvent(event);
}

EntryStream::EntryStream(AppModel& app, QWidget* parent) : QWidget(parent), app_(app), nextTurn_(new QTimer(this)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  nextTurn_->setSingleShot(true);
  nextTurn_->setInterval(0);
  connect(nextTurn_, &QTimer::timeout, this, [this] {
    madeThisTurn_ = 0;
    const bool refined = layout_.rough();
    if (refined) layout_.refine(kRefineRows);
    if (left_ || refined) sync(anchor());
  });
  measureRows();
  setFixedHeight(0);
}

EntryStream::~EntryStream() = default;

void EntryStream::setDays(const QList<EntryDay>& days, qint64 nowMs, const QSet<QString>& pending) {
  const Anchor before = anchor();
  nowMs_ = nowMs;
  pending_ = pending;
  layout_.setDays(days);
  sync(before);
}

void EntryStream::followScrolling(QScrollArea* area) {
  if (area_) {
    disconnect(area_->verticalScrollBar(), nullptr, this, nullptr);
    area_->viewport()->removeEventFilter(this);
  }
  area_ = area;
  if (!area_) return;
  connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sync(anchor()); });
  area_->viewport()->installEventFilter(this);
}

QRect EntryStream::rowRect(const QString& id) const {
  const QList<StreamLayout::Day>& days = layout_.days();
  for (qsizetype d = 0; d < days.size(); ++d) {
    const qsizetype row = indexOfEntry(days[d], id);
    if (row >= 0) return {0, layout_.dayTop(d) + layout_.rowTop(d, row), width(), layout_.rowHeight(d, row)};
  }
  return {};
}

QSize EntryStream::sizeHint() const { return {kUnseenWidth, layout_.height()}; }

void EntryStream::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->size().width() == event->oldSize().width()) return;
  const Anchor before = anchor();
  measureRows();
  sync(before);
}

void EntryStream::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  sync(anchor());
}

void EntryStream::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    const Anchor before = anchor();
    measureRows();
    sync(before);
  }
}

bool EntryStream::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the viewport still sends events while its scroll area is being destroyed.
  if (event->type() == QEvent::Resize && area_ && watched == area_->viewport()) sync(anchor());
  return QWidget::eventFilter(watched, event);
}

int EntryStream::layoutWidth() const { return width() >= kNarrowest ? width() : kUnseenWidth; }

QRect EntryStream::inView() const {
  // Until its window is first shown, the area has no size of its own.
  const bool laidOut = area_ && area_->window()->testAttribute(Qt::WA_WState_Created) &&
                       area_->viewport()->height() >= kSmallestView && area_->viewport()->isAncestorOf(this);
  if (laidOut) {
    return {mapFrom(area_->viewport(), QPoint(0, 0)), area_->viewport()->size()};
  }
  return {0, 0, layoutWidth(), kUnseenHeight};
}

void EntryStream::measureRows() {
  const int w = layoutWidth();
  if (!sample_) sample_ = std::make_unique<EntryRow>(app_);
  const auto heightOf = [&](const QString& body) {
    sample_->setEntry({QString(), 0, body}, false);
    return heightNow(*sample_, w);
  };
  RowMetrics metrics;
  metrics.single = heightOf(QStringLiteral("a"));
  metrics.bodyLine = heightOf(QStringLiteral("a\na")) - metrics.single;
  metrics.headingLine = heightOf(QStringLiteral("**Heading**\na")) - metrics.single;
  metrics.chips = heightOf(QStringLiteral("a #a")) - metrics.single;
  metrics.charWidth = QFontMetricsF(sample_->bodyLabel()->font()).averageCharWidth();
  sample_->resize(w, metrics.single);
  sample_->layout()->activate();
  metrics.bodyWidth = std::max(1, sample_->bodyLabel()->width());
  QLabel header(QStringLiteral("MONDAY"));
  header.setFont(headerFont());
  metrics.header = header.sizeHint().height();
  layout_.setMetrics(metrics);
}

EntryStream::Anchor EntryStream::anchor() const {
  const QRect view = inView();
  if (!area_ || view.top() <= 0) return {};
  for (const EntryDayView* day : views_) {
    for (const EntryRow* row : day->rows_) {
      const int top = day->y() + row->y();
      if (top + row->height() > view.top()) return {row->entry().id, day->date(), top - view.top()};
    }
  }
  return {};
}

void EntryStream::keepInPlace(const Anchor& before) {
  if (before.id.isEmpty() || !area_ || area_->verticalScrollBar()->isSliderDown()) return;
  const qsizetype day = layout_.dayIndex(before.date);
  const qsizetype row = day < 0 ? -1 : indexOfEntry(layout_.days()[day], before.id);
  if (row < 0) return;
  const int delta = layout_.dayTop(day) + layout_.rowTop(day, row) - before.offset - inView().top();
  if (delta == 0) return;
  // The page takes the stream's new height now, so that the bar can reach where it must go.
  for (QWidget* w = parentWidget(); w && w != area_->viewport(); w = w->parentWidget()) {
    if (w->layout()) w->layout()->activate();
  }
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(area_, &request);
  QScrollBar* bar = area_->verticalScrollBar();
  bar->setValue(bar->value() + delta);
}

void EntryStream::sync(const Anchor& before) {
  if (syncing_) {
    again_ = true;
    return;
  }
  syncing_ = true;
  left_ = false;
  for (int pass = 0; pass < 4; ++pass) {
    again_ = false;
    const QRect view = inView();
    view_ = view;
    const QRect band = view.adjusted(0, -kAheadPx, 0, kAheadPx);
    // What the reader sees first, then what is near it.
    syncPass(band, view);
    syncPass(band, band);
    setFixedHeight(std::min(layout_.height(), QWIDGETSIZE_MAX));
    keepInPlace(before);
    if (!again_) break;
  }
  syncing_ = false;
  // The next turn counts afresh, makes what is left and guesses the next rough rows.
  if (left_ || madeThisTurn_ > 0 || layout_.rough()) nextTurn_->start();
}

void EntryStream::syncPass(const QRect& band, const QRect& makeIn) {
  QHash<qint64, EntryDayView*> old;
  for (EntryDayView* view : std::as_const(views_)) old.insert(view->date(), view);
  QList<std::pair<qsizetype, EntryDayView*>> views;
  for (const StreamLayout::Span& span : layout_.spansIn(band.top(), band.bottom() + 1)) {
    const qint64 date = layout_.days()[span.day].date;
    EntryDayView* view = old.take(date);
    if (!view) {
      view = new EntryDayView(date, this);
      connect(view, &EntryDayView::rowHintsChanged, this, [this, view] { remeasure(view); });
      view->show();
    }
    syncRows(*view, span, makeIn);
    views.append({span.day, view});
  }
  for (EntryDayView* view : std::as_const(old)) {
    const qsizetype day = holdsFocus(view) ? layout_.dayIndex(view->date()) : -1;
    if (day >= 0) syncRows(*view, {day, 0, 0}, {});  // the focused row only
    if (day >= 0 && !view->rows_.isEmpty()) {
      views.append({day, view});
    } else {
      dispose(view);
    }
  }
  std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  views_.clear();
  for (const auto& [day, view] : views) {
    views_.append(view);
    place(*view, day);
  }
}

void EntryStream::syncRows(EntryDayView& view, const StreamLayout::Span& span, const QRect& makeIn) {
  const StreamLayout::Day& day = layout_.days()[span.day];
  QHash<QString, EntryRow*> kept;
  for (EntryRow* row : std::as_const(view.rows_)) kept.insert(row->entry().id, row);
  QList<std::pair<qsizetype, EntryRow*>> rows;
  const int dayTop = layout_.dayTop(span.day);
  const int w = layoutWidth();
  for (qsizetype r = span.first; r < span.last; ++r) {
    const JournalEntry& entry = day.entries[r];
    EntryRow* row = kept.take(entry.id);
    const bool make = !row;
    if (make) {
      const int top = dayTop + layout_.rowTop(span.day, r);
      const int bottom = top + layout_.rowHeight(span.day, r);
      if (top >= makeIn.bottom() || bottom <= makeIn.top()) continue;
      if (turnSpent(top < view_.bottom() && bottom > view_.top())) {
        left_ = true;
        continue;
      }
      if (madeThisTurn_++ == 0) turnClock_.start();
      row = new EntryRow(app_, &view);
      row->ensurePolished();
    }
    const bool frozen = FreezeWindow::isFrozen(entry.createdAt, nowMs_, FreezeWindow::kDefaultMs);
    const bool redrew = row->setEntry(entry, frozen, pending_.contains(entry.id));
    // A new row is laid out once, with its text and at its width, before it shows: shown first,
    // its labels would be laid out empty and narrow on the way.
    if (make) row->setGeometry(0, layout_.rowTop(span.day, r), w, layout_.rowHeight(span.day, r));
    if (redrew) ++rowsDrawn_;
    if (redrew || !layout_.measuredAt(entry.id, layout_.rowHeight(span.day, r))) {
      layout_.setMeasured(span.day, r, heightNow(*row, w));
    }
    if (make) row->show();
    rows.append({r, row});
  }
  for (EntryRow* row : std::as_const(kept)) {
    const qsizetype r = holdsFocus(row) ? indexOfEntry(day, row->entry().id) : -1;
    if (r >= 0) {
      rows.append({r, row});
    } else {
      dispose(row);
    }
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  view.rows_.clear();
  view.indices_.clear();
  for (const auto& [r, row] : rows) {
    view.indices_.append(r);
    view.rows_.append(row);
  }
}

bool EntryStream::turnSpent(bool inView) const {
  // The rows in view come whole in one turn, so that the reader never sees a screen half made.
  if (madeThisTurn_ >= kRowsPerTurn) return true;
  return !inView && madeThisTurn_ > 0 && turnClock_.elapsed() >= kTurnBudgetMs;
}

void EntryStream::place(EntryDayView& view, qsizetype day) {
  const int w = layoutWidth();
  view.setGeometry(0, layout_.dayTop(day), w, layout_.dayHeight(day));
  view.header_->setGeometry(0, 0, w, layout_.metrics().header);
  for (qsizetype i = 0; i < view.rows_.size(); ++i) {
    const qsizetype row = view.indices_[i];
    view.rows_[i]->setGeometry(0, layout_.rowTop(day, row), w, layout_.rowHeight(day, row));
  }
}

void EntryStream::remeasure(EntryDayView* view) {
  // A view let go may still take a posted layout request before it goes; its rows index days that
  // are no longer shown.
  if (syncing_ || !views_.contains(view)) return;
  const qsizetype day = layout_.dayIndex(view->date());
  if (day < 0) return;
  const Anchor before = anchor();
  bool moved = false;
  for (qsizetype i = 0; i < view->rows_.size(); ++i) {
    moved |= layout_.setMeasured(day, view->indices_[i], heightNow(*view->rows_[i], layoutWidth()));
  }
  if (moved) sync(before);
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
  auto* outer = new QVBoxLayout(column);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->setSpacing(0);
  auto* layout = new QVBoxLayout;
  layout->setSpacing(spacing);
  outer->addLayout(layout);
  // A widget, not a stretch: a stretch takes at most 524,287 points and hands the rest to the
  // content, as when a stream of years gives way to a short one and, for a turn, the column is
  // still as tall as it was.
  outer->addWidget(new QWidget, 1);
  centre->addStretch(1);
  centre->addWidget(column, 100);
  centre->addStretch(1);
  area.setWidget(page);
  return layout;
}

}  // namespace nuvra

#include "moc_entry_stream.cpp"
