// Gives every scroll bar of the application the designed look of the current scheme. The style
// sheet goes on each bar alone: one on the whole application would change how other widgets draw
// (a frameless line edit loses its own base colour).
#pragma once

#include <QObject>

class QApplication;

namespace ostrel::shell {

class ScrollBarStyler : public QObject {
  Q_OBJECT

 public:
  // Styles the bars as they are made, and those made already; the application owns the styler.
  explicit ScrollBarStyler(QApplication& application);

  // The scheme changed: every bar takes its look now.
  void restyle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ostrel::shell
