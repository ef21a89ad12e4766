#include "Nuvra/Views/activity_heatmap.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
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
constexpr int kLevels = 5;  // empty, then the four quartiles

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
  const QDate saturday = today.addDays(6 - today.dayOfWeek() % 7);  // Qt counts Monday 1 .. Sunday 7
  return saturday.addDays(-(kHeatmapDays - 1));
}

namespace {

// The instants a day starting within [first, last] in `zone` may start at, a day's margin either
// side: the test that spares years of days their conversion to a local date. Worked out once, not
// for each day: a date's start in a zone costs a look-up of its rules.
struct NearDates {
  qint64 fromMs;
  qint64 toMs;

  NearDates(QDate first, QDate last, const QTimeZone& zone) {
    constexpr qint64 kMarginMs = 86'400'000;
    fromMs = first.startOfDay(zone).toMSecsSinceEpoch() - kMarginMs;
    toMs = last.addDays(1).startOfDay(zone).toMSecsSinceEpoch() + kMarginMs;
  }

  bool mayHold(qint64 dayMs) const { return dayMs >= fromMs && dayMs < toMs; }
};

}  // namespace

qint64 yearCoveragePercent(const QList<EntryDay>& days, const QTimeZone& zone, QDate today) {
  constexpr int kYear = 365;
  const QDate first = today.addDays(-(kYear - 1));
  const NearDates near(first, today, zone);
  QSet<QDate> within;
  for (const EntryDay& day : days) {
    if (day.entries.isEmpty() || !near.mayHold(day.date)) continue;
    const QDate date = localDate(day.date, zone);
    if (date >= first && date <= today) within.insert(date);
  }
  return std::llround(HeatmapBuckets::coverage(within.size(), kYear) * 100);
}

ActivitySummary summarizeActivity(const QList<EntryDay>& days, const QTimeZone& zone, QDate today) {
  ActivitySummary out;
  out.start = heatmapStart(today);
  out.daysShown = static_cast<int>(out.start.daysTo(today)) + 1;
  out.counts = QList<qint64>(kHeatmapDays, 0);
  const NearDates near(out.start, today, zone);
  QSet<qint64> active;  // one EntryDay per local day: its start names the day
  for (const EntryDay& day : days) {
    if (day.entries.isEmpty()) continue;
    active.insert(day.date);
    out.entries += day.entries.size();
    if (!near.mayHold(day.date)) continue;
    const qint64 index = out.start.daysTo(localDate(day.date, zone));
    if (index >= 0 && index < out.daysShown) out.counts[index] += day.entries.size();
  }
  out.activeDays = active.size();
  out.coveragePercent = yearCoveragePercent(days, zone, today);
  out.levels = HeatmapBuckets::levels(out.counts);
  return out;
}

HeatmapGrid::HeatmapGrid(QWidget* parent) : QWidget(parent), levels_(kHeatmapDays, 0) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void HeatmapGrid::setLevels(QList<int> levels) {
  if (levels == levels_) return;  // each showing of the view gives them again
  levels_ = std::move(levels);
  squares_ = QPixmap();
  update();
}

int HeatmapGrid::pitch(int width) {
  return std::clamp((width + kGap) / kHeatmapWeeks, kMinPitch, kCell + kGap);
}

int HeatmapGrid::gap(int pitch) { return pitch >= 12 ? kGap : 2; }

int HeatmapGrid::firstWeekShown() const {
  const int p = pitch(width());
  const int weeks = std::clamp((width() + gap(p)) / p, 1, kHeatmapWeeks);
  return kHeatmapWeeks - weeks;
}

QRect HeatmapGrid::cellRect(int index) const {
  const int week = index / kRows - firstWeekShown();
  if (index < 0 || week < 0) return {};
  const int p = pitch(width());
  return {week * p, index % kRows * p, p - gap(p), p - gap(p)};
}

int HeatmapGrid::cellAt(QPoint point) const {
  if (point.x() < 0 || point.y() < 0) return -1;
  const int p = pitch(width());
  const int column = point.x() / p + firstWeekShown();
  const int row = point.y() / p;
  if (column >= kHeatmapWeeks || row >= kRows) return -1;
  const int index = column * kRows + row;
  return index < levels_.size() && cellRect(index).contains(point) ? index : -1;
}

QSize HeatmapGrid::sizeHint() const { return {kHeatmapWeeks * kPitch - kGap, kRows * kPitch - kGap}; }

