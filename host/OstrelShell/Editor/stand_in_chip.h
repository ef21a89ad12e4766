// The chip drawn for the U+FFFC that stands for a table or image block when no one supplies a
// drawing of its own: a dashed rounded box naming the block.
#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace ostrel::shell {

class StandInChip : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  static constexpr int objectType = QTextFormat::UserObject + 39;
  static constexpr int labelProperty = QTextFormat::UserProperty + 39;

  using QObject::QObject;
  // Registers the drawing with the document once; the handler is the document's child.
  static void registerWith(QTextDocument& document);
  static QTextCharFormat format(const QString& label);

  QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                  const QTextFormat& format) override;
};

}  // namespace ostrel::shell
