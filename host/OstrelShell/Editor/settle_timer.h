// A restartable single-shot timer: the delay of the highlighter's settled restyle. Tests pass a
// fake clock through this interface.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace ostrel::shell {

class SettleTimer {
 public:
  virtual ~SettleTimer() = default;
  // Forgets any pending shot; `fire` runs once on the main thread after `delay`.
  virtual void restart(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

class QtSettleTimer final : public SettleTimer {
 public:
  QtSettleTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (fire_) fire_();
    });
  }
  void restart(std::chrono::milliseconds delay, std::function<void()> fire) override {
    fire_ = std::move(fire);
    timer_.start(delay);
  }
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

}  // namespace ostrel::shell
