/*
 * Draws the sidebar rail: a Today row, an Activity row and a list of journal days, and turns
 * clicks and keys on them into view changes. The days come in through setDays, are reduced to
 * date, frozen flag, label and count, and are painted by one widget that keeps its rows as plain
 * data. A choice goes out to the app model, and the highlight comes back through the model's
 * change signals. Date labels are formatted late, when a row is first needed, and are carried over
 * from one set of days to the next.
 */
#include "Nuvra/Views/day_rail.h"

#include <QDateTime>
#include <QAccessible>
#include <QKeyEvent>
#include <QScrollArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "Nuvra/Store/freeze_window.h"
#include "Nuvra/Views/rail_icons.h"
#include "Nuvra/Views/view_accessibility.h"
#include "OstrelShell/Chrome/focus_ring.h"
#include "OstrelShell/Chrome/sidebar_section.h"
#include "OstrelShell/Chrome/suite_formatters.h"

namespace nuvra {

using ostrel::shell::SidebarRow;
using ostrel::shell::SidebarSection;
namespace Fairglow = ostrel::shell::Fairglow;

QString railDayLabel(qint64 date) {
  return ostrel::shell::SuiteFormatters::shortDay().format(QDateTime::fromMSecsSinceEpoch(date));
}

// Walks both lists once, side by side, so `days` and `shown` must both run newest first. With days
// 9, 7, 5 and shown 9, 8, 5, day 9 takes its old label, day 7 steps past 9 and 8 and finds no
// match, and day 5 takes its old label. A day without a match gets a label now under
// RailLabels::all, else an empty one that DayRowList::day fills later.
QList<RailDay> railDays(const QList<EntryDay>& days, qint64 nowMs, const QList<RailDay>& shown, RailLabels labels) {
  QList<RailDay> out;
  out.reserve(days.size());
  auto before = shown.cbegin();
  for (const EntryDay& day : days) {
    // A day without entries gets no row, so the result can be shorter than `days`.
    if (day.entries.isEmpty()) continue;
    while (before != shown.cend() && before->date > day.date) ++before;
    // A matching row may itself be unlabelled, when it was never drawn; its empty label doesn't
    // count as known.
    const bool known = before != shown.cend() && before->date == day.date && !before->label.isEmpty();
    out.append({day.date, isFrozen(day, nowMs, FreezeWindow::kDefaultMs),
                known ? before->label : labels == RailLabels::all ? railDayLabel(day.date) : QString(),
                day.entries.size()});
  }
  return out;
}

// While a search runs, Today loses its highlight though the view kind may still be today.
bool todaySelected(const NuvraView& view, bool searching) {
  return view.kind == NuvraView::Kind::today && !searching;
}

bool activitySelected(const NuvraView& view) { return view.kind == NuvraView::Kind::activity; }

bool daySelected(const NuvraView& view, qint64 dayStart) { return view == NuvraView::day(dayStart); }

// Joins label, count and state into one phrase, such as "Mon, Jan 1, 3 entries, frozen". The label
// is taken as it is, so it must have been filled before.
QString railDayName(const RailDay& day) {
  QString name = day.label + QStringLiteral(", ") +
                 (day.count == 1 ? QObject::tr("1 entry") : QObject::tr("%1 entries").arg(day.count));
  if (day.frozen) name += QStringLiteral(", ") + QObject::tr("frozen");
  return name;
}

SidebarRow::Fields railDayFields(const RailDay& day, bool selected, const QIcon& frozenIcon) {
  SidebarRow::Fields fields;
  if (day.frozen) {
    fields.leading = SidebarRow::Icon{frozenIcon};
  } else {
    fields.leading = SidebarRow::Dot{Fairglow::ColorName::accent};
  }
  fields.label = day.label;
  fields.muted = day.frozen;
  fields.trailing = SidebarRow::Count{day.count};
  fields.selected = selected;
  return fields;
}

DayRowList::DayRowList(QWidget* parent)
    : QWidget(parent), snowflake_(RailIcons::snowflake()) {
  // Rows stand from the top: a list grown by days draws only the new ones.
  setAttribute(Qt::WA_StaticContents);
  // The sample row is built with snowflake_, so the icon must be set first, as the initializer
  // list does.
  measureRow();
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // No rows means no height; setRows gives the list its height and lets it take the focus.
  setFixedHeight(0);
  installViewAccessibility();
}

namespace {

// The same row, labelled or not.
bool sameRow(const RailDay& x, const RailDay& y) { return x.date == y.date && x.frozen == y.frozen && x.count == y.count; }

// Labels are left out of the comparison: a fresh list may lack labels that the shown rows already
// have, and that alone is no reason to redraw.
bool sameRows(const QList<RailDay>& a, const QList<RailDay>& b) {
  return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameRow);
}

}  // namespace

