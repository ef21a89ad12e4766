// A rounded card around a writing area: content above footer on the elevated
// background, with a border that turns into a thicker accent border while the
// owner says the writing area has focus. It knows nothing of editors.
#pragma once

#include "OstrelShell/Fairglow/fairglow.h"

#include <QWidget>

namespace ostrel::shell {

class ComposerCard : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `content` and `footer`; `padding` insets them on all edges.
  ComposerCard(QWidget* content, QWidget* footer, int padding, QWidget* parent = nullptr);

  bool isFocused() const { return focused_; }
  // Changes only the border; the layout stays where it is.
  void setFocused(bool focused);

  Fairglow::ColorName borderColor() const;
  int borderWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* border_;  // drawn over content and footer
  bool focused_ = false;
};

}  // namespace ostrel::shell
