/*
 * Builds a row's widgets once, in the constructor, and refills them from the stored entry when
 * setEntry() sees a change or the palette changes. redraw() is where the entry and its frozen and
 * pending marks become text, colours and chips. Tag links and chips end in app_.toggleTag(), the
 * clock button and the menu action in app_.setRevisionHistoryEntry(). Hover and focus change only
 * the clock button's opacity and the ring, so neither moves the layout.
 */
#include "Nuvra/Views/entry_row.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Nuvra/Views/flow_layout.h"
#include "Nuvra/Views/rail_icons.h"
#include "Nuvra/Views/row_focus.h"
#include "Nuvra/Views/view_accessibility.h"
#include "OstrelShell/Chrome/focus_ring.h"
#include "OstrelBinding/ostrel_markdown.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Editor/markdown_inline.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
namespace FairglowType = ostrel::shell::FairglowType;
using Fairglow::ColorName;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// Sets the three roles that labels, tool buttons and text views draw their text with, so one
// helper serves them all. The other colours of the widget's palette stay.
void setTextColor(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  const QColor color = Fairglow::color(name);
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

// A word-wrapped label that remembers its height for a width: QLabel lays its text out anew for
// every heightForWidth(), and a stream's layout asks each of its rows many times.
class WrappedLabel final : public QLabel {
 public:
  WrappedLabel() { setWordWrap(true); }

  // Kept heights belong to one text, so they go when it changes, while the same text returns early
  // and keeps them. Change the text only through here: QLabel::setText() is not virtual and would
  // leave stale heights.
  void setShownText(const QString& text) {
    if (text == this->text()) return;
    heights_.clear();
    setText(text);
  }

  // The row is given its width and takes its height from heightForWidth(): QLabel's own hints
  // lay the text out up to five times over to find a shape no row uses, a third of making a row.
  QSize sizeHint() const override { return minimumSizeHint(); }
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

  int heightForWidth(int width) const override {
    if (const auto it = heights_.constFind(width); it != heights_.cend()) return *it;
    // Bounds the table while a window is dragged wider: the tenth new width finds nine kept, drops
    // them and starts again with one.
    if (heights_.size() > 8) heights_.clear();
    const int height = QLabel::heightForWidth(width);
    heights_.insert(width, height);
    return height;
  }

 protected:
  void changeEvent(QEvent* event) override {
    // The same text is taller or shorter in another font or style, so the kept heights no longer
    // hold.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) heights_.clear();
    QLabel::changeEvent(event);
  }

  // Tab into a body with links lands on its first link, Shift+Tab on its last.
  void focusInEvent(QFocusEvent* event) override {
    QLabel::focusInEvent(event);
    const bool tab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // Without a link, focusNextPrevChild() would pass the focus straight on to the next widget, so
    // the body could not hold it. A mouse click is left out, as it should not jump to a link.
    if (tab && (textInteractionFlags() & Qt::LinksAccessibleByKeyboard) && text().contains(QStringLiteral("<a "))) {
      QLabel::focusNextPrevChild(event->reason() == Qt::TabFocusReason);
    }
  }

 private:
  // Height by width for the current text, font and style; mutable because heightForWidth() is
  // const.
  mutable QHash<int, int> heights_;
};

}  // namespace

QString InlineMarkdown::render(const QString& text, bool muted, bool linkHashtags) {
  return ostrel::shell::MarkdownInline::render(text, muted ? ColorName::frozenFg : ColorName::fg,
                                               muted ? ColorName::frozenFg : ColorName::hashtagFg, linkHashtags);
}

