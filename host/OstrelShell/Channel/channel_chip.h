// The next channel's chip: a small capsule with a square of stripes and "NEXT", and its place at
// the trailing end of a window's toolbar.
#pragma once

#include <QWidget>

class QToolBar;

namespace ostrel::shell {

class ChannelChipView : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelChipView(QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

namespace ChannelTitlebarAccessory {

// The object name of the chip's place in a toolbar.
inline constexpr char identifier[] = "brackwheel.channel.chip";

// Adds the chip, 8 from the trailing edge, after the toolbar's items; a toolbar that carries one
// already keeps it alone, however often this is called.
void install(QToolBar* toolbar);

}  // namespace ChannelTitlebarAccessory

}  // namespace ostrel::shell
