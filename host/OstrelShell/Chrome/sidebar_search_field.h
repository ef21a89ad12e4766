// The search box at the top of a sidebar: a plain text field with a
// magnifier, a clear button while there is text, else an optional key cap,
// which gives way while the field is too narrow for the whole placeholder.
#pragma once

#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;

namespace ostrel::shell {

class Keycap;

class SidebarSearchField : public QWidget {
  Q_OBJECT

 public:
  // An empty `trailingKeycap` shows no key cap.
  SidebarSearchField(const QString& placeholder, const QString& trailingKeycap,
                     QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  bool isFocused() const;
  QLineEdit* lineEdit() const { return edit_; }

 public slots:
  void focusField();

 signals:
  // Every change, typed, cleared or set by the caller.
  void textChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColors();
  void updateTrailing();
  bool roomForKeycap() const;
  QRect boxRect() const;

  QLineEdit* edit_;
  QAbstractButton* clear_;
  Keycap* keycap_ = nullptr;
  QHBoxLayout* row_;
};

}  // namespace ostrel::shell