// Members are initialised in the order the header declares them: chipBox_ must stay ahead of
// chipFlow_, and history_ ahead of historyOpacity_, which take them as arguments.
EntryRow::EntryRow(AppModel& app, QWidget* parent)
    : QWidget(parent),
      app_(app),
      time_(new QLabel),
      pendingMark_(new QLabel(tr("pending"))),
      heading_(new WrappedLabel),
      body_(new WrappedLabel),
      chipBox_(new QWidget),
      chipFlow_(new FlowLayout(8, chipBox_)),
      history_(new QToolButton),
      historyOpacity_(new QGraphicsOpacityEffect(history_)),
      historyAction_(new QAction(tr("Revision History…"), this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(16);

  time_->setFont(FairglowType::mono(12));
  time_->setFixedWidth(44);
  time_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  pendingMark_->setFont(FairglowType::mono(10));
  // As wide as the time above it, so the body keeps its left edge whether or not the mark shows.
  pendingMark_->setFixedWidth(44);
  pendingMark_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  pendingMark_->setToolTip(tr("Saved, not yet stored in the journal's database"));
  pendingMark_->hide();
  auto* times = new QVBoxLayout;
  times->setContentsMargins(0, 0, 0, 0);
  times->setSpacing(2);
  times->addWidget(time_);
  times->addWidget(pendingMark_);
  row->addLayout(times);
  row->setAlignment(times, Qt::AlignTop);

  auto* content = new QVBoxLayout;
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(4);
  heading_->setFont(FairglowType::serif(19, QFont::DemiBold));
  heading_->setTextFormat(Qt::PlainText);  // the user's own text, markup and all
  content->addWidget(heading_);

  QFont bodyFont = QApplication::font();
  bodyFont.setPixelSize(17);
  body_->setFont(bodyFont);
  body_->setTextFormat(Qt::RichText);
  body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  body_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                 Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // If QLabel opened links itself, it would not emit linkActivated, and tag links would never
  // reach openLink().
  body_->setOpenExternalLinks(false);
  connect(body_, &QLabel::linkActivated, this, &EntryRow::openLink);
  content->addWidget(body_);

  chipBox_->setContentsMargins(0, 4, 0, 0);
  chipBox_->setAccessibleName(tr("Tags"));
  content->addWidget(chipBox_);
  row->addLayout(content, 1);

  history_->setAutoRaise(true);
  history_->setFixedWidth(16);
  history_->setIconSize(QSize(12, 12));
  history_->setToolTip(tr("Revision history"));
  history_->setAccessibleName(tr("Revision history"));
  // Faded rather than hidden: a hidden button would leave the Tab order and give up its width, and
  // the body would wrap anew at each hover.
  history_->setGraphicsEffect(historyOpacity_);
  history_->installEventFilter(this);  // shown while it has the focus
  row->addWidget(history_, 0, Qt::AlignTop);

  // Reads entry_ when it runs, so it opens the history of the entry shown then, not of the one at
  // construction.
  const auto showHistory = [this] { app_.setRevisionHistoryEntry(entry_); };
  connect(history_, &QToolButton::clicked, this, showHistory);
  connect(historyAction_, &QAction::triggered, this, showHistory);
  addAction(historyAction_);
  // With this policy Qt builds the context menu from the widget's own actions, here
  // historyAction_.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  setFocusPolicy(Qt::TabFocus);  // the ring marks the keyboard's place, not the last click
  // The opacity effect starts at Qt's default of 0.7, so the button has to be faded out once here.
  setHovering(false);
  installViewAccessibility();
}

// drawn_ forces the first drawing: a blank entry, neither frozen nor pending, equals the initial
// members and would otherwise be skipped. The members are set before redraw(), which reads nothing
// else. EntryStream::syncRows() measures the row again on true.
bool EntryRow::setEntry(const JournalEntry& entry, bool frozen, bool pending) {
  if (drawn_ && entry == entry_ && frozen == frozen_ && pending == pending_) return false;
  entry_ = entry;
  frozen_ = frozen;
  pending_ = pending;
  drawn_ = true;
  redraw();
  return true;
}

void EntryRow::redraw() {
  const ColorName ink = frozen_ ? ColorName::frozenFg : ColorName::fg;
  const ColorName tagInk = frozen_ ? ColorName::frozenFg : ColorName::hashtagFg;

  time_->setText(ostrel::shell::SuiteFormatters::timeHHmm().format(QDateTime::fromMSecsSinceEpoch(entry_.createdAt)));
  setTextColor(time_, ColorName::fgFaint);
  setTextColor(pendingMark_, ColorName::fgFaint);
  pendingMark_->setVisible(pending_);

  const auto heading = ostrel::binding::markdown::journalHeading(utf8(entry_.body));
  heading_->setVisible(heading.has_value());
  // The cast holds because the constructor makes heading_ and body_ as WrappedLabel, a type known
  // only in this source, which is why the header says QLabel.
  static_cast<WrappedLabel*>(heading_)->setShownText(heading ? QString::fromStdString(heading->heading) : QString());
  setTextColor(heading_, ink);
  // With a heading the body shows only the rest, so the heading does not appear twice.
  static_cast<WrappedLabel*>(body_)->setShownText(
      InlineMarkdown::render(heading ? QString::fromStdString(heading->rest) : entry_.body, frozen_, true));
  // A frozen entry with no heading and the two lines "Tea" and "Cake" is named by its time
  // followed by ", Tea, frozen".
  const QString lead = heading ? QString::fromStdString(heading->heading) : entry_.body.section(u'\n', 0, 0);
  setAccessibleName(time_->text() + QStringLiteral(", ") + lead.trimmed() +
                    (frozen_ ? QStringLiteral(", ") + tr("frozen") : QString()));
  setAccessibleDescription(entry_.body);

  // takeAt() hands over the layout item but not its widget, which is still a child of chipBox_, so
  // both are deleted. Index 0 serves throughout, as the remaining items move up.
  while (QLayoutItem* item = chipFlow_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Taken from the whole body, not from the rest after the heading, so a hashtag in the heading
  // gets its chip too.
  const auto tags = ostrel::binding::markdown::extractHashtags(utf8(entry_.body));
  for (const std::string& name : tags) {
    const QString tag = QString::fromStdString(name);
    auto* chip = new QToolButton;
    chip->setAutoRaise(true);
    chip->setText(u'#' + tag);
    chip->setFont(FairglowType::mono(12));
    chip->setAccessibleName(tr("Filter by tag #") + tag);
    chip->setCursor(Qt::PointingHandCursor);
    setTextColor(chip, tagInk);
    // The tag is captured by value, as the chip outlives this turn of the loop, and without the
    // "#" that only its text carries.
    connect(chip, &QToolButton::clicked, this, [this, tag] { app_.toggleTag(tag); });
    chipFlow_->addWidget(chip);
  }
  // Once hidden, the box takes no place in the column, so an entry without tags has no gap below
  // its body.
  chipBox_->setVisible(!tags.empty());

  // The colour is drawn into the icon, so a new scheme needs a new icon.
  const QIcon icon = RailIcons::history(Fairglow::color(ColorName::fgFaint));
  history_->setIcon(icon);
  historyAction_->setIcon(icon);
}

// The pointers hold only until the next redraw(), which deletes the chips and makes new ones.
QList<QAbstractButton*> EntryRow::chips() const {
  QList<QAbstractButton*> buttons;
  for (int i = 0; i < chipFlow_->count(); ++i) buttons.append(qobject_cast<QAbstractButton*>(chipFlow_->itemAt(i)->widget()));
  return buttons;
}

void EntryRow::openLink(const QString& link) {
  const QString tag = ostrel::shell::MarkdownInline::tagOfLink(link);
  if (!tag.isEmpty()) {
    app_.toggleTag(tag);
    return;
  }
  QDesktopServices::openUrl(QUrl(link));
}

// Parses the label's rich text again and collects link targets. A link with a bold word inside
// splits into several fragments with one target, so a target equal to the last one is dropped: a,
// a, b, a gives a, b, a. Two links to one target with only plain text between them also count
// once.
QStringList EntryRow::links() const {
  QTextDocument document;
  document.setHtml(body_->text());
  QStringList out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QString href = it.fragment().charFormat().anchorHref();
      if (!href.isEmpty() && (out.isEmpty() || out.last() != href)) out.append(href);
    }
  }
  return out;
}

