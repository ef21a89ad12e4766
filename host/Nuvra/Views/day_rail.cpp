#include "Nuvra/Views/day_rail.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

#include "Nuvra/Views/rail_icons.h"
#include "OstrelShell/Chrome/sidebar_section.h"
#include "OstrelShell/Chrome/suite_formatters.h"

namespace nuvra {

using ostrel::shell::SidebarRow;
using ostrel::shell::SidebarSection;
namespace Fairglow = ostrel::shell::Fairglow;

bool isFrozen(const EntryDay& day, qint64 nowMs) {
  if (day.entries.isEmpty()) return false;
  const auto newest = std::max_element(day.entries.begin(), day.entries.end(),
                                       [](const JournalEntry& a, const JournalEntry& b) {
                                         return a.createdAt < b.createdAt;
                                       });
  return nowMs - newest->createdAt > kFreezeWindowMs;
}

QList<RailDay> railDays(const QList<EntryDay>& days, qint64 nowMs) {
  QList<RailDay> out;
  out.reserve(days.size());
  const auto& shortDay = ostrel::shell::SuiteFormatters::shortDay();
  for (const EntryDay& day : days) {
    if (day.entries.isEmpty()) continue;
    out.append({day.date, isFrozen(day, nowMs), shortDay.format(QDateTime::fromMSecsSinceEpoch(day.date)),
                day.entries.size()});
  }
  return out;
}

bool todaySelected(const NuvraView& view, bool searching) {
  return view.kind == NuvraView::Kind::today && !searching;
}

bool activitySelected(const NuvraView& view) { return view.kind == NuvraView::Kind::activity; }

bool daySelected(const NuvraView& view, qint64 dayStart) { return view == NuvraView::day(dayStart); }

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
    : QWidget(parent), stamp_(new SidebarRow({}, this)), snowflake_(RailIcons::snowflake()) {
  stamp_->hide();
  setMouseTracking(true);
  setFixedHeight(0);
}

void DayRowList::setRows(QList<RailDay> days, const NuvraView& view) {
  days_ = std::move(days);
  hovered_ = pressed_ = -1;
  setView(view);
  setFixedHeight(static_cast<int>(days_.size()) * rowHeight());
  update();
}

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

int DayRowList::rowHeight() const {
  stamp_->setFields(railDayFields({0, false, QStringLiteral("Mon, Jan 1"), 1}, false, snowflake_));
  return stamp_->sizeHint().height();
}

SidebarRow::Fields DayRowList::fields(qsizetype index) const {
  return railDayFields(days_.at(index), index == selected_, snowflake_);
}

QSize DayRowList::sizeHint() const { return {stamp_->sizeHint().width(), static_cast<int>(days_.size()) * rowHeight()}; }

void DayRowList::paintEvent(QPaintEvent* event) {
  if (days_.isEmpty()) return;
  const int h = rowHeight();
  const qsizetype first = std::max(0, event->rect().top() / h);
  const qsizetype last = std::min<qsizetype>(days_.size() - 1, event->rect().bottom() / h);
  QPainter painter(this);
  stamp_->resize(width(), h);
  const qreal dpr = devicePixelRatioF();
  QPixmap row(QSize(width(), h) * dpr);
  row.setDevicePixelRatio(dpr);
  for (qsizetype i = first; i <= last; ++i) {
    stamp_->setFields(fields(i));
    // The stamp shows the hover highlight only between an enter and a leave.
    if (i == hovered_) {
      QEnterEvent enter{QPointF(), QPointF(), QPointF()};
      QCoreApplication::sendEvent(stamp_, &enter);
    }
    row.fill(Qt::transparent);
    stamp_->render(&row, QPoint(), QRegion(), QWidget::RenderFlags());
    painter.drawPixmap(0, static_cast<int>(i) * h, row);
    if (i == hovered_) {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(stamp_, &leave);
    }
  }
}

qsizetype DayRowList::indexAt(const QPoint& point) const {
  if (point.y() < 0 || !rect().contains(point)) return -1;
  const qsizetype index = point.y() / rowHeight();
  return index < days_.size() ? index : -1;
}

void DayRowList::updateRow(qsizetype index) {
  if (index >= 0) update(QRect(0, static_cast<int>(index) * rowHeight(), width(), rowHeight()));
}

void DayRowList::setHovered(qsizetype index) {
  if (index == hovered_) return;
  updateRow(hovered_);
  hovered_ = index;
  updateRow(hovered_);
}

void DayRowList::mouseMoveEvent(QMouseEvent* event) { setHovered(indexAt(event->position().toPoint())); }

void DayRowList::leaveEvent(QEvent*) { setHovered(-1); }

void DayRowList::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
}

void DayRowList::mouseReleaseEvent(QMouseEvent* event) {
  const qsizetype index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index >= 0 && index == pressed_) emit dayClicked(days_[index].date);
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

  connect(today_, &SidebarRow::clicked, this, [this] { app_.setView(NuvraView::today()); });
  connect(activity_, &SidebarRow::clicked, this, [this] { app_.setView(NuvraView::activity()); });
  connect(dayList_, &DayRowList::dayClicked, this, [this](qint64 date) { app_.setView(NuvraView::day(date)); });
  connect(&app_, &AppModel::viewChanged, this, &DayRailContent::updateSelection);
  connect(&app_, &AppModel::searchingChanged, this, &DayRailContent::updateSelection);
  updateSelection();
}

void DayRailContent::setDays(const QList<EntryDay>& days) { dayList_->setRows(railDays(days, now_()), app_.view()); }

void DayRailContent::updateSelection() {
  const NuvraView& view = app_.view();
  today_->setSelected(todaySelected(view, app_.searching()));
  activity_->setSelected(activitySelected(view));
  dayList_->setView(view);
}

}  // namespace nuvra
