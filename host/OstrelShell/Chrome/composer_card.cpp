#include "OstrelShell/Chrome/composer_card.h"

#include "OstrelShell/Chrome/chrome_paint.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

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
  // Children are clipped at the rounded corners. The mask keeps every pixel the
  // shape touches, so the antialiased edge of the border is not cut.
  QBitmap shape(size());
  shape.fill(Qt::color0);
  QPainter painter(&shape);
  painter.setPen(QPen(Qt::color1, 1));
  painter.setBrush(Qt::color1);
  painter.drawPath(chrome::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                       Fairglow::radius));
  painter.end();
  setMask(shape);
  QWidget::resizeEvent(event);
}

}  // namespace ostrel::shell

#include "moc_composer_card.cpp"
