/*
 * Today's entries are read from a journal store and shown as rows in a popover, and a captured
 * line is written back to the same store. The draft is mirrored from the field into a string,
 * which a commit saves and then empties. A save may still be pending at that point, so its id is
 * remembered. If the store later reports that entry unsaved, its words return to the draft along
 * with the reason.
 */
#include "Nuvra/App/menu_bar_entry_view.h"

#include <QDateTime>
#include <QLocale>
#include <QVBoxLayout>

#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Chrome/menu_bar_popover.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Search/deep_link.h"

namespace nuvra {

using ostrel::shell::EmptyVoice;
using ostrel::shell::GlanceRow;
using ostrel::shell::MenuBarPopover;

QString glancePrimary(const QString& body) {
  QString line = body;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  line.remove(QStringLiteral("**"));
  return line;
}

QString dayLinkOf(qint64 ms, const QTimeZone& zone) {
  return ostrel::shell::DeepLink::nuvraScheme + QStringLiteral("://date/") + ostrel::shell::DeepLink::dayKey(ms, zone);
}

MenuBarEntryView::MenuBarEntryView(std::shared_ptr<JournalFace> store, ostrel::platform::NowMs now, Actions actions,
                                   QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), store_(std::move(store)), now_(std::move(now)), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("menuBarEntryView"));
  setWindowTitle(QStringLiteral("Brackwheel Nuvra"));
  // The app ends with its last journal window, whether or not the popover shows.
  setAttribute(Qt::WA_QuitOnClose, false);
  popover_ = new MenuBarPopover(
      MenuBarPopover::CaptureMode::note, eyebrowText, [this] { commit(); }, {tr("Today"), 0}, {},
      EmptyVoice::Lines{tr("Nothing written today."), tr("Capture a thought — the day will freeze it later.")},
      openAppLabel,
      [this] {
        hide();
        if (actions_.openApp) actions_.openApp();
      },
      this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(popover_);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // the height follows the content

  // Commits read this mirror, not the field, so it has to follow each edit.
  connect(popover_->captureField(), &ostrel::shell::MenuBarCaptureField::textChanged, this,
          [this](const QString& text) { text_ = text; });
  // A hidden view skips the rebuild, which is why a refresh is needed before it is shown again.
  connect(store_.get(), &JournalFace::changed, this, [this] {
    if (isVisible()) refresh();
  });
  connect(store_.get(), &JournalFace::unsaved, this, &MenuBarEntryView::giveBack);
}

void MenuBarEntryView::refresh() {
  // The store's order decides which entries become rows, since the first kRows are taken as they
  // come. With seven entries the list has five rows while the heading counts seven.
  const QList<JournalEntry> today = store_->entriesOn(now_(), store_->zone());
  const QString pattern = ostrel::shell::SuiteFormatters::timeHHmm().qtPattern();
  QList<GlanceRow::Item> rows;
  for (const JournalEntry& entry : today.mid(0, kRows)) {
    // Copied because the row's click handler runs after this list of entries is gone.
    const qint64 createdAt = entry.createdAt;
    const QString time = QLocale().toString(QDateTime::fromMSecsSinceEpoch(createdAt, store_->zone()), pattern);
    rows.append({entry.id, GlanceRow::Leading::timestamp(time), glancePrimary(entry.body), std::nullopt, false,
                 [this, createdAt] { open(createdAt); }});
  }
  popover_->setGlance({tr("Today"), int(today.size())}, std::move(rows));
}

void MenuBarEntryView::commit() {
  // QString::trimmed() takes the Unicode white space, line breaks included.
  if (text_.trimmed().isEmpty()) return;
  const std::optional<JournalEntry> saved = store_->save(text_, now_());
  // Returning before anything is cleared keeps the draft. Only the last line of the store's
  // message is shown: "A\nB" gives "B", and an empty message gets the general text.
  if (!saved) {
    // The store says why in its windows too; the draft stays and the reason shows here.
    const QString problem = store_->problem().section(QLatin1Char('\n'), -1);
    popover_->setNotice(problem.isEmpty() ? tr("The entry was not saved.") : problem);
    return;
  }
  // Only a pending save can come back; the ones stored since are let go.
  saved_.intersect(store_->pendingIds());
  // An entry already stored by now is not tracked, so a later unsaved signal for it would not
  // touch the draft.
  if (store_->pendingIds().contains(saved->id)) saved_.insert(saved->id);
  popover_->setNotice({});
  text_.clear();
  popover_->captureField()->setText({});
}

void MenuBarEntryView::giveBack(const JournalEntry& entry) {
  // Removing the id also makes a repeated signal for the same entry do nothing, so its words come
  // back once.
  if (!saved_.remove(entry.id)) return;  // not saved here
  // The returned words go before what was typed since: "A" coming back to a draft "B" gives "A", a
  // blank line, then "B". A blank draft is simply replaced.
  text_ = text_.trimmed().isEmpty() ? entry.body : entry.body + QStringLiteral("\n\n") + text_;
  popover_->captureField()->setText(text_);
  const QString problem = store_->problem().section(QLatin1Char('\n'), -1);
  popover_->setNotice(problem.isEmpty() ? tr("The entry was not saved.") : problem);
}

void MenuBarEntryView::open(qint64 ms) {
  hide();
  if (actions_.openDayLink) actions_.openDayLink(dayLinkOf(ms, store_->zone()));
}

}  // namespace nuvra

#include "moc_menu_bar_entry_view.cpp"
