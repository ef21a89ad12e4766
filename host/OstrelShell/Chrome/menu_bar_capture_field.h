// The compact capture field at the top of the tray popover: a plain-text field (not the markdown
// editor) with the mode's glyph, a placeholder and the commit key's cap.
//
// Task mode: one line; Return commits. Note mode: one to three lines, scrolling beyond; Return adds
// a line, Ctrl+Return (or Ctrl+Enter) commits. A commit only calls `onCommit`: the field never trims
// or clears the draft, which is the owner's to read and change (text(), setText()). The
// placeholder shows exactly while the draft has zero characters. The field takes the keyboard
// focus each time it comes on screen; its border and halo follow the focus. Main thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Forms/capture_field.h"

class QLabel;

namespace ostrel::shell {

class Keycap;

class MenuBarCaptureField : public QWidget {
  Q_OBJECT

 public:
  using CaptureMode = CaptureField::CaptureMode;

  // How the field is framed in a focus state: the border's colour and width, and the halo's
  // colour (none: clear).
  struct Frame {
    Fairglow::ColorName border;
    double borderWidth;
    std::optional<Fairglow::ColorName> halo;
    friend bool operator==(const Frame&, const Frame&) = default;
  };
  static Frame frame(bool focused);
  // The halo reaches this far beyond the field on every side.
  static constexpr int kHaloReach = 2;

  static QString placeholderText(CaptureMode mode);
  static QString keycapGlyph(CaptureMode mode);  // "⏎" for a task, "Ctrl+↵" for a note

  MenuBarCaptureField(CaptureMode mode, std::function<void()> onCommit, QWidget* parent = nullptr);

  CaptureMode mode() const { return mode_; }
  QString text() const;
  // An outside change of the draft; the cursor goes to its end.
  void setText(const QString& text);
  bool focused() const { return focused_; }

  // The text editor (a one-line edit in task mode, a plain-text edit in note mode).
  QWidget* editor() const { return editor_; }
  QLabel* placeholder() const { return placeholder_; }
  QLabel* glyph() const { return glyph_; }
  Keycap* keycap() const { return keycap_; }

 signals:
  void textChanged(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void textDidChange();
  void fitHeight();
  void setFocused(bool focused);

  CaptureMode mode_;
  std::function<void()> onCommit_;
  QWidget* editor_;
  QLabel* placeholder_;
  QLabel* glyph_;
  Keycap* keycap_;
  bool focused_ = false;
};

}  // namespace ostrel::shell
