// Windows that another program destroyed close as if their user had closed them. On X11 any
// program may destroy any window (`xdotool windowclose` does) without a close request to the app,
// and Qt goes on taking such a window for shown: an app whose last window went that way would run
// on with nothing on the screen, and hand-overs to it would show nothing. No other window system
// lets another program do that; there this watches nothing. Main thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace ostrel::platform {

class DestroyedWindowCloser final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Watches the application's top-level windows while it lives.
  explicit DestroyedWindowCloser(QObject* parent = nullptr);
  ~DestroyedWindowCloser() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

}  // namespace ostrel::platform
