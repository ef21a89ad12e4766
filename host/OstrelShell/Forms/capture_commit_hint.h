// What committing a capture does, shown as its key and a verb: the key cap in accent, then the verb
// in muted mono ("Ctrl+↵ save to today", "⏎ file to Inbox").
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace ostrel::shell {

class Keycap;

class CaptureCommitHint : public QWidget {
  Q_OBJECT

 public:
  CaptureCommitHint(const QString& keycap, const QString& verb, QWidget* parent = nullptr);

  Keycap* keycap() const { return keycap_; }
  QLabel* verb() const { return verb_; }
  void setVerb(const QString& verb) { verb_->setText(verb); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  Keycap* keycap_;
  QLabel* verb_;
};

}  // namespace ostrel::shell
