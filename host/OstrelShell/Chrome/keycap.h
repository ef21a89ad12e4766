// A keyboard key drawn as a small pill ("⌘K", "⏎", "esc").
#pragma once

#include <QWidget>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

class Keycap : public QWidget {
  Q_OBJECT

 public:
  // The glyph is muted, unless it names the key that does the work (the commit hint's, in accent).
  explicit Keycap(const QString& glyph, QWidget* parent = nullptr,
                  Fairglow::ColorName glyphColor = Fairglow::ColorName::fgMuted);

  const QString& glyph() const { return glyph_; }
  Fairglow::ColorName glyphColor() const { return glyphColor_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
  Fairglow::ColorName glyphColor_;
};

}  // namespace ostrel::shell
