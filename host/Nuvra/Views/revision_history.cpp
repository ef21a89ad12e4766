/*
 * Shows the stored revisions of one journal entry beside a preview and hands a chosen text to the
 * composer's draft. Each store change runs follow, which refreshes the held entry and calls read;
 * the answer reaches take, which rebuilds the rows through showRows only when the list or the
 * entry's text differs from what is on screen. showActive then brings highlights, preview and
 * buttons in line with the selection. The flags reading_ and readAgain_ keep one read out at a
 * time, and marked_ stays unset until an answer for the current entry has been shown.
 */
#include "Nuvra/Views/revision_history.h"

#include <QAccessible>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Views/rail_icons.h"
#include "Nuvra/Views/view_accessibility.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
namespace FairglowType = ostrel::shell::FairglowType;
using Fairglow::ColorName;
using ostrel::shell::OsSheet;

namespace {

// Plain text format keeps markup typed into a journal entry visible as typed instead of rendering
// it. The label comes back without a parent, so the caller must put it in a layout or reparent it.
QLabel* plainLabel(const QString& text, const QFont& font, ColorName ink) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(ink));
  label->setPalette(palette);
  return label;
}

// A rounded well of the sunken colour behind the preview.
class SunkenWell : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect(), Fairglow::radius, Fairglow::radius);
    painter.fillPath(shape, Fairglow::color(ColorName::bgSunken));
  }
};

QScrollArea* scrollOf(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setWidget(content);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget switches this on for its content, so it is cleared after that call;
  // otherwise the content would paint over the colour behind it.
  content->setAutoFillBackground(false);
  return scroll;
}

// The sheet's pages.
constexpr int kEmpty = 0, kBlank = 1, kList = 2;

// setEntry calls this again for the subtitle alone, which follows the entry's creation time.
OsSheet::Style sheetStyle(const JournalEntry& entry) {
  return {.subtitle = ostrel::shell::SuiteFormatters::longDate().format(QDateTime::fromMSecsSinceEpoch(entry.createdAt)),
          .width = OsSheet::Width::lg,
          .fixedHeight = true,
          .bodyPadding = std::nullopt,
          .footerHint = std::nullopt};
}

}  // namespace

QString revisionTimeText(qint64 recordedAtMs) {
  static const ostrel::shell::SuiteDateFormatter when("MMM d \u00B7 HH:mm");
  return when.format(QDateTime::fromMSecsSinceEpoch(recordedAtMs));
}

// --- Row ---------------------------------------------------------------------------------------

