// The drawing of the U+FFFC that stands for an image block: the picture at display size, or a
// dashed chip naming it. A picture is never a QTextImageFormat, which would make the document load
// the named file by itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextObjectInterface>

#include "OstrelShell/Editor/image_attachment_renderer.h"

namespace ostrel::shell {

class ImageObject : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  static constexpr int objectType = QTextFormat::UserObject + 40;
  static constexpr int srcProperty = QTextFormat::UserProperty + 40;
  static constexpr int altProperty = QTextFormat::UserProperty + 41;

  ImageObject(ImageAttachmentRenderer& renderer, QObject* parent);
  static QTextCharFormat format(const ImageRef& ref);
  static ImageRef refOf(const QTextFormat& format);
  // The chip's tool tip: "Image unavailable: " and the label.
  static QString unavailableText(const ImageRef& ref);
  static QSizeF chipSize(const QString& label);

  QSizeF size(const ImageRef& ref, double column);
  QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                  const QTextFormat& format) override;

 private:
  QPointer<ImageAttachmentRenderer> renderer_;
};

// The width of the text column a document lays out in.
double columnWidth(const QTextDocument& doc);

}  // namespace ostrel::shell
