// A titled group of sidebar rows, with an optional small action button in its
// header. Without title and action the header is an 8-pixel gap.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace ostrel::shell {

class SidebarSection : public QWidget {
  Q_OBJECT

 public:
  // `action` may be null; its icon (or text) shows on the button, and its tool
  // tip is the button's tooltip and accessible name.
  explicit SidebarSection(const QString& title, QAction* action = nullptr,
                          QWidget* parent = nullptr);

  // Appends a row (or any widget) below the header; the section takes ownership.
  void addWidget(QWidget* item);

  QLabel* titleLabel() const { return title_; }
  QToolButton* actionButton() const { return button_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  QLabel* title_ = nullptr;
  QToolButton* button_ = nullptr;
  QVBoxLayout* items_;
};

}  // namespace ostrel::shell
