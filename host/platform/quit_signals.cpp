#include "platform/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace ostrel::platform {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's write end is the one thing a handler can reach, so it lives at file scope. Both ends
// stay open until the process ends: a handler may write at any moment up to then, and a closed
// end's number could by then name another file.
int writeEnd = -1;

void onQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request: this one adds nothing.
  [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
  errno = saved;
}

// Catches each signal not ignored; false (every signal back to its default) when one fails.
bool catchSignals() {
  struct sigaction action = {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kQuitSignals) {
    struct sigaction before = {};
    if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    if (::sigaction(number, &action, nullptr) == 0) continue;
    for (const int caught : kQuitSignals) {
      if (::sigaction(caught, nullptr, &before) == 0 && before.sa_handler == onQuitSignal) ::signal(caught, SIG_DFL);
    }
    return false;
  }
  return true;
}

// The pipe's read end, made with the handlers the first time it is asked for; -1 when that failed.
int readEnd() {
  static const int end = [] {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    writeEnd = ends[1];
    if (catchSignals()) return ends[0];
    ::close(ends[0]);
    ::close(ends[1]);
    writeEnd = -1;
    return -1;
  }();
  return end;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  const int end = readEnd();
  if (end < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(end, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals() = default;

void QuitSignals::drain() {
  char bytes[64];
  while (::read(int(notifier_->socket()), bytes, sizeof bytes) > 0) {
  }
  emit requested();
}

}  // namespace ostrel::platform

#include "moc_quit_signals.cpp"
