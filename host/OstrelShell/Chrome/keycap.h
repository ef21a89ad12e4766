// A keyboard key drawn as a small pill ("⌘K", "⏎", "esc").
#pragma once

#include <QWidget>

namespace ostrel::shell {

class Keycap : public QWidget {
  Q_OBJECT

 public:
  explicit Keycap(const QString& glyph, QWidget* parent = nullptr);

  const QString& glyph() const { return glyph_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
};

}  // namespace ostrel::shell
