// The next channel's header: a thin striped bar and, under it until dismissed, a banner saying the
// build is a pre-release one. Dismissing keeps only the bar; a tap on the bar brings the banner
// back. The choice is one user default, "ostrel.channel.next.collapsed", so every header of the
// app follows it at once and it outlasts the launch.
#pragma once

#include <QUrl>
#include <QWidget>

#include <optional>

#include "platform/preferences.h"

class QLabel;
class QMainWindow;
class QToolBar;
class QToolButton;

namespace ostrel::shell {

inline constexpr char channelCollapsedKey[] = "ostrel.channel.next.collapsed";

// False while the key holds nothing.
bool channelHeaderCollapsed(const platform::Preferences& preferences);

// The banner's sentence on one line, "Next" in bold in the channel colour, cut at its end with an
// ellipsis when the line is too narrow.
class ChannelSentence : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelSentence(QWidget* parent = nullptr);

  static QString text();  // the whole sentence, plain
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ChannelHeaderView : public QWidget {
  Q_OBJECT

 public:
  // `preferences` must outlive the header. Without `whatsNew` the banner has no "What's new" link.
  ChannelHeaderView(platform::Preferences& preferences, std::optional<QUrl> whatsNew, QWidget* parent = nullptr);

  QWidget* bar() const { return bar_; }
  QWidget* banner() const { return banner_; }
  QToolButton* dismissButton() const { return dismiss_; }
  QLabel* whatsNewLink() const { return whatsNew_; }  // null without an address

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void follow();
  void applyColors();

  platform::Preferences& preferences_;
  std::optional<QUrl> whatsNewURL_;
  QWidget* bar_;
  QWidget* banner_;
  QToolButton* dismiss_;
  QLabel* whatsNew_ = nullptr;
};

// Places the header under `window`'s toolbar `toolbar`, ahead of the toolbar `before` (on a line of
// its own; after every other toolbar without it), and the chip at the toolbar's trailing end.
ChannelHeaderView* installChannelMarker(QMainWindow& window, QToolBar& toolbar, QToolBar* before,
                                        platform::Preferences& preferences, std::optional<QUrl> whatsNew);

}  // namespace ostrel::shell
