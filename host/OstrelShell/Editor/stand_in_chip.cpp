/*
 * Draws a labelled placeholder box for an inline text object. The label travels as a property of
 * the character format; the document's layout finds the handler by object type, asks it for a
 * size, then has it paint into the rectangle given.
 */
#include "OstrelShell/Editor/stand_in_chip.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

namespace {
constexpr double chipHeight = 24;
constexpr double chipPadding = 10;
// Measuring and painting share this font, so the measured width matches the drawn label.
QFont chipFont() { return FairglowType::sans(13); }
}  // namespace

void StandInChip::registerWith(QTextDocument& document) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  if (layout->handlerForObject(objectType)) return;
  layout->registerHandler(objectType, new StandInChip(&document));
}

QTextCharFormat StandInChip::format(const QString& label) {
  QTextCharFormat format;
  format.setObjectType(objectType);
  format.setProperty(labelProperty, label);
  return format;
}

QSizeF StandInChip::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
  const QFontMetricsF metrics(chipFont());
  const QString label = format.property(labelProperty).toString();
  // A label 100 wide gives 120 by 24; one 900 wide is held to 620 and elided when drawn.
  return {std::min(metrics.horizontalAdvance(label), 600.0) + 2 * chipPadding, chipHeight};
}

void StandInChip::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QPen pen(Fairglow::color(Fairglow::ColorName::borderStrong));
  pen.setStyle(Qt::DashLine);
  painter->setPen(pen);
  painter->setBrush(Fairglow::color(Fairglow::ColorName::bgSunken));
  // The half-pixel inset keeps the one-pixel outline inside the rectangle.
  painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter->setFont(chipFont());
  painter->setPen(Fairglow::color(Fairglow::ColorName::fgMuted));
  const QRectF text = rect.adjusted(chipPadding, 0, -chipPadding, 0);
  // Eliding uses the width left after padding, so long labels end in an ellipsis.
  const QString label = QFontMetricsF(chipFont()).elidedText(format.property(labelProperty).toString(),
                                                             Qt::ElideRight, text.width());
  painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, label);
  painter->restore();
}

}  // namespace ostrel::shell

#include "moc_stand_in_chip.cpp"
