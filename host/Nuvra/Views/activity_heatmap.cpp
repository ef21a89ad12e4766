#include "Nuvra/Views/activity_heatmap.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "Nuvra/Store/freeze_window.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
using Fairglow::ColorName;

namespace {

constexpr int kRows = 7;
constexpr int kPitch = HeatmapGrid::kCell + HeatmapGrid::kGap;
constexpr double kCornerRadius = 2;

QColor fill(int level) {
  QColor accent = Fairglow::color(ColorName::accent);
  switch (level) {
    case 0: return Fairglow::color(ColorName::bgSunken);
    case 1: accent.setAlphaF(0.25f); return accent;
    case 2: accent.setAlphaF(0.5f); return accent;
    case 3: accent.setAlphaF(0.75f); return accent;
    default: return accent;
  }
}

QFont systemFont(int pixelSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixelSize);
  return font;
}

void setTextColor(QLabel* label, ColorName name) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Fairglow::color(name));
  label->setPalette(p);
}

}  // namespace

QDate heatmapStart(QDate today) {
  const QDate anchor = today.addDays(-(kHeatmapDays - 1));
  return anchor.addDays(-(anchor.dayOfWeek() % 7));  // Qt counts Monday 1 .. Sunday 7
}

ActivitySummary summarizeActivity(const QList<EntryDay>& days, const QTimeZone& zone, QDate today) {
  ActivitySummary out;
  QHash<QDate, qint64> perDay;
  for (const EntryDay& day : days) {
    if (day.entries.isEmpty()) continue;
    perDay[localDate(day.date, zone)] += day.entries.size();
    out.entries += day.entries.size();
  }
  out.activeDays = perDay.size();
  out.coveragePercent = std::llround(HeatmapBuckets::coverage(out.activeDays, 365) * 100);
  out.start = heatmapStart(today);
  out.counts.reserve(kHeatmapDays);
  for (int i = 0; i < kHeatmapDays; ++i) out.counts.append(perDay.value(out.start.addDays(i), 0));
  out.levels = HeatmapBuckets::levels(out.counts);
  return out;
}

HeatmapGrid::HeatmapGrid(QWidget* parent) : QWidget(parent), levels_(kHeatmapDays, 0) {
  setFixedSize(sizeHint());
}

void HeatmapGrid::setLevels(QList<int> levels) {
  levels_ = std::move(levels);
  update();
}

QRect HeatmapGrid::cellRect(int index) {
  return {index / kRows * kPitch, index % kRows * kPitch, kCell, kCell};
}

int HeatmapGrid::cellAt(QPoint point) {
  if (point.x() < 0 || point.y() < 0) return -1;
  const int column = point.x() / kPitch;
  const int row = point.y() / kPitch;
  if (column >= kHeatmapWeeks || row >= kRows) return -1;
  const int index = column * kRows + row;
  return cellRect(index).contains(point) ? index : -1;
}

QSize HeatmapGrid::sizeHint() const { return {kHeatmapWeeks * kPitch - kGap, kRows * kPitch - kGap}; }

void HeatmapGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < levels_.size(); ++i) {
    painter.setBrush(fill(levels_[i]));
    painter.drawRoundedRect(QRectF(cellRect(i)), kCornerRadius, kCornerRadius);
  }
}

void HeatmapGrid::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? cellAt(event->position().toPoint()) : -1;
}

void HeatmapGrid::mouseReleaseEvent(QMouseEvent* event) {
  const int index = cellAt(event->position().toPoint());
  const bool click = event->button() == Qt::LeftButton && index >= 0 && index == pressed_;
  pressed_ = -1;
  if (click) emit clicked(index);
}

ActivityHeatmap::ActivityHeatmap(AppModel& app, ostrel::platform::NowMs now, const QTimeZone& zone, QWidget* parent)
    : QScrollArea(parent), app_(app), now_(std::move(now)), zone_(zone), grid_(new HeatmapGrid) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(16);

  auto* figures = new QHBoxLayout;
  figures->setSpacing(24);
  for (const QString& label : {tr("active days"), tr("coverage"), tr("entries")}) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    auto* value = new QLabel;
    value->setFont(ostrel::shell::FairglowType::serif(28, QFont::Medium));
    auto* caption = new QLabel(label);
    caption->setFont(systemFont(12));
    stack->addWidget(value);
    stack->addWidget(caption);
    figures->addLayout(stack);
    values_.append(value);
    labels_.append(caption);
  }
  figures->addStretch(1);
  column->addLayout(figures);
  column->addWidget(grid_, 0, Qt::AlignLeading | Qt::AlignTop);
  column->addStretch(1);
  setWidget(content);

  connect(grid_, &HeatmapGrid::clicked, this, &ActivityHeatmap::openDay);
  applyColors();
  refresh();
}

void ActivityHeatmap::setDays(const QList<EntryDay>& days) {
  days_ = days;
  refresh();
}

QStringList ActivityHeatmap::figureTexts() const {
  QStringList out;
  for (const QLabel* value : values_) out.append(value->text());
  return out;
}

void ActivityHeatmap::showEvent(QShowEvent* event) {
  refresh();  // today may have moved on since the last draw
  QScrollArea::showEvent(event);
}

void ActivityHeatmap::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QScrollArea::changeEvent(event);
}

void ActivityHeatmap::refresh() {
  summary_ = summarizeActivity(days_, zone_, localDate(now_(), zone_));
  values_[0]->setText(QString::number(summary_.activeDays));
  values_[1]->setText(QString::number(summary_.coveragePercent) + QStringLiteral("%"));
  values_[2]->setText(QString::number(summary_.entries));
  grid_->setLevels(summary_.levels);
}

void ActivityHeatmap::applyColors() {
  for (QLabel* value : values_) setTextColor(value, ColorName::fg);
  for (QLabel* label : labels_) setTextColor(label, ColorName::fgMuted);
  grid_->update();
}

void ActivityHeatmap::openDay(int index) {
  if (index < 0 || index >= summary_.counts.size() || summary_.counts[index] == 0) return;
  app_.setView(NuvraView::day(summary_.start.addDays(index).startOfDay(zone_).toMSecsSinceEpoch()));
}

}  // namespace nuvra