void EntryRow::setHovering(bool hovering) {
  hovering_ = hovering;
  showHistoryButton();
}

// Either reason is enough: with the focus on it, the button stays visible after the pointer has
// left the row.
void EntryRow::showHistoryButton() { historyOpacity_->setOpacity(hovering_ || history_->hasFocus() ? 1 : 0); }

bool EntryRow::eventFilter(QObject* watched, QEvent* event) {
  // Qt moves the focus before it sends these events, so hasFocus() already gives the new state.
  // The event still goes on to the button.
  if (watched == history_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    showHistoryButton();
  }
  return QWidget::eventFilter(watched, event);
}

void EntryRow::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  ostrel::shell::paintFocusRing(painter, rect());
}

void EntryRow::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void EntryRow::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void EntryRow::keyPressEvent(QKeyEvent* event) {
  // Shortcuts such as Ctrl+Up are left to the base class, which passes them to the parent. The
  // keypad flag is let through because the keypad's arrows and Enter carry it.
  if (event->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      focusRowBeside(this, event->key() == Qt::Key_Up ? -1 : 1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const QStringList all = links();
      // Return is used up even when the body has no link, so it does not reach the parent.
      if (!all.isEmpty()) openLink(all.first());
      return;
    }
    default: QWidget::keyPressEvent(event);
  }
}

// Moving on to a label or chip inside the row sends the row no leave event, so the hover holds
// over its whole area.
void EntryRow::enterEvent(QEnterEvent* event) {
  setHovering(true);
  QWidget::enterEvent(event);
}

void EntryRow::leaveEvent(QEvent* event) {
  setHovering(false);
  QWidget::leaveEvent(event);
}

void EntryRow::changeEvent(QEvent* event) {
  // Before the first setEntry() there is nothing to draw. redraw() sets palettes on child widgets
  // only, so it does not bring the row back here.
  if (event->type() == QEvent::PaletteChange && drawn_) redraw();  // the scheme changed
  QWidget::changeEvent(event);
}

}  // namespace nuvra

#include "moc_entry_row.cpp"
