// A set facet as a small accent chip: the sigil, faded, then a space and the value ("! Fri"), in
// mono on an accent-tint rounded box.
#pragma once

#include <QString>
#include <QWidget>

namespace ostrel::shell {

class FacetChip : public QWidget {
  Q_OBJECT

 public:
  FacetChip(const QString& sigil, const QString& value, QWidget* parent = nullptr);

  const QString& sigil() const { return sigil_; }
  const QString& value() const { return value_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString sigil_;
  QString value_;
};

}  // namespace ostrel::shell
