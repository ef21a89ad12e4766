// The chrome in a code block's top right corner: the language in capitals and a "Copy" button that
// puts the code between the fences on the clipboard as plain text and reads "Copied" for 1.5 s.
// It never takes the keyboard focus.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace ostrel::shell {

class CodeBlockChromeView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int copiedMs = 1500;

  explicit CodeBlockChromeView(QWidget* parent = nullptr);
  // A new block: the face reads "Copy" again.
  void setContent(const QString& language, const QString& copyText);
  QString label() const;
  const QString& copyText() const { return copyText_; }
  QToolButton* copyButton() const { return copy_; }
  QTimer& copiedTimer() { return copied_; }

 private:
  void copy();
  QLabel* label_;
  QToolButton* copy_;
  QString copyText_;
  QTimer copied_;
};

}  // namespace ostrel::shell
