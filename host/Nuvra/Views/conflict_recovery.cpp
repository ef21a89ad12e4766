/*
 * Settles conflicts between an entry's text in the app and a copy edited on disk. A banner gives
 * the number of open conflicts, and a sheet lists one row per document, matched against the
 * store's list at each of its change signals. A row reads its texts in refresh(), keeps them in
 * versions_, and lets redraw() turn that state into labels, enabled buttons and the note. A choice
 * goes through resolve() to the store; the answer comes back to the row, while the store's change
 * signal lets the sheet drop what is settled and close itself after the last one.
 */
#include "Nuvra/Views/conflict_recovery.h"

#include <QPointer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "Nuvra/Model/journal_store.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Views/rail_icons.h"
#include "OstrelShell/Chrome/focus_ring.h"
#include "OstrelShell/Chrome/os_sheet.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
namespace FairglowType = ostrel::shell::FairglowType;
namespace SuiteFormatters = ostrel::shell::SuiteFormatters;
using Fairglow::ColorName;

namespace {

// Stands between the two texts in the merge editor. It is ordinary text there: nothing in the row
// takes it out again before the merge is stored.
const QString kMergeMarker = QStringLiteral("\n\n--- on disk ---\n\n");

void setInk(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(name));
  palette.setColor(QPalette::Text, Fairglow::color(name));
  widget->setPalette(palette);
}

// Plain text on purpose: a label left to guess the format could read an entry that looks like
// markup as rich text. The label has no parent until a layout takes it.
QLabel* plainLabel(const QString& text, const QFont& font, ColorName ink) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  setInk(label, ink);
  return label;
}

// A rounded rectangle of `fill`, outlined inside it with a 1-point line of `outline` when given.
void paintPanel(QPainter& painter, const QRectF& rect, const QColor& fill, const std::optional<QColor>& outline) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect, Fairglow::radius, Fairglow::radius);
  painter.fillPath(shape, fill);
  if (!outline) return;
  QPainterPath line;
  // A pen of width 1 paints half a point to each side of its path, so the path lies half a point
  // inside the rectangle and the line stays within it. The radius shrinks by the same half to keep
  // the corners parallel.
  line.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), Fairglow::radius - 0.5, Fairglow::radius - 0.5);
  painter.strokePath(line, QPen(*outline, 1));
}

// A rounded panel of `fill`, outlined with `outline` when given.
class RoundedPanel : public QWidget {
 public:
  RoundedPanel(ColorName fill, std::optional<ColorName> outline) : fill_(fill), outline_(outline) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintPanel(painter, rect(), Fairglow::color(fill_),
               outline_ ? std::optional(Fairglow::color(*outline_)) : std::nullopt);
  }

 private:
  // Kept as names, not colours: each paint looks them up again.
  ColorName fill_;
  std::optional<ColorName> outline_;
};

// `content` scrolling in a sunken well 150 points high.
QWidget* sunkenWell(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setWidget(content);
  // The content takes the viewport's width, so long texts wrap there and only their height
  // scrolls.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFixedHeight(150);
  // Neither the viewport nor the content fills its background, or they would cover the sunken
  // colour the panel paints behind them.
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  auto* well = new RoundedPanel(ColorName::bgSunken, std::nullopt);
  auto* wellLayout = new QVBoxLayout(well);
  wellLayout->setContentsMargins(8, 8, 8, 8);
  wellLayout->addWidget(scroll);
  return well;
}

// The rows' fonts, looked up once: a sheet may hold many rows.
struct RowFonts {
  QFont title = FairglowType::serif(17, QFont::Medium);
  QFont body = FairglowType::serif(17);
  QFont small = FairglowType::serif(12);
  QFont mono = FairglowType::mono(12);
};

const RowFonts& rowFonts() {
  // Made at the first call rather than at program start, since fonts need the application object
  // to exist.
  static const RowFonts fonts;
  return fonts;
}

