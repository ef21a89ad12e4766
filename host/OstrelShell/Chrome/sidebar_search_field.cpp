#include "OstrelShell/Chrome/sidebar_search_field.h"

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Fairglow/fairglow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

constexpr int kGlyph = 13;

// The magnifying glass before the text.
class Magnifier : public QWidget {
 public:
  explicit Magnifier(QWidget* parent) : QWidget(parent) { setFixedSize(kGlyph, kGlyph); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Fairglow::color(ColorName::fgFaint), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    painter.drawLine(QPointF(8, 8), QPointF(12, 12));
  }
};

// A filled circle with a cross: empties the field.
class ClearButton : public QAbstractButton {
 public:
  explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kGlyph, kGlyph);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Clear search"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Fairglow::color(ColorName::fgFaint));
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(QPen(Fairglow::color(ColorName::bg), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4.5, 4.5), QPointF(8.5, 8.5));
    painter.drawLine(QPointF(8.5, 4.5), QPointF(4.5, 8.5));
  }
};

// Outer insets around the box, then the box's own padding.
constexpr QMargins kBoxInsets(12, 12, 12, 8);
constexpr QMargins kBoxPadding(12, 8, 12, 8);

}  // namespace

SidebarSearchField::SidebarSearchField(const QString& placeholder, const QString& trailingKeycap,
                                       QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), clear_(new ClearButton(this)), row_(new QHBoxLayout(this)) {
  QHBoxLayout* row = row_;
  row->setContentsMargins(kBoxInsets + kBoxPadding);
  row->setSpacing(8);
  row->addWidget(new Magnifier(this));
  edit_->setFrame(false);
  edit_->setFont(chrome::systemFont(17));
  edit_->setPlaceholderText(placeholder);
  edit_->setAccessibleName(placeholder);
  edit_->installEventFilter(this);
  row->addWidget(edit_, 1);
  row->addWidget(clear_);
  if (!trailingKeycap.isEmpty()) {
    keycap_ = new Keycap(trailingKeycap, this);
    row->addWidget(keycap_);
  }
  setFocusProxy(edit_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  connect(clear_, &QAbstractButton::clicked, edit_, &QLineEdit::clear);
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    updateTrailing();
    emit textChanged(text);
  });
  applyColors();
  updateTrailing();
}

QString SidebarSearchField::text() const { return edit_->text(); }

void SidebarSearchField::setText(const QString& text) {
  if (text != edit_->text()) edit_->setText(text);
}

bool SidebarSearchField::isFocused() const { return edit_->hasFocus(); }

void SidebarSearchField::focusField() { edit_->setFocus(Qt::ShortcutFocusReason); }

void SidebarSearchField::updateTrailing() {
  const bool clearable = !edit_->text().isEmpty();
  clear_->setVisible(clearable);
  if (keycap_ != nullptr) keycap_->setVisible(!clearable && roomForKeycap());
}

bool SidebarSearchField::roomForKeycap() const {
  constexpr int kLineEditMargins = 8;  // the line edit's own text margins, both sides
  const QMargins padding = kBoxInsets + kBoxPadding;
  const int placeholder = edit_->fontMetrics().horizontalAdvance(edit_->placeholderText()) + kLineEditMargins;
  const int used = padding.left() + kGlyph + row_->spacing() + placeholder + row_->spacing() +
                   keycap_->sizeHint().width() + padding.right();
  return used <= width();
}

void SidebarSearchField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateTrailing();
}

QRect SidebarSearchField::boxRect() const { return rect().marginsRemoved(kBoxInsets); }

void SidebarSearchField::applyColors() {
  QPalette p = edit_->palette();
  p.setColor(QPalette::Base, Fairglow::color(ColorName::bg));
  p.setColor(QPalette::Text, Fairglow::color(ColorName::fg));
  p.setColor(QPalette::PlaceholderText, Fairglow::color(ColorName::fgFaint));
  edit_->setPalette(p);
}

void SidebarSearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect();
  painter.fillPath(chrome::roundedRect(box, Fairglow::radiusSm), Fairglow::color(ColorName::bg));
  const ColorName border = isFocused() ? ColorName::accent : ColorName::border;
  chrome::strokeInside(painter, box, Fairglow::radiusSm, Fairglow::color(border), 1);
}

void SidebarSearchField::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

bool SidebarSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    update();  // the border follows the focus
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ostrel::shell
