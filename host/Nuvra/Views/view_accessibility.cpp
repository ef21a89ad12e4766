/*
 * Answers Qt's requests for accessible interfaces by class name. The day list's rows are painted
 * and have no objects of their own, so the list makes an interface for a row when it is first
 * asked for, registers it with Qt and keeps its id by row index until the list's own interface is
 * destroyed. A row holds a guarded pointer and its index and reads the list anew on each call, so
 * it follows changes of the days. The other two kinds of row are widgets and build on Qt's widget
 * interface.
 */
#include "Nuvra/Views/view_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/revision_history.h"

namespace nuvra {
namespace {

// One painted day of the list: a button named by its day, its count and its frozen mark.
class DayRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  DayRowAccessible(DayRowList* list, int index) : list_(list), index_(index) {}

  // An index past the end makes the row invalid: after the list shrinks to 3 days, index 3 fails 3
  // < 3. The index names a place, not a day, so a row still in range speaks for whatever day now
  // stands there.
  bool isValid() const override { return list_ && index_ < list_->days().size(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override { return QAccessible::Button; }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return railDayName(list_->day(index_));
  }

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect row = list_->rowRect(index_);
    return {list_->mapToGlobal(row.topLeft()), row.size()};
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.focusable = true;
    // The current row and the selected row may differ, and the current one counts as focused just
    // while the list itself has the focus.
    s.focused = list_->hasFocus() && list_->currentIndex() == index_;
    s.selectable = true;
    s.selected = list_->selectedIndex() == index_;
    s.invisible = !list_->isVisible();
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast moves the pointer to the second base; a plain `this` turned into void* would be
    // read as the wrong type.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) list_->choose(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<DayRowList> list_;
  int index_;
};

// The day list: its children are its days, not its hidden stamp row.
class DayListAccessible final : public QAccessibleWidget {
 public:
  explicit DayListAccessible(DayRowList* list) : QAccessibleWidget(list, QAccessible::List) {}
  ~DayListAccessible() override {
    // The rows have no QObject whose end would remove them from Qt's registry, so it is done here.
    for (const QAccessible::Id id : std::as_const(children_)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return static_cast<int>(list()->days().size()); }

  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    auto it = children_.constFind(index);
    // Ids stay when the list shrinks: going from 6 days to 4, row 5 is refused by the check above
    // and used again once the list grows.
    if (it == children_.cend()) {
      it = children_.insert(index, QAccessible::registerAccessibleInterface(new DayRowAccessible(list(), index)));
    }
    return QAccessible::accessibleInterface(*it);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = children_.cbegin(); it != children_.cend(); ++it) {
      if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = list()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
      if (list()->rowRect(i).contains(local)) return child(i);
    }
    return nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    // An index out of range, such as -1, becomes null in child().
    return list()->hasFocus() ? child(static_cast<int>(list()->currentIndex())) : nullptr;
  }

 private:
  DayRowList* list() const { return static_cast<DayRowList*>(widget()); }

  mutable QHash<int, QAccessible::Id> children_;
};

// A revision row: pressed as a click does, so that the row is selected and its text shown; Qt's
// own interface would only toggle a checked state.
class RevisionRowAccessible final : public QAccessibleWidget {
 public:
  explicit RevisionRowAccessible(RevisionRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = row()->isSelected();
    return s;
  }
  // Press comes first; the base's names follow, and doAction() hands those back to the base.
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      row()->click();
    } else {
      QAccessibleWidget::doAction(name);
    }
  }

 private:
  RevisionRow* row() const { return static_cast<RevisionRow*>(widget()); }
};

// Keys are full class names, so a match on one makes the cast to that class valid. Null leaves the
// object to Qt's other factories.
QAccessibleInterface* viewAccessible(const QString& key, QObject* object) {
  if (key == QLatin1String("nuvra::DayRowList")) return new DayListAccessible(static_cast<DayRowList*>(object));
  if (key == QLatin1String("nuvra::RevisionRow")) return new RevisionRowAccessible(static_cast<RevisionRow*>(object));
  if (key == QLatin1String("nuvra::EntryRow")) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ListItem);
  }
  return nullptr;
}

}  // namespace

void installViewAccessibility() {
  // The initialiser of a local static runs once, even with calls from several threads.
  static const bool installed = [] {
    QAccessible::installFactory(viewAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace nuvra
