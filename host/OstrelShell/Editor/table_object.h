// The drawing side of the U+FFFC that stands for a table grid: it only takes the grid's size, known
// from the parsed table, so the line has its final height before the grid widget exists. The
// grid itself is a viewport child placed over the object.
#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <QTextObjectInterface>
#include <functional>

namespace ostrel::shell {

class TableObject : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  static constexpr int objectType = QTextFormat::UserObject + 41;
  static constexpr int ordinalProperty = QTextFormat::UserProperty + 42;
  static constexpr int sourceProperty = QTextFormat::UserProperty + 43;
  // The grid's size for a table ordinal and its source in a column that wide.
  using Sizer = std::function<QSizeF(qsizetype ordinal, const QString& source, double column)>;

  TableObject(Sizer sizer, QObject* parent) : QObject(parent), sizer_(std::move(sizer)) {}
  static QTextCharFormat format(qsizetype ordinal, const QString& source);

  QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
  void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}

 private:
  Sizer sizer_;
};

}  // namespace ostrel::shell
