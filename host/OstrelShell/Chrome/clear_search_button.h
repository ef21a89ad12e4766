// The round "Clear search" button inside a search field: a faint disc with a cross cut out in the
// field's own background. It never takes the focus, so clicking it leaves the caret in the field.
#pragma once

#include <QAbstractButton>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

class ClearSearchButton : public QAbstractButton {
 public:
  // `size`: the disc's side in pixels; `background`: the colour of the field it sits on.
  ClearSearchButton(int size, Fairglow::ColorName background, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Fairglow::ColorName background_;
};

}  // namespace ostrel::shell
