// Shared by the editor view's tests: a settle timer on the test's own clock, and the format a
// document's layout draws at a position.
#pragma once

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <chrono>
#include <functional>
#include <optional>

#include "OstrelShell/Editor/settle_timer.h"

namespace ostrel::shell {

class FakeTimer final : public SettleTimer {
 public:
  explicit FakeTimer(std::chrono::milliseconds* now) : now_(now) {}
  void restart(std::chrono::milliseconds delay, std::function<void()> fire) override {
    due_ = *now_ + delay;
    fire_ = std::move(fire);
  }
  void stop() override { due_.reset(); }
  bool isActive() const override { return due_.has_value(); }
  void advance(std::chrono::milliseconds by) {
    *now_ += by;
    if (due_ && *due_ <= *now_) {
      due_.reset();
      fire_();
    }
  }

 private:
  std::chrono::milliseconds* now_;
  std::optional<std::chrono::milliseconds> due_;
  std::function<void()> fire_;
};

// The format drawn at UTF-16 position `pos`: the block's layout formats merged in order.
inline QTextCharFormat formatAt(const QTextDocument& doc, int pos) {
  const QTextBlock block = doc.findBlock(pos);
  QTextCharFormat format;
  for (const auto& range : block.layout()->formats()) {
    const int inBlock = pos - block.position();
    if (range.start <= inBlock && inBlock < range.start + range.length) format.merge(range.format);
  }
  return format;
}

}  // namespace ostrel::shell
