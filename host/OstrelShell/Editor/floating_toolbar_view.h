// The small formatting bar over a ranged selection: fourteen items, each handing one command to
// the editor. It never takes the keyboard focus and binds no keys.
#pragma once

#include <QFrame>
#include <QRect>
#include <vector>

#include "OstrelShell/Editor/format_commands.h"

class QToolButton;

namespace ostrel::shell {

class FloatingToolbarView : public QFrame {
  Q_OBJECT

 public:
  explicit FloatingToolbarView(QWidget* parent = nullptr);
  ~FloatingToolbarView() override;
  void setContext(const editor::SelectionContext& context);
  const editor::SelectionContext& context() const { return context_; }
  // The button whose tool tip is `help` ("Bold", "Heading level", ...), for tests and accessibility.
  QToolButton* button(const QString& help) const;

 signals:
  void commandChosen(const ostrel::shell::FormatCommand& command);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Item;
  void refresh();
  QToolButton* headingButton_ = nullptr;
  std::vector<std::unique_ptr<Item>> items_;
  editor::SelectionContext context_;
};

// The bar's top-left corner in the view: centred 6 above the selection, or 6 below it when above
// would leave the visible area's top 4 px; both edges at least 4 px inside the view.
QPoint floatingToolbarPosition(const QRect& selection, const QSize& bar, int viewWidth, int visibleTop);

}  // namespace ostrel::shell