// When an outside version was found: "Thu, Mar 5 at 14:07".
QString foundAt(qint64 ms) {
  // Milliseconds since the epoch, turned into local time.
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
  return QObject::tr("%1 at %2").arg(SuiteFormatters::shortDay().format(at), SuiteFormatters::timeHHmm().format(at));
}

// `earlier` must not be empty, as first() is read in both branches; redraw() checks this before it
// calls. The first revision is taken as the latest, so the list has to come newest first.
QString earlierNoteText(const QList<Revision>& earlier) {
  if (earlier.size() == 1) {
    return QObject::tr("An earlier version on disk was found %1. Keep Theirs keeps the version above; the earlier "
                       "one stays in this entry's history.")
        .arg(foundAt(earlier.first().recordedAt));
  }
  return QObject::tr("%1 earlier versions on disk were found, the latest %2. Keep Theirs keeps the version above; "
                     "the earlier ones stay in this entry's history.")
      .arg(earlier.size())
      .arg(foundAt(earlier.first().recordedAt));
}

// Takes the clicks meant for what lies under it; the wheel goes through to the list.
class ClickShield : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // An accepted event stops here; an ignored one would travel on to the parent, which is the
  // list's viewport.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

// Compares document ids only. resolve() asks this after the store has answered, to tell a settled
// conflict from one that is still listed.
bool isOpen(const JournalFace& store, const QString& documentId) {
  const QList<OpenConflict>& open = store.openConflicts();
  return std::any_of(open.begin(), open.end(), [&](const OpenConflict& c) { return c.documentId == documentId; });
}


}  // namespace

// Only a count of 1 takes the singular: 3 gives "3 conflicts to review", and 0 would give "0
// conflicts to review".
QString conflictBannerText(qsizetype count) {
  if (count == 1) return QObject::tr("1 conflict to review");
  return QString::number(count) + QObject::tr(" conflicts to review");
}

// --- Banner ------------------------------------------------------------------------------------

ConflictBanner::ConflictBanner(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(FairglowType::serif(12, QFont::Medium));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag a layout would not ask heightForWidth(), and a text wrapped in a narrow
  // column would be cut off.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ConflictBanner::setCount(qsizetype count) {
  setText(conflictBannerText(count));
  setAccessibleName(text());
  // The size hint depends on the text, so the layout has to ask for it again.
  updateGeometry();
}

// The button's padding, then the pill's, then the icon and the chevron with their gaps.
namespace {
constexpr int kOuterX = 16, kOuterY = 8, kInnerX = 16, kInnerY = 8, kIcon = 14, kChevron = 9, kGap = 8;
}  // namespace

// With the constants above, the text starts at 16 + 16 + 14 + 8 = 54 and leaves 8 + 9 + 16 + 16 =
// 49 at the right: a banner 300 wide has 197 for its text. The height is at least the icon's 14,
// so a low line of text cannot squeeze the icon.
QRect ConflictBanner::textRect(int width) const {
  const int left = kOuterX + kInnerX + kIcon + kGap;
  const int right = kGap + kChevron + kInnerX + kOuterX;
  const int lines = neededTextRect(width).height();
  return {left, kOuterY + kInnerY, std::max(0, width - left - right), std::max(lines, kIcon)};
}

QRect ConflictBanner::neededTextRect(int width) const {
  // The same room as in textRect(), but never below 1, so that the wrapping has a positive width
  // to work with even in a banner narrower than its padding. The height is left practically open,
  // to let the text take as many lines as it needs.
  const int room = std::max(1, width - (kOuterX + kInnerX + kIcon + kGap) - (kGap + kChevron + kInnerX + kOuterX));
  return fontMetrics().boundingRect(QRect(0, 0, room, QWIDGETSIZE_MAX), Qt::AlignLeft | Qt::TextWordWrap, text());
}

// Adds 8 + 8 above and below the text: wrapped text 30 high makes a banner of 62.
int ConflictBanner::heightForWidth(int width) const { return textRect(width).height() + 2 * (kOuterY + kInnerY); }

