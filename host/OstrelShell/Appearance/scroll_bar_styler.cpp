/*
 * Keeps the style sheet of scroll bars in step with the current scheme in two ways: an event
 * filter on the application catches bars as Qt polishes them, and restyle() goes over those that
 * exist when the scheme changes.
 */
#include "OstrelShell/Appearance/scroll_bar_styler.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {
namespace {

constexpr QLatin1StringView kName("ostrel.scrollBarStyler");

// Setting a sheet makes Qt work out the style afresh, so a bar that already has this one is left
// alone.
void style(QScrollBar& bar, const QString& sheet) {
  if (bar.styleSheet() != sheet) bar.setStyleSheet(sheet);
}

}  // namespace

ScrollBarStyler& ScrollBarStyler::of(QApplication& application) {
  // The object name set in the constructor is the key that finds the styler again, so no static
  // pointer can outlive the application.
  QObject* made = application.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
  // The class has no Q_OBJECT, so qobject_cast can't be used for it.
  if (auto* styler = dynamic_cast<ScrollBarStyler*>(made)) return *styler;
  return *new ScrollBarStyler(application);
}

ScrollBarStyler::ScrollBarStyler(QApplication& application) : QObject(&application) {
  setObjectName(kName);
  application.installEventFilter(this);
}

void ScrollBarStyler::restyle() {
  const QString sheet = Fairglow::scrollBarStyleSheet(Fairglow::currentScheme());
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* bar = qobject_cast<QScrollBar*>(widget)) style(*bar, sheet);
  }
}

bool ScrollBarStyler::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends this before a widget is first shown.
  if (event->type() == QEvent::Polish) {
    if (auto* bar = qobject_cast<QScrollBar*>(watched)) {
      style(*bar, Fairglow::scrollBarStyleSheet(Fairglow::currentScheme()));
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ostrel::shell

#include "moc_scroll_bar_styler.cpp"
