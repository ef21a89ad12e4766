// The content of the tray popover: a panel 320 wide that captures a line without a window and
// glances at the latest items. From top to bottom: a capture header (an upper-cased eyebrow, the
// capture field and, in task mode, the legend of the capture marks), a divider, the glance list
// under a heading with a count (or, without rows, the empty voice), a divider, and a footer link
// whose action Ctrl+O also runs.
//
// The shell draws; the owner supplies texts, rows and actions, and rebuilds the list with
// setGlance() when they change. The popover does nothing on a commit but call `onCommit`: the draft
// is the owner's (captureField()). It calls a row's `onOpen` or the footer's action only on a click
// (or Ctrl+O). Nothing scrolls: every row given is laid out and the panel grows. Row texts are drawn
// as plain text, never read as markup. Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "OstrelShell/Chrome/menu_bar_capture_field.h"

class QLabel;

namespace ostrel::shell {

class Keycap;

// One space-separated word of a row's text and whether it is drawn as a hashtag.
struct PrimaryPiece {
  QString text;
  bool hashtag = false;
  friend bool operator==(const PrimaryPiece&, const PrimaryPiece&) = default;
};

// The words of `primary` split at U+0020 only (runs collapse, ends vanish; tabs and line breaks
// stay inside their words), each a hashtag when it starts with "#" and is longer than one
// character. Drawn joined by single spaces.
QList<PrimaryPiece> primaryPieces(const QString& primary);

class GlanceRow : public QWidget {
  Q_OBJECT

 public:
  struct Leading {
    enum class Kind { timestamp, dot };
    Kind kind = Kind::dot;
    QString text;  // timestamp only
    static Leading timestamp(const QString& text) { return {Kind::timestamp, text}; }
    static Leading dot() { return {}; }
  };
  struct Item {
    QString id;
    Leading leading;
    QString primary;
    std::optional<QString> trailing;
    bool trailingWarn = false;
    std::function<void()> onOpen;  // none: a click does nothing
  };

  explicit GlanceRow(Item item, QWidget* parent = nullptr);

  const Item& item() const { return item_; }
  bool hovering() const { return hovering_; }
  QLabel* timestamp() const { return timestamp_; }  // null for the dot
  QWidget* dot() const { return dot_; }             // null for a timestamp
  QLabel* trailing() const { return trailing_; }    // null without a trailing text
  // The row's text as drawn at its present width: elided at the end with "…" when too long.
  QString shownPrimary() const;
  QWidget* primaryView() const { return primary_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Item item_;
  bool hovering_ = false;
  bool pressed_ = false;
  QLabel* timestamp_ = nullptr;
  QWidget* dot_ = nullptr;
  QWidget* primary_;
  QLabel* trailing_ = nullptr;
};

class EmptyVoice : public QWidget {
  Q_OBJECT

 public:
  struct Lines {
    QString line1;
    QString line2;
  };
  explicit EmptyVoice(Lines lines, QWidget* parent = nullptr);

  QLabel* glyph() const { return glyph_; }
  QLabel* text() const { return text_; }

 private:
  QLabel* glyph_;
  QLabel* text_;
};

class FooterAction : public QWidget {
  Q_OBJECT

 public:
  FooterAction(const QString& label, std::function<void()> action, QWidget* parent = nullptr);

  bool hovering() const { return hovering_; }
  QLabel* label() const { return label_; }
  Keycap* keycap() const { return keycap_; }
  // Runs the action, as a click or Ctrl+O does.
  void trigger();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> action_;
  bool hovering_ = false;
  bool pressed_ = false;
  QLabel* label_;
  Keycap* keycap_;
};

class MenuBarPopover : public QWidget {
  Q_OBJECT

 public:
  using CaptureMode = MenuBarCaptureField::CaptureMode;
  struct Section {
    QString label;
    int count = 0;  // shown as given: the popover does not count the rows
  };
  static constexpr int kWidth = 320;

  MenuBarPopover(CaptureMode mode, const QString& eyebrow, std::function<void()> onCommit, Section section,
                 QList<GlanceRow::Item> rows, EmptyVoice::Lines empty, const QString& footerLabel,
                 std::function<void()> footerAction, QWidget* parent = nullptr);

  // Rebuilds the list (or the empty voice) from new values.
  void setGlance(Section section, QList<GlanceRow::Item> rows);
  // A line under the capture field in the danger colour, in the owner's words; empty hides it.
  void setNotice(const QString& notice);

  MenuBarCaptureField* captureField() const { return field_; }
  QLabel* eyebrow() const { return eyebrow_; }
  QWidget* facetLegend() const { return legend_; }  // null in note mode
  QLabel* notice() const { return notice_; }
  QWidget* sectionHeading() const { return heading_; }  // null without rows
  QLabel* sectionLabel() const { return sectionLabel_; }
  QLabel* sectionCount() const { return sectionCount_; }
  QList<GlanceRow*> rows() const { return rows_; }
  EmptyVoice* emptyVoice() const { return emptyVoice_; }  // null with rows
  FooterAction* footer() const { return footer_; }

  // Sets the height to what the content needs at the fixed width.
  void refit();

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* makeHeader(CaptureMode mode, const QString& eyebrow, std::function<void()> onCommit);

  EmptyVoice::Lines emptyLines_;
  MenuBarCaptureField* field_;
  QLabel* eyebrow_;
  QWidget* legend_ = nullptr;
  QLabel* notice_;
  QWidget* glance_ = nullptr;  // the list or the empty voice, between the dividers
  QWidget* heading_ = nullptr;
  QLabel* sectionLabel_ = nullptr;
  QLabel* sectionCount_ = nullptr;
  QList<GlanceRow*> rows_;
  EmptyVoice* emptyVoice_ = nullptr;
  FooterAction* footer_;
};

}  // namespace ostrel::shell
