/*
 * Shows the entries of one day and decides whether the banner stands above them. A new store, zone
 * or date and the store's own change signal all lead to redraw, which reads the day afresh and
 * takes the clock once, so that the banner and the rows are judged at the same instant.
 */
#include "Nuvra/Views/frozen_day_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Nuvra/Store/freeze_window.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/rail_icons.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
using Fairglow::ColorName;

namespace {

// The banner's sunken, rounded background.
class Banner : public QWidget {
 public:
  Banner() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    icon_ = new QLabel;
    text_ = new QLabel(FrozenDayView::tr("This day is frozen — written and sealed."));
    QFont font = text_->font();
    font.setPixelSize(13);
    text_->setFont(font);
    layout->addWidget(icon_);
    layout->addWidget(text_, 1);
    applyColors();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Fairglow::radiusSm, Fairglow::radiusSm);
    painter.fillPath(path, Fairglow::color(ColorName::bgSunken));
  }

  void changeEvent(QEvent* event) override {
    // The text colour and the snowflake are stored in the labels, so a palette change has to set
    // them again; the background is looked up at each paint. The flag keeps applyColors from being
    // entered again while it runs.
    if (event->type() == QEvent::PaletteChange && !applying_) applyColors();
    QWidget::changeEvent(event);
  }

 private:
  void applyColors() {
    applying_ = true;
    const QColor color = Fairglow::color(ColorName::frozenFg);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, color);
    text_->setPalette(palette);
    // The snowflake is as high as a line of the text, so it follows the font's size.
    const int side = text_->fontMetrics().height();
    icon_->setPixmap(RailIcons::snowflake(color).pixmap(side, side));
    applying_ = false;
  }

  QLabel* icon_;
  QLabel* text_;
  bool applying_ = false;
};

}  // namespace

// The banner and the stream start without a parent and get theirs from the column's layout. The
// redraw at the end runs with no store yet, so the page starts as a day without entries.
FrozenDayView::FrozenDayView(AppModel& app, ostrel::platform::NowMs now, QWidget* parent)
    : QScrollArea(parent), now_(std::move(now)), banner_(new Banner), stream_(new EntryStream(app)) {
  QVBoxLayout* layout = readingColumn(*this, 16);
  layout->addWidget(banner_);
  layout->addWidget(stream_);
  stream_->followScrolling(this);
  redraw();
}

void FrozenDayView::setStore(JournalFace* store, const QTimeZone& zone) {
  // Without this the former store would go on redrawing the page. On the first call there is no
  // connection yet, and disconnecting does nothing.
  disconnect(storeConnection_);
  store_ = store;
  zone_ = zone;
  if (store_) storeConnection_ = connect(store_, &JournalFace::changed, this, &FrozenDayView::redraw);
  redraw();
}

void FrozenDayView::setZone(const QTimeZone& zone) {
  if (zone == zone_) return;
  zone_ = zone;
  redraw();
}

void FrozenDayView::setDate(qint64 dateMs) {
  date_ = dateMs;
  redraw();
}

void FrozenDayView::redraw() {
  // The store pointer reads null once the store is destroyed, and the day is then empty rather
  // than an error.
  const EntryDay day{date_, store_ ? store_->entriesOn(date_, zone_) : QList<JournalEntry>{}};
  const qint64 nowMs = now_();
  banner_->setVisible(isFrozen(day, nowMs, FreezeWindow::kDefaultMs));
  stream_->setDays({day}, nowMs);
}

}  // namespace nuvra

#include "moc_frozen_day_view.cpp"
