/*
 * Shows the active journal's name on a button and offers the journals and two commands in its
 * menu. The choice itself lives in the session: picking a journal calls switchTo, and the
 * session's change signal then leads back to rebuild, which makes the text and the menu anew. A
 * change in the store's list takes the same way.
 */
#include "Nuvra/Views/journal_switcher.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>

#include "Nuvra/Model/journal_store.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Views/rail_icons.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/shown_name.h"

namespace nuvra {

using ostrel::shell::Fairglow::ColorName;

namespace {

// The room a journal's name has, in pixels: in the toolbar it leaves the window's other controls
// theirs, in the menu it keeps the menu on the screen.
constexpr int kLabelRoom = 200;
constexpr int kItemRoom = 360;

}  // namespace

JournalSwitcherMenu::JournalSwitcherMenu(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
  setMenu(menu_);
  // A click opens the menu at once; the button has no action of its own.
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setAccessibleName(tr("Journal"));
  // With no session or store yet, this gives the plain word as text and a menu of just the two
  // commands.
  rebuild();
}

void JournalSwitcherMenu::setSelection(WindowSession* session, JournalStore* journals) {
  // The former session and store may live on, and their signals would still rebuild this menu.
  // Either new one may be null and is then not followed.
  for (const QMetaObject::Connection& c : follows_) disconnect(c);
  follows_.clear();
  session_ = session;
  journals_ = journals;
  if (session_) follows_ << connect(session_, &WindowSession::activeJournalIdChanged, this, &JournalSwitcherMenu::rebuild);
  if (journals_) follows_ << connect(journals_, &JournalStore::journalsChanged, this, &JournalSwitcherMenu::rebuild);
  rebuild();
}

void JournalSwitcherMenu::rebuild() {
  const QColor muted = ostrel::shell::Fairglow::color(ColorName::fgMuted);
  const QString active = session_ ? session_->activeJournalId() : QString();
  // A journal no longer listed (deleted through another window) reads as the fallback name.
  setText(ostrel::shell::shownName(journals_ ? journals_->name(active) : tr("Journal"), fontMetrics(), kLabelRoom));
  setIcon(RailIcons::book(muted));

  // Later: the item being triggered may be what rebuilds the menu.
  for (QAction* old : menu_->actions()) {
    // Taken out at once though deleted later, so that old and new items never stand in the menu
    // together.
    menu_->removeAction(old);
    old->deleteLater();
  }
  if (group_) group_->deleteLater();
  auto* group = new QActionGroup(menu_);
  group_ = group;
  // At most one journal carries the mark; when the active id matches none in the list, no item is
  // checked.
  group->setExclusive(true);
  if (journals_) {
    for (const Journal& journal : journals_->journals()) {
      QAction* item = menu_->addAction(ostrel::shell::menuItemName(journal.name, menu_->fontMetrics(), kItemRoom));
      item->setCheckable(true);
      item->setChecked(journal.id == active);
      item->setData(journal.id);
      group->addAction(item);
      // The id is copied because the loop's reference is gone by the time of a click, and it tells
      // apart journals whose shown names are alike. The session is looked up at the click, so it
      // may be null by then.
      connect(item, &QAction::triggered, this, [this, id = journal.id] {
        if (session_) session_->switchTo(id);
      });
    }
  }
  menu_->addSeparator();
  connect(menu_->addAction(RailIcons::plus(muted), tr("New Journal…")), &QAction::triggered, this,
          &JournalSwitcherMenu::newJournalRequested);
  connect(menu_->addAction(RailIcons::sliders(muted), tr("Manage Journals…")), &QAction::triggered, this,
          &JournalSwitcherMenu::manageJournalsRequested);
}

void JournalSwitcherMenu::changeEvent(QEvent* event) {
  // The icon is made in a given colour, so it has to be made again when the palette changes.
  if (event->type() == QEvent::PaletteChange) setIcon(RailIcons::book(ostrel::shell::Fairglow::color(ColorName::fgMuted)));
  QToolButton::changeEvent(event);
}

}  // namespace nuvra

#include "moc_journal_switcher.cpp"
