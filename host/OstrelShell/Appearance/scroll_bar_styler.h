// Gives every scroll bar of the application the designed look of the current scheme. The style
// sheet goes on each bar alone: one on the whole application would change how other widgets draw
// (a frameless line edit loses its own base colour).
#pragma once

#include <QObject>

class QApplication;

namespace ostrel::shell {

// No Q_OBJECT: it declares no signals or slots.
class ScrollBarStyler : public QObject {
 public:
  // The application's one styler, made on first use: it styles the bars as they are made, and
  // those made already; the application owns it.
  static ScrollBarStyler& of(QApplication& application);

  // The scheme changed: every bar takes its look now.
  void restyle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit ScrollBarStyler(QApplication& application);
};

}  // namespace ostrel::shell
