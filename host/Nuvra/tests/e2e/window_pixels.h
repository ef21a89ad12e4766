// What a window shows, judged on its own pixels: the contrast of a view's ink against its
// background, and the views where two windows of one size and content draw differently.
#pragma once

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace nuvra::e2e {

// WCAG's contrast ratio of two colours, from 1 to 21.
inline double contrast(QRgb a, QRgb b) {
  const auto luminance = [](QRgb rgb) {
    const auto channel = [](int value) {
      const double c = value / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline QImage picture(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// How `widget` shows in `window`: the contrast of its strongest ink against its background, the
// colour most of its pixels have; 1 when it draws nothing on it.
inline double inkContrast(QWidget* window, QWidget* widget) {
  const QImage image = picture(window).copy(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  if (counts.isEmpty()) return 1;
  const QRgb background = std::max_element(counts.cbegin(), counts.cend()).key();
  double strongest = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    strongest = std::max(strongest, contrast(it.key(), background));
  return strongest;
}

// The views of `window` that draw other pixels than `reference`, a window of the same size and
// content: the deepest widget under each pixel that differs, named by class and text.
inline QStringList differingViews(QWidget* window, QWidget* reference) {
  const QImage shown = picture(window), expected = picture(reference);
  if (shown.size() != expected.size()) return {QStringLiteral("the whole window, of another size")};
  QStringList views;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      if (shown.pixel(x, y) == expected.pixel(x, y)) continue;
      const QWidget* at = window->childAt(x, y);
      const auto* label = qobject_cast<const QLabel*>(at);
      const QString view = at == nullptr ? QStringLiteral("the window")
                                         : QString::fromLatin1(at->metaObject()->className()) + u' ' +
                                               (label ? label->text().left(40) : at->accessibleName());
      if (!views.contains(view)) views.append(view);
    }
  }
  return views;
}

}  // namespace nuvra::e2e
