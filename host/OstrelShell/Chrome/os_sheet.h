// The shell's one frame for modal sheets: a titled header on the accent tint, the caller's content,
// and a footer with an optional hint and the caller's action buttons, at one of three fixed widths.
// It is a window-modal dialog over its parent; it performs no action of its own. Two hairlines lie
// over the header's bottom and the footer's top edge and take no space.
#pragma once

#include <QDialog>

#include <optional>

#include "OstrelShell/Fairglow/fairglow.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ostrel::shell {

// A sheet's bordered prominent button: filled with `tint`, its title in the accent contrast colour;
// while disabled, sunken with a faint title.
QPushButton* makeProminentButton(const QString& title, Fairglow::ColorName tint);

class OsSheet : public QDialog {
  Q_OBJECT

 public:
  enum class Width { sm, md, lg };  // 360, 480 and 720 points

  struct Style {
    std::optional<QString> subtitle;
    Width width = Width::md;
    bool fixedHeight = false;  // 520 points high, the body filling what header and footer leave
    std::optional<double> bodyPadding;
    std::optional<QString> footerHint;
  };

  static int widthOf(Width width);

  OsSheet(const QString& title, const Style& style, QWidget* parent = nullptr);

  // Takes ownership of `content`, which replaces the body's content; it sits at the top leading corner.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }
  // Takes ownership of `action`, placed at the footer's trailing end after the ones added before.
  void addAction(QWidget* action);

  void setSubtitle(const std::optional<QString>& subtitle);  // none hides the second line
  void setBodyPadding(std::optional<double> padding);         // none leaves the content unpadded

  QWidget* header() const { return header_; }
  QWidget* body() const { return body_; }
  QWidget* footer() const { return footer_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  QLabel* footerHintLabel() const { return hint_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColors();
  void placeHairlines();
  void fitHeight();

  QWidget* header_;
  QLabel* title_;
  QLabel* subtitle_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QWidget* content_ = nullptr;
  QWidget* footer_;
  QLabel* hint_;
  QHBoxLayout* actions_;
  QWidget* headerLine_;
  QWidget* footerLine_;
  bool fixedHeight_;
};

}  // namespace ostrel::shell
