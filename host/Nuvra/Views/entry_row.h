// One journal entry inside a day of the entry stream: its time, its bold heading if it has one,
// its body as inline markdown with live hashtag links, and a chip per tag. A hashtag, clicked in
// the text or on its chip, toggles the search for that tag. The revision history opens from a
// clock button that shows while the pointer is over the row, and from the row's context menu.
// A frozen entry changes only its colours.
//
// From the keyboard the row is one stop of the focus chain, followed by its body (whose links Tab
// walks and Return opens), its chips and its clock button. On the row, Up and Down go to the row or
// hit above or below, Return opens the body's first link, and the menu key opens the context menu.
// The heading is the user's text, shown as plain text.
#pragma once

#include <QList>
#include <QWidget>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/State/app_model.h"
#include "OstrelShell/Fairglow/fairglow.h"

class QAbstractButton;
class QAction;
class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace nuvra {

class FlowLayout;

namespace InlineMarkdown {
// Rich text of `text` for a label: the whole in frozenFg when `muted`, else fg; hashtags in
// frozenFg when `muted`, else hashtagFg, linked when `linkHashtags`.
QString render(const QString& text, bool muted, bool linkHashtags);
}  // namespace InlineMarkdown

class EntryRow : public QWidget {
  Q_OBJECT

 public:
  // `app` must outlive the row.
  explicit EntryRow(AppModel& app, QWidget* parent = nullptr);

  // Draws `entry`, in the frozen colours when `frozen`, marked "pending" under its time while the
  // database has not confirmed it; redraws only when one of them changed since the last call. True
  // when it redrew.
  bool setEntry(const JournalEntry& entry, bool frozen, bool pending = false);
  const JournalEntry& entry() const { return entry_; }
  bool frozen() const { return frozen_; }
  bool pending() const { return pending_; }

  // A clicked link of the body: a "bwtag://" link with a tag toggles that tag's search; any other
  // goes to the system.
  void openLink(const QString& link);
  // The links of the body, in reading order.
  QStringList links() const;

  QLabel* timeLabel() const { return time_; }
  QLabel* pendingMark() const { return pendingMark_; }
  QLabel* headingLabel() const { return heading_; }
  QLabel* bodyLabel() const { return body_; }
  QList<QAbstractButton*> chips() const;
  QToolButton* historyButton() const { return history_; }
  QAction* historyAction() const { return historyAction_; }
  bool hovering() const { return hovering_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void redraw();
  void setHovering(bool hovering);
  void showHistoryButton();

  AppModel& app_;
  JournalEntry entry_;
  bool frozen_ = false;
  bool pending_ = false;
  bool drawn_ = false;
  bool hovering_ = false;
  QLabel* time_;
  QLabel* pendingMark_;
  QLabel* heading_;
  QLabel* body_;
  QWidget* chipBox_;
  FlowLayout* chipFlow_;
  QToolButton* history_;
  QGraphicsOpacityEffect* historyOpacity_;
  QAction* historyAction_;
};

}  // namespace nuvra
