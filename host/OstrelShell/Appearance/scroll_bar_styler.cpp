#include "OstrelShell/Appearance/scroll_bar_styler.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {
namespace {

void style(QScrollBar& bar, const QString& sheet) {
  if (bar.styleSheet() != sheet) bar.setStyleSheet(sheet);
}

}  // namespace

ScrollBarStyler::ScrollBarStyler(QApplication& application) : QObject(&application) {
  application.installEventFilter(this);
  restyle();
}

void ScrollBarStyler::restyle() {
  const QString sheet = Fairglow::scrollBarStyleSheet(Fairglow::currentScheme());
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* bar = qobject_cast<QScrollBar*>(widget)) style(*bar, sheet);
  }
}

bool ScrollBarStyler::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Polish) {
    if (auto* bar = qobject_cast<QScrollBar*>(watched)) {
      style(*bar, Fairglow::scrollBarStyleSheet(Fairglow::currentScheme()));
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ostrel::shell