RevisionRow::RevisionRow(const Revision& revision, bool isCurrent, QWidget* parent)
    : QAbstractButton(parent),
      origin_(plainLabel(revision.originLabel(), FairglowType::serif(12, QFont::Medium), ColorName::fg)),
      current_(plainLabel(tr("Current"), FairglowType::mono(12), ColorName::accent)),
      time_(plainLabel(revisionTimeText(revision.recordedAt), FairglowType::mono(12), ColorName::fgFaint)) {
  installViewAccessibility();
  setAccessibleName(revision.originLabel());
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  origin_->setWordWrap(true);
  current_->setVisible(isCurrent);
  for (QLabel* label : {origin_, current_, time_}) {
    label->setParent(this);
    // A click on a label's text has to land on the row, which is the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

// showActive calls this for each row on each change, so the early return spares unchanged rows a
// repaint and a screen reader event. The event says only that the selected state flipped, not its
// new value.
void RevisionRow::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
}

// Works out the geometry of the three labels for a given width without moving them. heightForWidth
// and resizeEvent both use it, so the height a layout reserves matches what is laid out.
RevisionRow::Placement RevisionRow::place(int width) const {
  constexpr int padX = 12, padY = 8, gap = 8, lineGap = 4;
  const int inner = std::max(0, width - 2 * padX);
  // isHidden is asked because isVisible stays false for a label until its window is shown, and
  // heights are needed before that.
  const QSize mark = current_->isHidden() ? QSize() : current_->sizeHint();
  const QSize time = time_->sizeHint();
  const int markRoom = mark.isValid() ? mark.width() + gap : 0;
  // For a width of 224, inner is 200. An origin of 44, a mark of 50 and a time of 90 need 44 + 58
  // + 8 + 90 = 200 and share the line; with an origin of 45 the time moves down and the origin may
  // use 200 - 58 = 142.
  const bool oneLine = origin_->sizeHint().width() + markRoom + gap + time.width() <= inner;
  const int originWidth = std::max(0, inner - markRoom - (oneLine ? gap + time.width() : 0));
  const int originHeight = origin_->heightForWidth(originWidth);
  const int line = std::max({originHeight, mark.isValid() ? mark.height() : 0, oneLine ? time.height() : 0});
  // Right-aligns a box at the given edge and centres it in the line: a height of 16 in a line of
  // 20 starting at 8 puts its top at 10.
  const auto onLine = [&](int right, QSize size, int top, int height) {
    return QRect(QPoint(right - size.width(), top + (height - size.height()) / 2), size);
  };
  Placement p;
  p.origin = QRect(padX, padY + (line - originHeight) / 2, originWidth, originHeight);
  int right = padX + inner;
  if (oneLine) {
    p.time = onLine(right, time, padY, line);
    right -= time.width() + gap;
  } else {
    p.time = onLine(right, time, padY + line + lineGap, time.height());
  }
  if (mark.isValid()) p.current = onLine(right, mark, padY, line);
  // QRect::bottom is the last row inside the rectangle, hence the 1. With a line of 18 and a time
  // 14 high, the time starts at 30, its bottom is 43 and the row is 43 + 1 + 8 = 52 high.
  p.height = (oneLine ? padY + line : p.time.bottom() + 1) + padY;
  return p;
}

int RevisionRow::heightForWidth(int width) const { return place(width).height; }

// Adds up the same paddings and gaps as place, so a row given exactly this width passes the
// one-line test with nothing to spare. A change to the constants there must be repeated here.
QSize RevisionRow::sizeHint() const {
  const int width = 12 + origin_->sizeHint().width() + (current_->isHidden() ? 0 : 8 + current_->sizeHint().width()) +
                    8 + time_->sizeHint().width() + 12;
  return {width, heightForWidth(width)};
}

void RevisionRow::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  const Placement p = place(width());
  origin_->setGeometry(p.origin);
  current_->setGeometry(p.current);
  time_->setGeometry(p.time);
}

void RevisionRow::paintEvent(QPaintEvent*) {
  if (!selected_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect(), Fairglow::radius, Fairglow::radius);
  // The accent's soft tint: the sheet's own colour would mark nothing.
  painter.fillPath(shape, Fairglow::color(ColorName::accentSoft));
}

// --- Sheet -------------------------------------------------------------------------------------

