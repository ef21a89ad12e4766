/*
 * Lets a text document show an image as an inline object, either as the picture or as a dashed
 * chip with a label. The reference travels inside the character format: format writes it and refOf
 * reads it back for both layout and painting. Layout asks the renderer for the size only, while
 * painting also asks for the pixels and thereby starts the decode.
 */
#include "OstrelShell/Editor/image_object.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

namespace {
using Fairglow::ColorName;
const QString chipGlyph = QStringLiteral("\u2327");
QFont imageChipFont() { return FairglowType::sans(13); }
}  // namespace

// A document with no text width set reports -1, which leaves nothing after the margins; the widest
// picture width stands in then.
double columnWidth(const QTextDocument& doc) {
  const double width = doc.textWidth() - 2 * doc.documentMargin();
  return width > 0 ? width : ImageAttachmentRenderer::maxWidth;
}

ImageObject::ImageObject(ImageAttachmentRenderer& renderer, QObject* parent)
    : QObject(parent), renderer_(&renderer) {}

QTextCharFormat ImageObject::format(const ImageRef& ref) {
  QTextCharFormat format;
  format.setObjectType(objectType);
  format.setProperty(srcProperty, ref.src);
  format.setProperty(altProperty, ref.alt);
  return format;
}

ImageRef ImageObject::refOf(const QTextFormat& format) {
  return {format.property(altProperty).toString(), format.property(srcProperty).toString()};
}

QString ImageObject::unavailableText(const ImageRef& ref) { return u"Image unavailable: "_qs + ref.label(); }

// Must match the insets in drawObject: 12 px at each side make the 24, 8 px above and below make
// the 16, and 8 px separate glyph and label.
QSizeF ImageObject::chipSize(const QString& label) {
  const QFontMetricsF metrics(imageChipFont());
  const double width = metrics.horizontalAdvance(chipGlyph) + 8 + metrics.horizontalAdvance(label) + 24;
  return {std::min(width, ImageAttachmentRenderer::maxWidth), metrics.height() + 16};
}

QSizeF ImageObject::size(const ImageRef& ref, double column) {
  if (renderer_) {
    // Passing false keeps layout from decoding pictures that may never be drawn.
    const auto& picture = renderer_->picture(ref, false);
    if (picture.available) return ImageAttachmentRenderer::displaySize(picture.size, column);
  }
  const QSizeF chip = chipSize(ref.label());
  // The chip shrinks with the column but is not forced below 48 px: in a 30 px column a 200 px
  // chip becomes 48 wide.
  return {std::min(chip.width(), std::max(column, 48.0)), chip.height()};
}

QSizeF ImageObject::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) {
  return size(refOf(format), columnWidth(*doc));
}

void ImageObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) {
  const ImageRef ref = refOf(format);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // Decoding is on by default here, so the first paint starts it and later paints mark the picture
  // as recently used.
  const auto* picture = renderer_ ? &renderer_->picture(ref) : nullptr;
  if (picture && picture->available) {
    if (picture->image.isNull())  // decoding: the space it will take, lightly marked
      painter->fillRect(rect, Fairglow::color(ColorName::bgSunken));
    else
      painter->drawImage(rect, picture->image);
    painter->restore();
    return;
  }
  // The half pixel inset keeps the 1 px outline inside the rectangle that layout reserved.
  const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  painter->setBrush(Fairglow::color(ColorName::bgSunken));
  QPen pen(Fairglow::color(ColorName::borderStrong));
  pen.setDashPattern({4, 3});
  painter->setPen(pen);
  painter->drawRoundedRect(box, 5, 5);
  const QFont font = imageChipFont();
  const QFontMetricsF metrics(font);
  painter->setFont(font);
  painter->setPen(Fairglow::color(ColorName::fgFaint));
  const double glyphWidth = metrics.horizontalAdvance(chipGlyph);
  const QRectF text(rect.left() + 12, rect.top() + 8, rect.width() - 24, metrics.height());
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, chipGlyph);
  painter->setPen(Fairglow::color(ColorName::fgMuted));
  const QRectF label = text.adjusted(glyphWidth + 8, 0, 0, 0);
  // The label has to be elided because the chip may be narrower than its text, through the column
  // or the maximum width.
  painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                    metrics.elidedText(ref.label(), Qt::ElideRight, label.width()));
  painter->restore();
}

}  // namespace ostrel::shell

#include "moc_image_object.cpp"
