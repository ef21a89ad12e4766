#include "OstrelShell/Chrome/composer_card.h"

#include "OstrelShell/Chrome/chrome_paint.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel::shell {
namespace {

// The border lies over the children, so it is a transparent child of its own.
class CardBorder : public QWidget {
 public:
  explicit CardBorder(ComposerCard* card) : QWidget(card), card_(card) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    chrome::strokeInside(painter, rect(), Fairglow::radius, Fairglow::color(card_->borderColor()),
                         card_->borderWidth());
  }

 private:
  ComposerCard* card_;
};

// The pixels of a rectangle of `size` with corners rounded by `radius` that the shape covers even
// in part, so the antialiased edge of the fill and the border is not cut. Worked out rather than
// painted: a bitmap painted with the shape came out, now and then, with a notch in its top edge.
QRegion roundedClip(QSize size, double radius) {
  const int width = size.width(), height = size.height();
  QRegion clip;
  for (int y = 0; y < height; ++y) {
    // How far the row lies above or below the band between the corners' centres.
    const double dy = std::max({0.0, radius - (y + 1), y - (height - radius)});
    if (dy >= radius) continue;
    const int cut = int(std::floor(radius - std::sqrt(radius * radius - dy * dy)));
    if (width > 2 * cut) clip += QRect(cut, y, width - 2 * cut, 1);
  }
  return clip;
}

}  // namespace

ComposerCard::ComposerCard(QWidget* content, QWidget* footer, int padding, QWidget* parent)
    : QWidget(parent) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(padding, padding, padding, padding);
  stack->setSpacing(8);
  stack->addWidget(content, 0, Qt::AlignLeft);
  stack->addWidget(footer, 0, Qt::AlignLeft);
  border_ = new CardBorder(this);  // made last, so it stays above the children
}

void ComposerCard::setFocused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  border_->update();
}

Fairglow::ColorName ComposerCard::borderColor() const {
  return focused_ ? Fairglow::ColorName::accent : Fairglow::ColorName::border;
}

int ComposerCard::borderWidth() const { return focused_ ? 2 : 1; }

void ComposerCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(chrome::roundedRect(rect(), Fairglow::radius),
                   Fairglow::color(Fairglow::ColorName::bgElevated));
}

void ComposerCard::resizeEvent(QResizeEvent* event) {
  border_->setGeometry(rect());
  border_->raise();
  // Children are clipped at the rounded corners.
  setMask(roundedClip(size(), Fairglow::radius));
  QWidget::resizeEvent(event);
}

}  // namespace ostrel::shell

#include "moc_composer_card.cpp"
