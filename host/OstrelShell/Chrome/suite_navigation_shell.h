// The window-level layout of a suite window: a splitter with a sidebar column
// and a detail column, each on its own background, under a toolbar that shows
// the navigation title and subtitle and carries the accent wash. It holds no
// state and makes no decisions; the caller adds its own toolbar actions.
#pragma once

#include <QMainWindow>

#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QSplitter;
class QToolBar;

namespace ostrel::shell {

// Bounds and first width of the sidebar column, set by the caller.
struct SidebarColumnWidth {
  int min = 0;
  int ideal = 0;
  int max = 0;
};

class SuiteNavigationShell : public QMainWindow {
  Q_OBJECT

 public:
  // Takes ownership of `sidebar` and `detail`. Without `sidebarWidth` the
  // splitter's own defaults apply and the sidebar is not limited.
  SuiteNavigationShell(const QString& title, const QString& subtitle, QWidget* sidebar,
                       QWidget* detail, std::optional<SidebarColumnWidth> sidebarWidth = {},
                       QWidget* parent = nullptr);

  QString title() const;
  void setTitle(const QString& title);
  QString subtitle() const;
  void setSubtitle(const QString& subtitle);  // an empty subtitle is hidden

  // Actions added here stand at the toolbar's trailing end.
  QToolBar* toolBar() const { return toolBar_; }
  // Takes ownership of `widget` and places it at the toolbar's leading end, before the title,
  // after the ones added before.
  void addLeadingWidget(QWidget* widget);
  QWidget* leadingArea() const { return leading_; }
  QSplitter* splitter() const { return splitter_; }
  QWidget* sidebar() const { return sidebar_; }
  QWidget* detail() const { return detail_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  QWidget* sidebar_;
  QWidget* detail_;
  QSplitter* splitter_;
  QToolBar* toolBar_;
  QWidget* leading_;
  QAction* leadingAction_ = nullptr;
  QHBoxLayout* leadingLayout_;
  QLabel* title_;
  QLabel* subtitle_;
};

}  // namespace ostrel::shell