QSize ConflictBanner::sizeHint() const {
  // Wide enough for the whole text on one line: 103 for padding, icon, chevron and gaps, plus the
  // text's advance. These must be the same parts that neededTextRect() takes off, or the preferred
  // width would already wrap.
  const int width = 2 * (kOuterX + kInnerX) + kIcon + kGap + fontMetrics().horizontalAdvance(text()) + kGap + kChevron;
  return {width, heightForWidth(width)};
}

void ConflictBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF pill = QRectF(rect()).adjusted(kOuterX, kOuterY, -kOuterX, -kOuterY);
  QColor outline = Fairglow::color(ColorName::accent);
  outline.setAlphaF(0.45F);
  paintPanel(painter, pill, Fairglow::color(ColorName::bgElevated), outline);

  const QRect inner = pill.toRect().adjusted(kInnerX, kInnerY, -kInnerX, -kInnerY);
  const int mid = inner.center().y();
  // Half the icon's 14 and half the chevron's 10 are taken from the middle line, so both are
  // centred on it however many lines the text has.
  RailIcons::warning(Fairglow::color(ColorName::accent)).paint(&painter, QRect(inner.left(), mid - 7, kIcon, kIcon));
  RailIcons::chevron(Fairglow::color(ColorName::fgFaint)).paint(&painter, QRect(inner.right() - kChevron, mid - 5, kChevron, 10));
  painter.setPen(Fairglow::color(ColorName::fg));
  painter.setFont(font());
  // textRect() is as high as the text needs. When the layout gives the banner more height, the
  // difference is added here, so the text is centred in the pill like the icon: 60 given for 47
  // needed makes the rectangle 13 higher.
  painter.drawText(textRect(width()).adjusted(0, 0, 0, height() - heightForWidth(width())),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
  // The ring reaches 4 points outside the pill, which the outer padding of 16 and 8 leaves room
  // for.
  if (hasFocus()) ostrel::shell::paintFocusRing(painter, pill.adjusted(-4, -4, 4, 4));
}

void ConflictBanner::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter carries the keypad modifier, which is masked out so that it counts as a
  // bare key. With any other modifier held, the key goes on to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// --- Row ---------------------------------------------------------------------------------------

ConflictRow::ConflictRow(JournalFace& store, const JournalStore* journals, const OpenConflict& conflict,
                         const std::optional<qint64>& createdAt, QWidget* parent)
    : QFrame(parent),
      store_(store),
      journals_(journals),
      conflict_(conflict),
      title_(plainLabel(QString(), rowFonts().title, ColorName::fg)),
      detected_(plainLabel(QString(), rowFonts().mono, ColorName::fgFaint)),
      pages_(new QStackedWidget),
      note_(plainLabel(QString(), rowFonts().small, ColorName::danger)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  auto* header = new QHBoxLayout;
  header->addWidget(title_, 0, Qt::AlignBaseline);
  header->addStretch(1);
  header->addWidget(detected_, 0, Qt::AlignBaseline);
  column->addLayout(header);
  pages_->addWidget(buildVersions());  // the merge editor is made when first asked for
  column->addWidget(pages_);
  column->addWidget(buildEarlier());  // beside the merge editor too, to take words from
  note_->setWordWrap(true);
  column->addWidget(note_);
  // Comes last, because it writes into the labels and buttons that the build methods above create.
  refresh(conflict, createdAt);
}