QSize HeatmapGrid::minimumSizeHint() const { return {kMinPitch, heightForWidth(kMinPitch)}; }

int HeatmapGrid::heightForWidth(int width) const {
  const int p = pitch(width);
  return kRows * p - gap(p);
}

void HeatmapGrid::paintEvent(QPaintEvent*) {
  const qreal dpr = devicePixelRatioF();
  if (squares_.isNull() || squares_.devicePixelRatio() != dpr || squaresScheme_ != Fairglow::currentScheme()) {
    drawSquares();
  }
  QPainter(this).drawPixmap(0, 0, squares_);
}

void HeatmapGrid::resizeEvent(QResizeEvent* event) {
  squares_ = QPixmap();
  QWidget::resizeEvent(event);
}

void HeatmapGrid::drawSquares() {
  const qreal dpr = devicePixelRatioF();
  squares_ = QPixmap(size() * dpr);
  squares_.setDevicePixelRatio(dpr);
  squares_.fill(Qt::transparent);
  squaresScheme_ = Fairglow::currentScheme();
  // One square of each level, stamped where the days go: hundreds of antialiased shapes drawn one
  // by one cost milliseconds, a stamp copied costs next to nothing.
  const int side = pitch(width()) - gap(pitch(width()));
  // Empty days are outlined: their fill alone hardly shows on the page.
  const QPen outline(Fairglow::color(ColorName::border), 1);
  std::array<QPixmap, kLevels> stamps;
  for (int level = 0; level < kLevels; ++level) {
    stamps[level] = QPixmap(QSize(side, side) * dpr);
    stamps[level].setDevicePixelRatio(dpr);
    stamps[level].fill(Qt::transparent);
    QPainter stamp(&stamps[level]);
    stamp.setRenderHint(QPainter::Antialiasing);
    stamp.setPen(level == 0 ? outline : QPen(Qt::NoPen));
    stamp.setBrush(fill(level));
    stamp.drawRoundedRect(QRectF(0, 0, side, side).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
  }
  QPainter painter(&squares_);
  for (int i = 0; i < levels_.size(); ++i) {
    const QRect cell = cellRect(i);
    if (!cell.isEmpty()) painter.drawPixmap(cell.topLeft(), stamps[std::clamp(levels_[i], 0, kLevels - 1)]);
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
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the grid fits the width instead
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
}

void ActivityHeatmap::setDays(const QList<EntryDay>& days) {
  days_ = days;
  stale_ = true;
  if (isVisible()) refresh();
}

void ActivityHeatmap::setZone(const QTimeZone& zone) {
  if (zone == zone_) return;
  zone_ = zone;
  stale_ = true;
}

const ActivitySummary& ActivityHeatmap::summary() const {
  if (stale_ || localDate(now_(), zone_) != summarizedOn_) refresh();
  return summary_;
}

QStringList ActivityHeatmap::figureTexts() const {
  summary();
  QStringList out;
  for (const QLabel* value : values_) out.append(value->text());
  return out;
}

void ActivityHeatmap::showEvent(QShowEvent* event) {
  summary();  // today may have moved on since the last draw
  QScrollArea::showEvent(event);
}

void ActivityHeatmap::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QScrollArea::changeEvent(event);
}

void ActivityHeatmap::refresh() const {
  summarizedOn_ = localDate(now_(), zone_);
  summary_ = summarizeActivity(days_, zone_, summarizedOn_);
  values_[0]->setText(QString::number(summary_.activeDays));
  values_[1]->setText(QString::number(summary_.coveragePercent) + QStringLiteral("%"));
  values_[2]->setText(QString::number(summary_.entries));
  grid_->setLevels(summary_.levels.mid(0, summary_.daysShown));
  stale_ = false;
}

void ActivityHeatmap::applyColors() {
  for (QLabel* value : values_) setTextColor(value, ColorName::fg);
  for (QLabel* label : labels_) setTextColor(label, ColorName::fgMuted);
  grid_->update();
}

void ActivityHeatmap::openDay(int index) {
  const ActivitySummary& shown = summary();
  if (index < 0 || index >= shown.counts.size() || shown.counts[index] == 0) return;
  app_.setView(NuvraView::day(shown.start.addDays(index).startOfDay(zone_).toMSecsSinceEpoch()));
}

}  // namespace nuvra

#include "moc_activity_heatmap.cpp"