RevisionHistorySheet::RevisionHistorySheet(JournalFace& store, AppModel& app, const JournalEntry& entry,
                                           QWidget* parent)
    : OsSheet(tr("Revision history"), sheetStyle(entry), parent),
      store_(store),
      app_(app),
      entry_(entry),
      pages_(new QStackedWidget),
      list_(new QVBoxLayout),
      preview_(plainLabel(QString(), FairglowType::serif(17), ColorName::fg)),
      currentNote_(plainLabel(tr("This is the current version."), FairglowType::serif(12), ColorName::fgMuted)),
      use_(ostrel::shell::makeProminentButton(tr("Use this version"), ColorName::accent)),
      done_(new QPushButton(tr("Done"))) {
  auto* empty = new QWidget;
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setSpacing(8);
  emptyColumn->addStretch(1);
  auto* clock = new QLabel;
  clock->setPixmap(RailIcons::history(Fairglow::color(ColorName::fgMuted)).pixmap(28, 28));
  emptyColumn->addWidget(clock, 0, Qt::AlignHCenter);
  emptyColumn->addWidget(plainLabel(tr("No earlier versions yet."), FairglowType::serif(17), ColorName::fgMuted), 0,
                         Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  // The stack numbers pages in the order they are added, so the three addWidget calls must stay in
  // the order of kEmpty, kBlank and kList.
  pages_->addWidget(empty);
  pages_->addWidget(new QWidget);  // blank until the first answer

  auto* split = new QWidget;
  auto* columns = new QHBoxLayout(split);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  auto* rowsHolder = new QWidget;
  rowsHolder->setLayout(list_);
  list_->setContentsMargins(8, 8, 8, 8);
  list_->setSpacing(4);
  QScrollArea* listScroll = scrollOf(rowsHolder);
  // The list's side margins leave a row at most 224 of these pixels, and the row's own padding
  // leaves 200 for its labels.
  listScroll->setFixedWidth(240);
  listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  columns->addWidget(listScroll, 0);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedWidth(1);
  QPalette line = divider->palette();
  line.setColor(QPalette::WindowText, Fairglow::color(ColorName::borderDivider));
  divider->setPalette(line);
  columns->addWidget(divider);
  auto* previewColumn = new QVBoxLayout;
  previewColumn->setContentsMargins(12, 12, 12, 12);
  previewColumn->setSpacing(8);
  auto* well = new SunkenWell;
  auto* wellLayout = new QVBoxLayout(well);
  wellLayout->setContentsMargins(8, 8, 8, 8);
  preview_->setWordWrap(true);
  preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  wellLayout->addWidget(scrollOf(preview_));
  previewColumn->addWidget(well, 1);
  columns->addLayout(previewColumn, 1);
  pages_->addWidget(split);
  setContent(pages_);

  addAction(currentNote_);
  addAction(use_);
  addAction(done_);
  // Push buttons in a dialog are auto-default, so Return pressed on another widget could click
  // one. Turning that off keeps such a key press from replacing the draft or closing the sheet.
  use_->setAutoDefault(false);
  done_->setAutoDefault(false);
  connect(use_, &QPushButton::clicked, this, &RevisionHistorySheet::useThisVersion);
  connect(done_, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
  connect(&store_, &JournalFace::changed, this, &RevisionHistorySheet::follow);
  pages_->setCurrentIndex(kBlank);
  // With no revisions yet this hides both the note and the use button, leaving Done as the one
  // action until an answer comes.
  showActive();
  follow();
}

// Resetting marked_ makes the next answer for this entry count as its first. A read still out for
// the previous entry is not cancelled: follow sets readAgain_, take drops the old answer because
// its id differs, and then starts the read for this one.
void RevisionHistorySheet::setEntry(const JournalEntry& entry) {
  if (entry.id == entry_.id) return;
  entry_ = entry;
  setSubtitle(sheetStyle(entry_).subtitle);
  revisions_.clear();
  selected_ = 0;
  marked_.reset();
  showRows();
  // showRows ends on the empty page when there are no revisions, so the blank page must be set
  // after it; otherwise the sheet would claim there are no earlier versions before it knows.
  pages_->setCurrentIndex(kBlank);
  follow();
}

void RevisionHistorySheet::follow() {
  const QList<JournalEntry>& entries = store_.entries();
  const auto held = std::find_if(entries.begin(), entries.end(), [&](const JournalEntry& e) { return e.id == entry_.id; });
  // An entry the store no longer holds keeps its last known text here.
  if (held != entries.end()) entry_ = *held;
  read();
}

// Changes that arrive during a read are merged: three of them set the same flag and lead to one
// further read, not three.
void RevisionHistorySheet::read() {
  if (reading_) {
    readAgain_ = true;
    return;
  }
  reading_ = true;
  const QString documentId = entry_.id.toLower();
  // The sheet may be gone when the answer comes, so the callback holds a QPointer. It also carries
  // the id it asked for, since setEntry may have switched entries meanwhile.
  store_.readRevisions(documentId, [sheet = QPointer(this), documentId](const CoreResult<QList<Revision>>& listed) {
    if (sheet) sheet->take(documentId, listed);
  });
}

void RevisionHistorySheet::take(const QString& documentId, const CoreResult<QList<Revision>>& listed) {
  reading_ = false;
  // A list that could not be read again leaves the last one shown; the store reports why.
  const bool shows = documentId == entry_.id.toLower() && (listed || !marked_);
  // An unchanged list still needs new rows when the entry's text was edited, because the "Current"
  // marks depend on it.
  if (shows && (listed.value_or(QList<Revision>()) != revisions_ || marked_ != entry_.body)) {
    const Revision* was = active();
    // The rev is copied because `was` points into the list that the next line replaces.
    const QString wasRev = was ? was->rev : QString();
    revisions_ = listed.value_or(QList<Revision>());
    const auto kept = std::find_if(revisions_.begin(), revisions_.end(), [&](const Revision& r) { return r.rev == wasRev; });
    // Follows the revision, not its index: if one newer revision arrives in front, a selection at
    // 1 moves to 2. When the revision is gone, the first is selected.
    selected_ = kept == revisions_.end() ? 0 : static_cast<int>(kept - revisions_.begin());
    marked_ = entry_.body;
    showRows();
  }
  // Runs even when the answer was dropped, and after reading_ is cleared, or read would only set
  // the flag again.
  if (std::exchange(readAgain_, false)) read();
}

void RevisionHistorySheet::showRows() {
  // A row with the keyboard focus hands it to the row of the same revision.
  const bool hadFocus = std::any_of(rows_.begin(), rows_.end(), [](const RevisionRow* row) { return row->hasFocus(); });
  // Pointers to rows are good only until the next rebuild. select does not come through here, so a
  // clicked row is not deleted while it is still sending its signal.
  qDeleteAll(rows_);
  rows_.clear();
  while (QLayoutItem* item = list_->takeAt(0)) delete item;
  for (qsizetype i = 0; i < revisions_.size(); ++i) {
    // The mark goes by text, so two revisions with equal bodies both carry it.
    auto* row = new RevisionRow(revisions_[i], revisions_[i].body == entry_.body);
    connect(row, &QAbstractButton::clicked, this, [this, i] { select(static_cast<int>(i)); });
    list_->addWidget(row);
    rows_.append(row);
  }
  list_->addStretch(1);
  setBodyPadding(revisions_.isEmpty() ? std::optional(24.0) : std::nullopt);
  pages_->setCurrentIndex(revisions_.isEmpty() ? kEmpty : kList);
  showActive();
  if (hadFocus && !rows_.isEmpty()) rows_[std::min<qsizetype>(selected_, rows_.size() - 1)]->setFocus();
}

void RevisionHistorySheet::select(int index) {
  selected_ = index;
  showActive();
}

// An index out of range falls back to the first revision. The pointer is valid only until
// revisions_ is replaced.
const Revision* RevisionHistorySheet::active() const {
  if (revisions_.isEmpty()) return nullptr;
  return selected_ >= 0 && selected_ < revisions_.size() ? &revisions_[selected_] : &revisions_.first();
}

QWidget* RevisionHistorySheet::emptyState() const { return pages_->widget(kEmpty); }

// Has to run after a change to the selection, the rows or the entry's text. The note and the use
// button exclude each other: a revision equal to the entry's text shows the note, a different one
// the button.
void RevisionHistorySheet::showActive() {
  for (qsizetype i = 0; i < rows_.size(); ++i) rows_[i]->setSelected(i == selected_);
  const Revision* shown = active();
  preview_->setText(shown ? shown->body : QString());
  const bool current = shown && shown->body == entry_.body;
  currentNote_->setVisible(current);
  use_->setVisible(shown && !current);
}

void RevisionHistorySheet::useThisVersion() {
  const Revision* shown = active();
  if (!shown) return;
  // A copy, because a store change may replace revisions_ while the question is open; the user
  // gets the text that was shown when they asked.
  const QString body = shown->body;
  if (app_.draft().trimmed().isEmpty()) {
    apply(body);
    return;
  }
  auto* ask = new QMessageBox(QMessageBox::Question, tr("Replace your draft?"),
                              tr("Replace your draft?"), QMessageBox::Cancel, this);
  ask->setInformativeText(tr("The draft in the composer is replaced by this version."));
  QPushButton* replace = ask->addButton(tr("Replace"), QMessageBox::AcceptRole);
  // Return keeps the draft; replacing it takes a deliberate choice.
  ask->setDefaultButton(QMessageBox::Cancel);
  ask->setAttribute(Qt::WA_DeleteOnClose);
  ask->setObjectName(QStringLiteral("replaceDraft"));
  connect(ask, &QMessageBox::buttonClicked, this, [this, replace, body](QAbstractButton* clicked) {
    if (clicked == replace) apply(body);
  });
  // open returns at once, so the answer comes through the connection above.
  ask->open();
}

// Overwrites without asking, so callers must first have found the draft blank or got the user's
// consent.
void RevisionHistorySheet::apply(const QString& body) {
  app_.setDraft(body);
  app_.setRevisionHistoryEntry(std::nullopt);  // closes the sheet
  app_.focusComposer();
}

}  // namespace nuvra

#include "moc_revision_history.cpp"
