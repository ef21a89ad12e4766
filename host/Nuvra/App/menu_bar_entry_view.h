// What the tray popover shows: today's latest entries of the default workspace's root journal and a
// capture line into it, whatever journal or workspace the windows show.
//
// The eyebrow "Write → Today", the count of all of today's entries, the newest five as rows (the
// time, and the body on one line without "**"), or the empty voice; the footer raises the most
// recent journal window. A row hands the day link of its entry to the app's own day-link handler,
// so every window shows that day, and the popover closes. A blank commit does nothing and keeps the
// draft; otherwise the draft is saved and empties, and a draft the store cannot keep stays with
// the reason under the field. The draft lives as long as the view. While shown, the list follows
// the store. Main thread only.
#pragma once

#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/clock.h"

namespace ostrel::shell {
class MenuBarPopover;
}

namespace nuvra {

class JournalFace;
struct JournalEntry;

// A body as one row shows it: every "\n" one space, then every "**" removed.
QString glancePrimary(const QString& body);
// "bwnuvra://date/" and the local day of `ms` in `zone`.
QString dayLinkOf(qint64 ms, const QTimeZone& zone);

class MenuBarEntryView : public QWidget {
  Q_OBJECT

 public:
  inline static const QString eyebrowText = QStringLiteral("Write → Today");
  inline static const QString openAppLabel = QStringLiteral("Open Brackwheel Nuvra");
  static constexpr int kRows = 5;

  struct Actions {
    std::function<void(const QString& link)> openDayLink;  // the app's day-link handler
    std::function<void()> openApp;                         // raises the most recent journal window
  };

  // Today is today in the store's zone of the moment.
  MenuBarEntryView(std::shared_ptr<JournalFace> store, ostrel::platform::NowMs now, Actions actions,
                   QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // Rebuilds today's list from the store; the owner calls it before showing the view.
  void refresh();

  const QString& text() const { return text_; }
  ostrel::shell::MenuBarPopover* popover() const { return popover_; }

 private:
  void commit();
  void open(qint64 ms);
  void giveBack(const JournalEntry& entry);

  std::shared_ptr<JournalFace> store_;
  ostrel::platform::NowMs now_;
  Actions actions_;
  QString text_;
  QSet<QString> saved_;  // ids saved here, still pending: one taken back out gives its words back
  ostrel::shell::MenuBarPopover* popover_;
};

}  // namespace nuvra