// Makes page 0 of pages_, the two versions side by side with their buttons, all still without
// text; redraw() fills the labels and decides which buttons can be used.
QWidget* ConflictRow::buildVersions() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(16);
  // Builds one side. `text` is a reference to the member pointer, so the call sets mine_ or
  // theirs_ itself; the button comes back as the result.
  const auto version = [&](const QString& label, QLabel*& text, ColorName tint, const QString& keep) {
    auto* box = new QVBoxLayout;
    box->setSpacing(8);
    box->addWidget(plainLabel(label.toUpper(), rowFonts().mono, ColorName::fgMuted));
    text = plainLabel(QString(), rowFonts().body, ColorName::fg);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->addWidget(sunkenWell(text));
    QPushButton* button = ostrel::shell::makeProminentButton(keep, tint);
    box->addWidget(button, 0, Qt::AlignLeft);
    // Equal stretch gives both versions the same share of the width, whatever the length of their
    // texts.
    pair->addLayout(box, 1);
    return button;
  };
  keepMine_ = version(tr("In app"), mine_, ColorName::fgMuted, QStringLiteral("Keep Mine"));
  keepTheirs_ = version(tr("On disk"), theirs_, ColorName::accent, QStringLiteral("Keep Theirs"));
  column->addLayout(pair);

  auto* lower = new QHBoxLayout;
  lower->setSpacing(8);
  lower->addStretch(1);
  keepBoth_ = new QPushButton(tr("Keep Both"));
  merge_ = new QPushButton(tr("Merge…"));
  lower->addWidget(keepBoth_);
  lower->addWidget(merge_);
  column->addLayout(lower);

  connect(keepMine_, &QPushButton::clicked, this, [this] { resolve(JournalFace::Way::keepMine); });
  connect(keepTheirs_, &QPushButton::clicked, this, [this] { resolve(JournalFace::Way::keepTheirs); });
  connect(keepBoth_, &QPushButton::clicked, this, [this] { resolve(JournalFace::Way::keepBoth); });
  connect(merge_, &QPushButton::clicked, this, &ConflictRow::startMerge);
  return page;
}

// Makes page 1 of pages_. showDraft() calls it once, at the first merge; until then the editor and
// its buttons do not exist, which is why redraw() tests saveMerge_ before using it.
QWidget* ConflictRow::buildMergeEditor() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(plainLabel(tr("MERGE THE TWO VERSIONS"), rowFonts().mono, ColorName::fgMuted));
  editor_ = new QPlainTextEdit;
  editor_->setFont(rowFonts().body);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->viewport()->setAutoFillBackground(false);
  auto* well = new RoundedPanel(ColorName::bgSunken, ColorName::border);
  auto* wellLayout = new QVBoxLayout(well);
  wellLayout->setContentsMargins(8, 8, 8, 8);
  wellLayout->addWidget(editor_);
  // 200 points for the editor and the layout's margin of 8 above and below it.
  well->setFixedHeight(200 + 16);
  column->addWidget(well);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  back_ = new QPushButton(tr("Back"));
  saveMerge_ = ostrel::shell::makeProminentButton(tr("Save merge"), ColorName::accent);
  buttons->addWidget(back_);
  buttons->addWidget(saveMerge_);
  column->addLayout(buttons);

  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    // Without a draft the change comes from showDraft() filling or clearing the editor, not from
    // typing.
    if (!mergeDraft_) return;
    mergeDraft_ = editor_->toPlainText();
    saveMerge_->setEnabled(!mergeDraft_->trimmed().isEmpty());
  });
  // Going back drops the draft with all edits in it; the next merge starts again from the two
  // versions.
  connect(back_, &QPushButton::clicked, this, [this] { showDraft(std::nullopt); });
  connect(saveMerge_, &QPushButton::clicked, this, [this] {
    const QString text = editor_->toPlainText();  // stored as written, not trimmed
    if (!text.trimmed().isEmpty()) resolve(JournalFace::Way::merge, text);
  });
  return page;
}

