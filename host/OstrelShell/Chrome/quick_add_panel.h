// The content of the floating quick-entry panel: a translucent rounded card, 560 wide, with the
// capture field on top, a divider and a footer of hints (the commit key and what it does, in task
// mode the summary of the capture marks typed, "esc" "cancel").
//
// The panel keeps the text being written. A commit of a text that is not blank once trimmed hands
// it to the owner as typed and empties the field; then, and after a blank commit, it asks the owner
// to close it. Escape only asks to close, so the text is still there at the next show. An owner
// that cannot keep a text says why: the text stays, the reason shows in the card and the panel
// stays open, so nothing written is lost behind a closed panel.
//
// Note mode: Return adds a line, Ctrl+Return (or Ctrl+Enter) commits. Task mode: Return commits.
// The editor takes the keyboard focus each time the panel comes on screen. Main thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "OstrelShell/Forms/capture_field.h"
#include "platform/clock.h"

namespace ostrel::shell {

class CaptureCommitHint;
class Keycap;

class QuickAddPanel : public QWidget {
  Q_OBJECT

 public:
  using CaptureMode = CaptureField::CaptureMode;
  // Takes a text that is not blank, exactly as typed; nothing once it holds it, else why it could not.
  using Submit = std::function<std::optional<QString>(const QString& text)>;
  using Close = std::function<void()>;

  // `dest` names where a task goes ("file to " and it); note mode does not show it.
  QuickAddPanel(CaptureMode mode, const QString& dest, Submit onSubmit, Close onClose, QWidget* parent = nullptr,
                ostrel::platform::NowMs now = ostrel::platform::wallClockMs);

  CaptureMode mode() const { return mode_; }
  const QString& text() const { return text_; }
  qint64 focusRequests() const { return focusRequests_; }

  CaptureField* field() const { return field_; }
  CaptureCommitHint* commitHint() const { return commitHint_; }
  QLabel* facetSummary() const { return summary_; }  // null in note mode; hidden while empty
  QLabel* refusal() const { return refusal_; }        // hidden unless the owner refused a text
  Keycap* cancelKeycap() const { return cancelKeycap_; }
  QLabel* cancelLabel() const { return cancelLabel_; }

  // The commit key's cap in each mode: "⏎" for a task, "Ctrl+↵" for a note.
  static QString commitKeycap(CaptureMode mode);

  // Shows `text` as the text being written (one kept from before), the caret at its end.
  void setText(const QString& text);
  void commit();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* makeFooter(const QString& dest);
  void textDidChange(const QString& text);
  void applyColors();

  CaptureMode mode_;
  Submit onSubmit_;
  Close onClose_;
  ostrel::platform::NowMs now_;
  QString text_;
  qint64 focusRequests_ = 0;
  CaptureField* field_;
  QWidget* divider_;
  QLabel* refusal_;
  CaptureCommitHint* commitHint_ = nullptr;
  QLabel* summary_ = nullptr;
  Keycap* cancelKeycap_ = nullptr;
  QLabel* cancelLabel_ = nullptr;
};

}  // namespace ostrel::shell