// When the rows are the same, the new list is dropped and days_ stays, together with the labels it
// has gathered; just the selection is brought up to date. Otherwise the order matters: the changed
// region is worked out against the old days, and setView searches the new ones.
void DayRowList::setRows(QList<RailDay> days, const NuvraView& view) {
  if (sameRows(days, days_)) return setView(view);  // most changes of a journal leave its days as they are
  // Only the rows that changed are drawn again: a journal being read changes a few at a time.
  QRegion changed = changedRows(days_, days);
  // The hover is dropped below, and its row may be one that didn't change, so it needs its own
  // repaint.
  updateRow(hovered_);
  const qsizetype currentBefore = current_;
  // The keyboard stays on its day when the days change around it.
  const qint64 currentDate = current_ >= 0 && current_ < days_.size() ? days_[current_].date : 0;
  days_ = std::move(days);
  hovered_ = pressed_ = -1;
  current_ = -1;
  // A date of 0 stands for no current row. The row is found again by date: if a newer day is added
  // above, the current index goes from 2 to 3 and stays on the same day.
  for (qsizetype i = 0; currentDate != 0 && i < days_.size(); ++i) {
    if (days_[i].date == currentDate) current_ = i;
  }
  // The current day is gone while the list has the focus, so the keyboard goes to the newest day.
  if (current_ < 0 && !days_.isEmpty() && hasFocus()) current_ = 0;
  // An empty list is no stop of the focus chain; a click chooses without taking the focus.
  setFocusPolicy(days_.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
  setView(view);
  setFixedHeight(static_cast<int>(days_.size()) * rowHeight());
  if (current_ != currentBefore) {
    updateRow(currentBefore);
    updateRow(current_);
  }
  // Comes after the new height, because update() clips to the widget's present rectangle and rows
  // added below the old end would be cut off.
  update(changed);
}

QRegion DayRowList::changedRows(const QList<RailDay>& before, const QList<RailDay>& after) const {
  QRegion changed;
  const qsizetype common = std::min(before.size(), after.size());
  for (qsizetype i = 0; i < common; ++i) {
    if (!sameRow(before[i], after[i])) changed += rowRect(i);
  }
  const qsizetype longer = std::max(before.size(), after.size());
  // Rows past the shorter list are taken as one strip, whether added or removed: going from 3 rows
  // to 5 marks a strip that starts at row 3 and is two rows high.
  if (longer > common) changed += QRect(0, static_cast<int>(common) * rowHeight(), width(), static_cast<int>(longer - common) * rowHeight());
  return changed;
}

QRect DayRowList::rowRect(qsizetype index) const {
  return {0, static_cast<int>(index) * rowHeight(), width(), rowHeight()};
}

// Out-of-range indexes are clamped, so Page Up and Page Down may pass any sum. It moves the
// keyboard's row and scrolls to it, but doesn't choose the day; that is left to choose().
void DayRowList::setCurrentIndex(qsizetype index) {
  if (days_.isEmpty()) return;
  index = std::clamp<qsizetype>(index, 0, days_.size() - 1);
  const qsizetype before = current_;
  current_ = index;
  updateRow(before);
  updateRow(current_);
  // Scroll the sidebar to the row.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
      const QRect row = rowRect(current_).translated(mapTo(area->widget(), QPoint()));
      // The point is the row's middle, and the vertical margin of half a row plus one pixel brings
      // the whole row into sight.
      area->ensureVisible(row.center().x(), row.center().y(), 0, row.height() / 2 + 1);
      break;
    }
  }
  if (hasFocus() && QAccessible::isActive()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(static_cast<int>(current_));
    QAccessible::updateAccessibility(&focus);
  }
}

// An index of -1, for no row, is let through here and does nothing.
void DayRowList::choose(qsizetype index) {
  if (index >= 0 && index < days_.size()) emit dayClicked(days_[index].date);
}

void DayRowList::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is masked out, so arrows on the keypad work like the others, while Ctrl, Shift
  // or Alt leave the key to the base class.
  if (days_.isEmpty() || event->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  // A page is the number of whole rows in sight, at least one: 200 visible pixels with rows 28
  // high give 7.
  const qsizetype page = std::max<qsizetype>(1, visibleRegion().boundingRect().height() / rowHeight());
  switch (event->key()) {
    case Qt::Key_Up:
      // An ignored event goes on to the parent widget, so at either end the key isn't swallowed
      // here.
      if (current_ <= 0) return event->ignore();
      return setCurrentIndex(current_ - 1);
    case Qt::Key_Down:
      if (current_ >= days_.size() - 1) return event->ignore();
      return setCurrentIndex(current_ + 1);
    case Qt::Key_Home: return setCurrentIndex(0);
    case Qt::Key_End: return setCurrentIndex(days_.size() - 1);
    case Qt::Key_PageUp: return setCurrentIndex(current_ - page);
    case Qt::Key_PageDown: return setCurrentIndex(current_ + page);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: return choose(current_);
    default: QWidget::keyPressEvent(event);
  }
}

