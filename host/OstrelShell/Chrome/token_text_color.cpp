/*
 * Colours a widget's text from a named theme colour and keeps the name and opacity as properties
 * on the widget, so that refreshTokenTextColors() can look the colour up again after a change of
 * appearance.
 */
#include "OstrelShell/Chrome/token_text_color.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace ostrel::shell::chrome {

namespace {

constexpr const char* kTokenProperty = "fairglowTextToken";
constexpr const char* kOpacityProperty = "fairglowTextOpacity";

void applyTokenTextColor(QWidget* widget) {
  const QVariant token = widget->property(kTokenProperty);
  // Widgets without a token keep their palette, so a refresh can walk a whole tree.
  if (!token.isValid()) return;
  QColor color = Fairglow::color(Fairglow::ColorName(token.toInt()));
  // The opacity multiplies the colour's own alpha: 0.5 on 0.8 gives 0.4.
  color.setAlphaF(float(color.alphaF() * widget->property(kOpacityProperty).toDouble()));
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::Base, Qt::transparent);
  widget->setPalette(palette);
}

}  // namespace

void setTokenTextColor(QWidget* widget, Fairglow::ColorName name, double opacity) {
  widget->setProperty(kTokenProperty, int(name));
  widget->setProperty(kOpacityProperty, opacity);
  applyTokenTextColor(widget);
}

void refreshTokenTextColors(QWidget* root) {
  applyTokenTextColor(root);
  for (QWidget* child : root->findChildren<QWidget*>()) applyTokenTextColor(child);
}

// Setting a different palette on a widget also sends it PaletteChange, so a refresh can itself
// cause such an event.
bool isAppearanceChange(const QEvent* event) {
  return event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
}

}  // namespace ostrel::shell::chrome
