#include "Nuvra/Views/day_rail.h"

#include <QDateTime>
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

SidebarRow::Fields railDayFields(const RailDay& day, bool selected) {
  SidebarRow::Fields fields;
  if (day.frozen) {
    fields.leading = SidebarRow::Icon{RailIcons::snowflake()};
  } else {
    fields.leading = SidebarRow::Dot{Fairglow::ColorName::accent};
  }
  fields.label = day.label;
  fields.muted = day.frozen;
  fields.trailing = SidebarRow::Count{day.count};
  fields.selected = selected;
  return fields;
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
      journalRows_(new QWidget) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* views = new SidebarSection(tr("Views"));
  views->addWidget(today_);
  views->addWidget(activity_);
  column->addWidget(views);

  auto* journal = new SidebarSection(tr("Journal"));
  auto* rows = new QVBoxLayout(journalRows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  journal->addWidget(journalRows_);
  column->addWidget(journal);
  column->addStretch(1);

  connect(today_, &SidebarRow::clicked, this, [this] { app_.setView(NuvraView::today()); });
  connect(activity_, &SidebarRow::clicked, this, [this] { app_.setView(NuvraView::activity()); });
  connect(&app_, &AppModel::viewChanged, this, &DayRailContent::updateSelection);
  connect(&app_, &AppModel::searchingChanged, this, &DayRailContent::updateSelection);
  updateSelection();
}

void DayRailContent::setDays(const QList<EntryDay>& days) {
  days_ = railDays(days, now_());
  qDeleteAll(dayRows_);
  dayRows_.clear();
  auto* rows = static_cast<QVBoxLayout*>(journalRows_->layout());
  const NuvraView& view = app_.view();
  for (const RailDay& day : days_) {
    auto* row = new SidebarRow(railDayFields(day, daySelected(view, day.date)), journalRows_);
    connect(row, &SidebarRow::clicked, this, [this, date = day.date] { app_.setView(NuvraView::day(date)); });
    rows->addWidget(row);
    dayRows_.append(row);
  }
}

void DayRailContent::updateSelection() {
  const NuvraView& view = app_.view();
  today_->setSelected(todaySelected(view, app_.searching()));
  activity_->setSelected(activitySelected(view));
  for (qsizetype i = 0; i < dayRows_.size(); ++i) dayRows_[i]->setSelected(daySelected(view, days_[i].date));
}

}  // namespace nuvra