void DayRowList::focusInEvent(QFocusEvent* event) {
  // Coming in, the keyboard starts on the chosen day, else on the newest.
  if (current_ < 0 || current_ >= days_.size()) current_ = selected_ >= 0 ? selected_ : 0;
  // Called even when the row is unchanged: it scrolls the row into view and, as the list now has
  // the focus, reports it to accessibility clients.
  setCurrentIndex(current_);
  QWidget::focusInEvent(event);
}

void DayRowList::focusOutEvent(QFocusEvent* event) {
  updateRow(current_);
  QWidget::focusOutEvent(event);
}

// QScrollArea asks for this rectangle when Tab moves the focus inside it. Answering with the
// current row makes it scroll to that row instead of to the list as a whole.
QVariant DayRowList::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle && current_ >= 0 && current_ < days_.size()) return rowRect(current_);
  return QWidget::inputMethodQuery(query);
}

// Looks the chosen day up by date, so it must run again whenever days_ changes, as setRows does.
// Any other kind of view, or a day without a row, leaves selected_ at -1.
void DayRowList::setView(const NuvraView& view) {
  const qsizetype before = selected_;
  selected_ = -1;
  if (view.kind == NuvraView::Kind::day) {
    for (qsizetype i = 0; i < days_.size(); ++i) {
      if (daySelected(view, days_[i].date)) selected_ = i;
    }
  }
  updateRow(before);
  updateRow(selected_);
}

void DayRowList::measureRow() {
  const SidebarRow sample(railDayFields({0, false, QStringLiteral("Mon, Jan 1"), 1}, false, snowflake_));
  rowHeight_ = sample.sizeHint().height();
  rowWidth_ = sample.sizeHint().width();
}

void DayRowList::resizeEvent(QResizeEvent* event) {
  // With WA_StaticContents a resize repaints just the newly exposed part, so a change of width has
  // to ask for the full repaint itself.
  if (event->size().width() != event->oldSize().width()) update();  // the counts stand at the right edge
  QWidget::resizeEvent(event);
}

void DayRowList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // Row positions, hit tests and the list's height all derive from the measured height, so both
    // are renewed together.
    measureRow();
    setFixedHeight(static_cast<int>(days_.size()) * rowHeight_);
  }
  QWidget::changeEvent(event);
}

// Fills a missing label in place, though the method is const. The label then stays in days_, and
// setDays hands those rows back to railDays, so a day is not formatted again while it keeps its
// row.
const RailDay& DayRowList::day(qsizetype index) const {
  RailDay& row = days_[index];
  if (row.label.isEmpty()) row.label = railDayLabel(row.date);
  return row;
}

SidebarRow::Fields DayRowList::fields(qsizetype index) const {
  return railDayFields(day(index), index == selected_, snowflake_);
}

QSize DayRowList::sizeHint() const { return {rowWidth_, static_cast<int>(days_.size()) * rowHeight()}; }

void DayRowList::paintEvent(QPaintEvent* event) {
  if (days_.isEmpty()) return;
  const int h = rowHeight();
  // Draws just the rows that the exposed rectangle touches, which also limits which labels get
  // formatted. With rows 28 high, an exposed area from y 60 to 100 gives rows 2 to 3.
  const qsizetype first = std::max(0, event->rect().top() / h);
  const qsizetype last = std::min<qsizetype>(days_.size() - 1, event->rect().bottom() / h);
  QPainter painter(this);
  const qreal dpr = devicePixelRatioF();
  for (qsizetype i = first; i <= last; ++i) {
    const QRect row = rowRect(i);
    SidebarRow::paint(painter, fields(i), row, i == hovered_, false, dpr);
    if (i == current_ && hasFocus()) {
      ostrel::shell::paintFocusRing(painter, SidebarRow::layoutFor(fields(i), row.size()).highlight.translated(row.topLeft()));
    }
  }
}

qsizetype DayRowList::indexAt(const QPoint& point) const {
  // Points outside the widget give -1; they do come in, since a drag begun on a row keeps sending
  // its mouse events here.
  if (point.y() < 0 || !rect().contains(point)) return -1;
  const qsizetype index = point.y() / rowHeight();
  return index < days_.size() ? index : -1;
}

void DayRowList::updateRow(qsizetype index) {
  if (index >= 0) update(QRect(0, static_cast<int>(index) * rowHeight(), width(), rowHeight()));
}

