// "Now · 14:07": the current time, redrawn as each minute begins.
#pragma once

#include <QLabel>
#include <QTimer>

#include "platform/clock.h"

namespace ostrel::shell {

class LiveStamp : public QLabel {
  Q_OBJECT

 public:
  // Mono 12 in the faint colour; `now` is read at each minute boundary.
  explicit LiveStamp(ostrel::platform::NowMs now = ostrel::platform::wallClockMs, QWidget* parent = nullptr);

  // "Now · " and the local time of `nowMs` as "HH:mm".
  static QString stampText(qint64 nowMs);

  // Shows the time now and waits for the next minute: for when the clock or its zone changed.
  void refresh();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColor();

  ostrel::platform::NowMs now_;
  QTimer minute_;
};

}  // namespace ostrel::shell