// Makes the note on earlier outside versions and, under it, the well with their texts, closed at
// first. redraw() hides the whole block while there are none.
QWidget* ConflictRow::buildEarlier() {
  earlier_ = new QWidget;
  auto* column = new QVBoxLayout(earlier_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  earlierNote_ = plainLabel(QString(), rowFonts().small, ColorName::fgMuted);
  earlierNote_->setWordWrap(true);
  showEarlier_ = new QPushButton(tr("Show"));
  // Buttons in a dialog are auto-default, so Return could press one of them; this one is kept out
  // of that.
  showEarlier_->setAutoDefault(false);
  line->addWidget(earlierNote_, 1);
  line->addWidget(showEarlier_, 0, Qt::AlignTop);
  column->addLayout(line);

  auto* holder = new QWidget;
  earlierList_ = new QVBoxLayout(holder);
  earlierList_->setContentsMargins(0, 0, 0, 0);
  earlierList_->setSpacing(8);
  earlierWell_ = sunkenWell(holder);
  earlierWell_->hide();
  column->addWidget(earlierWell_);

  connect(showEarlier_, &QPushButton::clicked, this, [this] {
    // isHidden() asks for the well's own flag, which is right even while a parent is not on
    // screen. redraw() then turns the button's text to match.
    earlierWell_->setHidden(!earlierWell_->isHidden());
    redraw();
  });
  return earlier_;
}

// The texts of the earlier outside versions, made again only when the versions change.
void ConflictRow::fillEarlier() {
  // refresh() runs at each change in the store, so unchanged revisions must leave the labels
  // alone: making them anew would lose the reader's selection. Only the revision ids are compared,
  // in order.
  QStringList revs;
  for (const Revision& revision : versions_.earlier) revs.append(revision.rev);
  if (revs == earlierShown_) return;
  earlierShown_ = revs;
  // takeAt() hands over the item but does not delete its widget, so both are deleted here. For the
  // stretch at the end widget() is null, and deleting null does nothing.
  while (QLayoutItem* item = earlierList_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const Revision& revision : versions_.earlier) {
    earlierList_->addWidget(plainLabel(tr("found %1").arg(foundAt(revision.recordedAt)), rowFonts().mono,
                                       ColorName::fgFaint));
    QLabel* text = plainLabel(revision.body, rowFonts().body, ColorName::fg);
    // The name is how earlierTexts() tells these labels from the "found" lines between them.
    text->setObjectName(QStringLiteral("earlierText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    earlierList_->addWidget(text);
  }
  earlierList_->addStretch(1);
}

QList<QLabel*> ConflictRow::earlierTexts() const {
  QList<QLabel*> texts;
  for (int i = 0; i < earlierList_->count(); ++i) {
    // The stretch has no widget; the cast then gives null and the item is passed over.
    auto* label = qobject_cast<QLabel*>(earlierList_->itemAt(i)->widget());
    if (label && label->objectName() == QStringLiteral("earlierText")) texts.append(label);
  }
  return texts;
}

// Reads everything the row shows from the store, then redraws. An open merge draft is not touched,
// so words being typed survive a change in the store.
void ConflictRow::refresh(const OpenConflict& conflict, const std::optional<qint64>& createdAt) {
  conflict_ = conflict;
  // The result has three outcomes: a text, a success without one (the entry is not there), or an
  // error. The error is kept apart in mineUnread, so that redraw() can tell "no longer in the app"
  // from "(unavailable)". The version on disk is read in the same way.
  CoreResult<std::optional<QString>> mine = store_.storedBody(conflict_.documentId);
  versions_.mine = mine.value_or(std::nullopt);
  versions_.mineUnread = mine ? std::nullopt : std::optional(mine.error());
  CoreResult<std::optional<QString>> theirs = store_.revisionBody(conflict_.theirsRev);
  versions_.theirs = theirs.value_or(std::nullopt);
  versions_.theirsUnread = theirs ? std::nullopt : std::optional(theirs.error());
  CoreResult<QList<Revision>> earlier = store_.earlierOutside(conflict_);
  versions_.earlier = earlier.value_or(QList<Revision>());
  versions_.earlierUnread = earlier ? std::nullopt : std::optional(earlier.error());
  versions_.createdAt = createdAt;
  // A live entry the store lacks may belong to another journal; only its own journal can settle
  // it. Looked for once: an entry does not change journals while it is listed.
  if (createdAt || !versions_.mine) {
    // An entry this store lists, or one whose text was not found or not readable, is not looked
    // for in other journals.
    versions_.otherJournal.reset();
  } else if (!journalLooked_ && journals_) {
    // Set before the search, so that a search without a result is not repeated either.
    journalLooked_ = true;
    QStringList others;
    for (const Journal& journal : journals_->journals()) {
      if (journal.id != store_.journalId()) others.append(journal.id);
    }
    if (const std::optional<QString> holder = store_.journalHolding(conflict_.documentId, others)) {
      versions_.otherJournal = journals_->name(*holder);
    }
  }
  redraw();
}

// Shows what refresh() read last, without asking the store again; that makes it fit for changes of
// the row alone, such as opening the well or the merge page.
void ConflictRow::redraw() {
  title_->setText(versions_.createdAt
                      ? SuiteFormatters::longDate().format(QDateTime::fromMSecsSinceEpoch(*versions_.createdAt))
                      : QStringLiteral("Journal entry"));
  detected_->setText(tr("detected %1").arg(SuiteFormatters::shortDay().format(
      QDateTime::fromMSecsSinceEpoch(conflict_.detectedAt))));
  mine_->setText(versions_.mine           ? *versions_.mine
                 : versions_.mineUnread ? QStringLiteral("(unavailable)")
                                        : QStringLiteral("(no longer in the app)"));
  theirs_->setText(versions_.theirs.value_or(QStringLiteral("(unavailable)")));
  earlier_->setVisible(!versions_.earlier.isEmpty());
  earlierNote_->setText(versions_.earlier.isEmpty() ? QString() : earlierNoteText(versions_.earlier));
  showEarlier_->setText(earlierWell_->isHidden() ? tr("Show") : tr("Hide"));
  fillEarlier();

  const bool settlesHere = !versions_.otherJournal;
  // Keeping both and merging need both texts. Keeping one side is offered even when a text could
  // not be read.
  const bool bothReadable = versions_.mine && versions_.theirs;
  keepMine_->setEnabled(settlesHere);
  keepTheirs_->setEnabled(settlesHere);
  keepBoth_->setEnabled(settlesHere && bothReadable);
  merge_->setEnabled(settlesHere && bothReadable);
  // Sets the button by the draft as it stands, since the editor's own handler is silent while
  // showDraft() fills the text.
  if (saveMerge_) saveMerge_->setEnabled(settlesHere && mergeDraft_ && !mergeDraft_->trimmed().isEmpty());
  // The hint to another journal replaces any note. The read errors below only fill an empty one,
  // in the order mine, theirs, earlier, so the message of a failed resolve() is not overwritten by
  // them.
  if (!settlesHere) {
    note_->setText(tr("Open the journal “%1” to resolve this.").arg(*versions_.otherJournal));
    setInk(note_, ColorName::fgMuted);
  } else if (versions_.mineUnread && note_->text().isEmpty()) {
    note_->setText(tr("The app's version cannot be read from the journal database: %1.").arg(*versions_.mineUnread));
    setInk(note_, ColorName::danger);
  } else if (versions_.theirsUnread && note_->text().isEmpty()) {
    note_->setText(tr("The version on disk cannot be read from the journal database: %1.").arg(*versions_.theirsUnread));
    setInk(note_, ColorName::danger);
  } else if (versions_.earlierUnread && note_->text().isEmpty()) {
    note_->setText(tr("The earlier versions on disk cannot be read from the journal database: %1.")
                       .arg(*versions_.earlierUnread));
    setInk(note_, ColorName::danger);
  }
  note_->setVisible(!note_->text().isEmpty());
}

void ConflictRow::startMerge() {
  // "a" in the app and "b" on disk open as "a", the marker between blank lines, then "b". The
  // button is enabled only with both texts present, so the empty fallbacks are a precaution.
  showDraft(versions_.mine.value_or(QString()) + kMergeMarker + versions_.theirs.value_or(QString()));
}

// Opens the merge page with `draft`, or returns to the two versions when there is none.
void ConflictRow::showDraft(const std::optional<QString>& draft) {
  if (!editor_) pages_->addWidget(buildMergeEditor());
  mergeDraft_.reset();  // the editor's own change below is not an edit
  editor_->setPlainText(draft.value_or(QString()));
  // Only from here on does typing count as an edit; setting this before setPlainText() would let
  // the handler take the fill for one.
  mergeDraft_ = draft;
  pages_->setCurrentIndex(draft ? 1 : 0);
  redraw();
  if (!draft) return;
  editor_->setFocus(Qt::OtherFocusReason);
  // Sent once the merge page is the current one, so that the sheet scrolls to the page as it now
  // stands.
  emit wantsInView(pages_->currentWidget());
}

void ConflictRow::resolve(JournalFace::Way way, const QString& merged) {
  // An old message must go first: redraw() fills in read errors only where the note is empty.
  note_->clear();
  // The store may answer after the sheet has deleted this row, so the callback holds a guarded
  // pointer instead of `this`.
  store_.resolve(way, conflict_, merged, [row = QPointer(this)](const JournalFace::Resolution& done) {
    // A row that is settled goes with the refreshed list; one still listed was not stored.
    if (!row) return;
    // Two ways to fail: the store reports an error, or it reports none and the conflict is listed
    // all the same. Only the first has a reason to add on a second line.
    if (!done || isOpen(row->store_, row->conflict_.documentId)) {
      QString note = tr("Not saved — the conflict is still open.");
      if (!done) note += QLatin1Char('\n') + done.error();
      row->note_->setText(note);
      setInk(row->note_, ColorName::danger);
    }
    // Needed in either case, as redraw() is what makes the note visible or hides it.
    row->redraw();
  });
}

void ConflictRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintPanel(painter, rect(), Fairglow::color(ColorName::bgElevated), Fairglow::color(ColorName::border));
}

// --- Sheet -------------------------------------------------------------------------------------

ConflictRecoverySheet::ConflictRecoverySheet(JournalFace& store, const JournalStore* journals, QWidget* parent)
    : QDialog(parent),
      store_(store),
      journals_(journals),
      list_(new QVBoxLayout),
      scroll_(new QScrollArea),
      shield_(new ClickShield(scroll_->viewport())),
      still_(new QTimer(this)),
      empty_(new QWidget),
      done_(new QPushButton(tr("Done"))),
      wasEmpty_(store.openConflicts().isEmpty()) {
  setWindowTitle(tr("Resolve conflicts"));
  setWindowModality(Qt::WindowModal);
  setFixedSize(static_cast<int>(Fairglow::sheetLg), static_cast<int>(Fairglow::sheetLgHeight));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Fairglow::color(ColorName::bg));
  setPalette(palette);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(plainLabel(tr("Resolve conflicts"), FairglowType::serif(21, QFont::Medium), ColorName::fg));
  titles->addWidget(plainLabel(
      tr("A copy on disk was edited outside the app. Keep one version — the other stays in history."),
      FairglowType::serif(12), ColorName::fgMuted));
  header->addLayout(titles);
  header->addStretch(1);
  header->addWidget(done_, 0, Qt::AlignTop);
  done_->setAutoDefault(false);
  // Closing by hand rejects; sync() accepts when the last conflict is settled, so the dialog's
  // result tells the two apart.
  connect(done_, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
  column->addLayout(header);

  auto* holder = new QWidget;
  list_->setParent(nullptr);
  holder->setLayout(list_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(16);
  // Stays the last item: sync() inserts rows before it, and it takes the spare height so that few
  // cards sit at the top.
  list_->addStretch(1);
  scroll_->setWidget(holder);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  column->addWidget(scroll_, 1);
  shield_->hide();
  still_->setSingleShot(true);
  connect(still_, &QTimer::timeout, shield_, &QWidget::hide);

  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setSpacing(8);
  emptyColumn->addStretch(1);
  auto* seal = new QLabel;
  seal->setPixmap(RailIcons::seal(Fairglow::color(ColorName::accent)).pixmap(28, 28));
  emptyColumn->addWidget(seal, 0, Qt::AlignHCenter);
  emptyColumn->addWidget(plainLabel(tr("No conflicts to review."), FairglowType::serif(17), ColorName::fgMuted), 0,
                         Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  column->addWidget(empty_, 1);

  connect(&store_, &JournalFace::changed, this, &ConflictRecoverySheet::sync);
  // Fills the list for the first time, without waiting for a change in the store.
  sync();
}

QList<ConflictRow*> ConflictRecoverySheet::rows() const {
  QList<ConflictRow*> out;
  for (int i = 0; i < list_->count(); ++i) {
    if (auto* row = qobject_cast<ConflictRow*>(list_->itemAt(i)->widget())) out.append(row);
  }
  return out;
}

// Brings the rows in line with the open conflicts. A row is found again by its document id and
// reused, which keeps its merge draft, its opened well and its place in the focus order of the
// card.
void ConflictRecoverySheet::sync() {
  const QList<OpenConflict>& open = store_.openConflicts();
  QHash<QString, std::optional<qint64>> createdAt;
  // Only the conflicting documents get a key, so one pass over all entries finds their dates; the
  // first entry with an id counts. A document the store does not list keeps nullopt, which
  // refresh() takes as a sign that it may belong to another journal.
  for (const OpenConflict& conflict : open) createdAt.insert(conflict.documentId, std::nullopt);
  for (const JournalEntry& entry : store_.entries()) {
    const auto it = createdAt.find(entry.id);
    if (it != createdAt.end() && !*it) *it = entry.createdAt;
  }

  QSet<QString> listed;
  bool moved = false;
  for (qsizetype i = 0; i < open.size(); ++i) {
    const OpenConflict& conflict = open[i];
    listed.insert(conflict.documentId);
    ConflictRow* row = rows_.value(conflict.documentId);
    if (!row) {
      row = new ConflictRow(store_, journals_, conflict, createdAt.value(conflict.documentId));
      connect(row, &ConflictRow::wantsInView, this, &ConflictRecoverySheet::showWhole);
      rows_.insert(conflict.documentId, row);
    } else {
      row->refresh(conflict, createdAt.value(conflict.documentId));
    }
    // Rows before i are already in place, so only one out of order is moved; a new one has index
    // -1. From A B C to C A B, C goes to 0, and A and B are then found at 1 and 2 without a move.
    if (list_->indexOf(row) != i) {
      moved = true;
      list_->removeWidget(row);
      list_->insertWidget(static_cast<int>(i), row);
    }
  }
  // By now the rows no longer listed have been pushed behind the listed ones, so taking them out
  // leaves the order as it is.
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (listed.contains(it.key())) {
      ++it;
      continue;
    }
    if (*it) {
      moved = true;
      // Hidden with the focus, it would hand it to the next card, which the list would scroll to.
      if (QWidget* focus = focusWidget(); focus && (*it)->isAncestorOf(focus)) done_->setFocus(Qt::OtherFocusReason);
      list_->removeWidget(*it);
      (*it)->hide();
      (*it)->deleteLater();  // it may be the row whose button started this
    }
    // erase() returns the next position, so this branch must not advance the iterator itself.
    it = rows_.erase(it);
  }
  // When cards shift, another card's button may slide under the pointer just as it clicks. The
  // first fill is exempt, since nothing was on screen before it.
  if (moved && synced_) holdStill();
  synced_ = true;

  const bool isEmpty = open.isEmpty();
  scroll_->setVisible(!isEmpty);
  empty_->setVisible(isEmpty);
  // Only the step from some conflicts to none closes the sheet; one opened without any stays and
  // shows its empty page.
  const bool emptied = isEmpty && !wasEmpty_;
  wasEmpty_ = isEmpty;
  if (emptied) accept();
}

// Reached through a row's wantsInView signal, when its merge page opens.
void ConflictRecoverySheet::showWhole(QWidget* part) {
  scroll_->widget()->layout()->activate();  // the row's new page has its place before it is scrolled to
  scroll_->ensureWidgetVisible(part, 0, 16);
}

void ConflictRecoverySheet::holdStill() {
  // Taken anew each time, because no layout manages the shield and it would otherwise keep an old
  // size.
  shield_->setGeometry(scroll_->viewport()->rect());
  shield_->raise();
  shield_->show();
  // Starting a running timer restarts it: after several changes in a row the shield goes kStillMs
  // after the last one.
  still_->start(kStillMs);
}

}  // namespace nuvra

#include "moc_conflict_recovery.cpp"