void DayRowList::setHovered(qsizetype index) {
  // Mouse tracking sends a move for small steps too; staying on one row costs no repaint.
  if (index == hovered_) return;
  updateRow(hovered_);
  hovered_ = index;
  updateRow(hovered_);
}

void DayRowList::mouseMoveEvent(QMouseEvent* event) { setHovered(indexAt(event->position().toPoint())); }

void DayRowList::leaveEvent(QEvent*) { setHovered(-1); }

void DayRowList::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
  if (pressed_ >= 0) current_ = pressed_;  // the keyboard goes on from there
}

void DayRowList::mouseReleaseEvent(QMouseEvent* event) {
  const qsizetype index = indexAt(event->position().toPoint());
  // A click counts when press and release fall on the same row; dragging to another row before
  // letting go chooses nothing.
  if (event->button() == Qt::LeftButton && index >= 0 && index == pressed_) choose(index);
  pressed_ = -1;
}

namespace {

SidebarRow::Fields viewRow(const QIcon& icon, const QString& label) {
  SidebarRow::Fields fields;
  fields.leading = SidebarRow::Icon{icon};
  fields.label = label;
  return fields;
}

}  // namespace

DayRailContent::DayRailContent(AppModel& app, ostrel::platform::NowMs now, QWidget* parent)
    : QWidget(parent),
      app_(app),
      now_(std::move(now)),
      today_(new SidebarRow(viewRow(RailIcons::sun(), tr("Today")))),
      activity_(new SidebarRow(viewRow(RailIcons::grid(), tr("Activity")))),
      dayList_(new DayRowList) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* views = new SidebarSection(tr("Views"));
  views->addWidget(today_);
  views->addWidget(activity_);
  column->addWidget(views);

  auto* journal = new SidebarSection(tr("Journal"));
  journal->addWidget(dayList_);
  column->addWidget(journal);
  column->addStretch(1);

  // The handlers here just set the model's view. The highlight changes when viewChanged leads back
  // to updateSelection, so views set elsewhere are shown in the same way.
  connect(today_, &SidebarRow::clicked, this, [this] { app_.setView(NuvraView::today()); });
  connect(activity_, &SidebarRow::clicked, this, [this] { app_.setView(NuvraView::activity()); });
  connect(dayList_, &DayRowList::dayClicked, this, [this](qint64 date) { app_.setView(NuvraView::day(date)); });
  connect(&app_, &AppModel::viewChanged, this, &DayRailContent::updateSelection);
  connect(&app_, &AppModel::searchingChanged, this, &DayRailContent::updateSelection);
  for (QWidget* row : {static_cast<QWidget*>(today_), static_cast<QWidget*>(activity_), static_cast<QWidget*>(dayList_)}) {
    row->installEventFilter(this);
  }
  // The signals report later changes; this call shows the view the model already has.
  updateSelection();
}

// Sees the keys of the three watched widgets before they do and joins them into one column for Up
// and Down. True swallows the key; false lets the widget handle it. With three days and the
// current row at 1, Up returns false and the list moves to row 0 itself; a further Up goes to
// Activity.
bool DayRailContent::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool up = key->key() == Qt::Key_Up;
  if ((!up && key->key() != Qt::Key_Down) || key->modifiers() & ~Qt::KeypadModifier) return false;
  QWidget* next = nullptr;
  if (watched == today_) {
    next = up ? nullptr : activity_;
  } else if (watched == activity_) {
    next = up ? static_cast<QWidget*>(today_) : dayList_->days().isEmpty() ? nullptr : dayList_;
    // Set before the focus moves: focusInEvent keeps a valid current row, so without this the list
    // would resume at an earlier row or the selected day.
    if (next == dayList_) dayList_->setCurrentIndex(0);
  } else if (watched == dayList_) {
    const qsizetype at = dayList_->currentIndex();
    if (up && at <= 0) {
      next = activity_;
    } else {
      return !up && at >= dayList_->days().size() - 1;  // the last day keeps the focus
    }
  }
  if (!next) return true;  // "Today" keeps the focus
  next->setFocus(up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  return true;
}

void DayRailContent::setDays(const QList<EntryDay>& days) {
  // The rows now shown are passed in for their labels. Whether a day is frozen is judged by the
  // clock at this call and stays so until the next one.
  dayList_->setRows(railDays(days, now_(), dayList_->days(), RailLabels::known), app_.view());
}

void DayRailContent::updateSelection() {
  const NuvraView& view = app_.view();
  today_->setSelected(todaySelected(view, app_.searching()));
  activity_->setSelected(activitySelected(view));
  dayList_->setView(view);
}

}  // namespace nuvra

#include "moc_day_rail.cpp"
