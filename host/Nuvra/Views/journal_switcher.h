// The journal menu at the toolbar's leading end: its label names the window's journal beside a
// book (a name shows isolated from the text around it and cut to its room, as in the items); its items pick another journal of the workspace, one checked, then "New Journal…" and
// "Manage Journals…". It follows the journal list and the window's selection at once, so every
// window of a workspace shows a journal made, renamed or deleted in any of them.
#pragma once

#include <QPointer>
#include <QToolButton>

class QActionGroup;
class QMenu;

namespace nuvra {

class JournalStore;
class WindowSession;

class JournalSwitcherMenu final : public QToolButton {
  Q_OBJECT

 public:
  explicit JournalSwitcherMenu(QWidget* parent = nullptr);

  // The window's selection and the workspace's journals; either may be null, and both must
  // outlive the menu or be replaced first.
  void setSelection(WindowSession* session, JournalStore* journals);

  QMenu* journalMenu() const { return menu_; }

 signals:
  void newJournalRequested();
  void manageJournalsRequested();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();

  QMenu* menu_;
  QPointer<QActionGroup> group_;
  QPointer<WindowSession> session_;
  QPointer<JournalStore> journals_;
  QList<QMetaObject::Connection> follows_;
};

}  // namespace nuvra
