// The signals by which a desktop and a terminal ask a program to end: SIGTERM (logout, shutdown,
// `kill`), SIGHUP (its terminal gone) and SIGINT (Ctrl+C). Left to their default they end the
// process on the spot, past everything the app does as it quits; caught here, each only asks, on
// the main thread.
//
// The handler writes one byte to a pipe, which is all a signal handler may safely do; a socket
// notifier on the main thread reads it and emits `requested` while the event loop runs. The
// handlers, once installed, stay until the process ends: a signal that comes while the app is
// already ending (its loop left, its drafts and saves still being written) is taken and dropped
// and cannot cut that short. A signal the process was started ignoring (`nohup`, a background job)
// stays ignored. Main thread only.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace ostrel::platform {

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers (once a process) and listens; needs the application object. Where the
  // pipe or a handler cannot be made the signals keep their default, and `listening()` says so.
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

  bool listening() const { return notifier_ != nullptr; }

 signals:
  // One or more of the signals came since the last one was told.
  void requested();

 private:
  void drain();

  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ostrel::platform
