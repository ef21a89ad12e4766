/*
 * Runs the search dialog: a field with filter chips above a middle that shows either suggestions
 * or hits. Every edit goes into state_ first, and the widgets are then refreshed from it. Typing
 * starts a search after a pause, while chip changes and Return start one at once; the worker's
 * answer comes back through showHits, which fills the rows. pendingQuery_ names the search still
 * awaited and shownQuery_ the one whose hits are on screen, so late answers are dropped and Return
 * opens only a hit of the current query. Opening a hit closes the dialog.
 */
#include "OstrelShell/Search/advanced_search_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Chrome/clear_search_button.h"
#include "OstrelShell/Chrome/focus_ring.h"
#include "OstrelShell/Chrome/sidebar_search_chips.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Search/snippet_text.h"
#include "OstrelShell/Search/chip_bar.h"

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

// Each key restarts this pause, so a quickly typed word leads to one search and not one per
// letter.
constexpr int kTypingPauseMs = 150;
constexpr uint32_t kMostHits = 30;
constexpr uint32_t kMostTags = 8;
constexpr int64_t kMostSuggestions = 8;
constexpr qsizetype kRowsPerTurn = 8;  // more than the sheet shows at once

const QString kEmptyHint = QStringLiteral("Search tasks, journal, and wiki across the workspace");
const QString kNoResults = QStringLiteral("No results");

void paintWith(QWidget* widget, QPalette::ColorRole role, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(role, Fairglow::color(name));
  widget->setPalette(palette);
}

QLabel* plainLabel(const QFont& font, ColorName color) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);  // titles and labels are the user's text, never markup
  label->setFont(font);
  paintWith(label, QPalette::WindowText, color);
  label->setForegroundRole(QPalette::WindowText);
  return label;
}

// A band with a one-point divider along its top or bottom edge.
class Band : public QWidget {
 public:
  Band(ColorName background, Qt::Edge divider) : divider_(divider) {
    setAutoFillBackground(true);
    paintWith(this, QPalette::Window, background);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The last pixel row is height() - 1. The line is drawn by the band itself, so child widgets
    // must leave that row free to keep it visible.
    const int y = divider_ == Qt::TopEdge ? 0 : height() - 1;
    painter.fillRect(QRect(0, y, width(), 1), Fairglow::color(ColorName::borderDivider));
  }

 private:
  Qt::Edge divider_;
};

class Magnifier : public QWidget {
 public:
  Magnifier() { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Fairglow::color(ColorName::fgMuted), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(2, 2, 9, 9));
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
  }
};


// The kind's mark: a checklist, a closed book, a page, or a magnifier.
class KindIcon : public QWidget {
 public:
  KindIcon() { setFixedSize(18, 18); }
  void setKind(const std::string& kind) {
    kind_ = kind;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Fairglow::color(ColorName::accent), 1.4, Qt::SolidLine, Qt::RoundCap));
    if (kind_ == "item") {
      for (int i = 0; i < 3; ++i) {
        const double y = 4.5 + 4.5 * i;
        painter.drawLine(QPointF(2, y), QPointF(4, y + 1.5));
        painter.drawLine(QPointF(4, y + 1.5), QPointF(6, y - 1.5));
        painter.drawLine(QPointF(9, y), QPointF(16, y));
      }
    } else if (kind_ == "log") {
      painter.drawRoundedRect(QRectF(3.5, 2.5, 11, 13), 1.5, 1.5);
      painter.drawLine(QPointF(6, 2.5), QPointF(6, 15.5));
    } else if (kind_ == "page") {
      painter.drawRoundedRect(QRectF(4, 2, 10, 14), 1.5, 1.5);
      for (int i = 0; i < 3; ++i) painter.drawLine(QPointF(6.5, 6 + 3 * i), QPointF(11.5, 6 + 3 * i));
    } else {
      painter.drawEllipse(QRectF(3, 3, 9, 9));
      painter.drawLine(QPointF(11, 11), QPointF(15, 15));
    }
  }

 private:
  std::string kind_;
};

QWidget* dividerLine() {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  paintWith(line, QPalette::Window, ColorName::borderDivider);
  return line;
}

}  // namespace

// Joins kind and id, so a hit of kind "page" with id "7" has the key "page/7" and differs from a
// "log" with the same id.
QString rowKey(const SearchHit& hit) { return QString::fromStdString(hit.kind + "/" + hit.id); }

// An unknown kind gives an empty label; setHit then leaves the "kind: " prefix out of the
// accessible description.
QString kindLabel(const std::string& kind) {
  if (kind == "item") return QStringLiteral("Tasks");
  if (kind == "log") return QStringLiteral("Nuvra");
  if (kind == "page") return QStringLiteral("Wiki");
  return QString();
}

// Only a count of 1 takes the singular: 0 gives "0 results" and 1 gives "1 result".
QString resultCountText(size_t count) {
  return QStringLiteral("%1 result%2 \u00B7 \u23CE to open").arg(count).arg(count == 1 ? "" : "s");
}

// --- ResultRow -------------------------------------------------------------------------------

ResultRow::ResultRow(const SearchHit& hit, QWidget* parent) : ResultRow(hit, FairglowType::mono(12), parent) {}

// Takes the kind's font from outside so that a caller making many rows can look it up once and
// share it.
ResultRow::ResultRow(const SearchHit& hit, const QFont& kindFont, QWidget* parent)
    : QAbstractButton(parent),
      icon_(new KindIcon),
      title_(plainLabel(chrome::systemFont(17), ColorName::fg)),
      snippet_(new SnippetText(QString(), 13)),
      kind_(plainLabel(kindFont, ColorName::fgFaint)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  // The Ignored policy keeps a long title's width hint from widening the row.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // one line, cut at the row's end
  texts->addWidget(title_);
  texts->addWidget(snippet_);
  row->addLayout(texts, 1);
  row->addSpacing(8);
  row->addWidget(kind_, 0, Qt::AlignTop);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // the ring marks the keyboard's place, not the last click
  setHit(hit);
}

// Rows are reused for later hits, so everything that depends on the hit is written anew here,
// including the visibility of the excerpt, which an earlier hit may have switched off.
void ResultRow::setHit(const SearchHit& hit) {
  hit_ = hit;
  title_->setText(hit.title ? QString::fromStdString(*hit.title) : QStringLiteral("Untitled"));
  snippet_->setSnippet(QString::fromStdString(hit.snippet));
  snippet_->setVisible(!hit.snippet.empty());
  kind_->setText(kindLabel(hit.kind));
  static_cast<KindIcon*>(icon_)->setKind(hit.kind);
  setAccessibleName(title_->text());
  QString snippetText;
  // Joining the parsed runs drops the match markers, so that a screen reader does not read them
  // out.
  for (const SnippetRun& run : SnippetText::runs(QString::fromStdString(hit.snippet))) snippetText += run.text;
  setAccessibleDescription(kind_->text().isEmpty() ? snippetText : kind_->text() + QStringLiteral(": ") + snippetText);
}

void ResultRow::paintEvent(QPaintEvent*) {
  // The labels draw everything else.
  if (!hasFocus()) return;
  QPainter painter(this);
  paintFocusRing(painter, rect());
}

void ResultRow::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad arrives with KeypadModifier set, so that modifier is ignored; with
  // Shift, Ctrl or Alt held the key goes on to the base class.
  const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);  // Space clicks too
}

// --- AdvancedSearchView ------------------------------------------------------------------------

AdvancedSearchView::AdvancedSearchView(SearchWorker* worker, Options options, QWidget* parent)
    : QDialog(parent),
      worker_(worker),
      options_(std::move(options)),
      state_{SidebarSearchChips::baseFacets({}), {}, {}},
      field_(new QLineEdit),
      clear_(new ClearSearchButton(14, ColorName::bgElevated)),
      chipBar_(new ChipBar),
      tagNote_(SidebarSearchChips::makeTagNote()),
      middle_(new QStackedWidget),
      suggestions_(new SuggestionList),
      hint_(plainLabel(chrome::systemFont(13), ColorName::fgFaint)),
      rowsPage_(new QWidget),
      rowsLayout_(new QVBoxLayout(rowsPage_)),
      count_(plainLabel(FairglowType::mono(12), ColorName::fgFaint)),
      done_(new QPushButton(tr("Done"))),
      debounce_(new QTimer(this)) {
  clear_->setAccessibleDescription(tr("Removes the search text and all filters"));
  setWindowModality(Qt::WindowModal);
  setFixedSize(720, 520);
  setAutoFillBackground(true);
  paintWith(this, QPalette::Window, ColorName::bgElevated);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(makeHeader());

  auto* results = new QWidget;
  auto* resultsColumn = new QVBoxLayout(results);
  resultsColumn->setContentsMargins(0, 0, 0, 0);
  hint_->setAlignment(Qt::AlignCenter);
  resultsColumn->addWidget(hint_, 1);
  scroll_ = new QScrollArea;
  QScrollArea* scroll = scroll_;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // This stretch stays the last item. Rows and dividers are inserted before it, which keeps row i
  // at layout index 2 * i and its divider at 2 * i + 1, as showRows and makeRows rely on.
  rowsLayout_->addStretch(1);
  rowsPage_->setAutoFillBackground(false);
  scroll->setWidget(rowsPage_);
  resultsColumn->addWidget(scroll, 1);
  middle_->addWidget(results);
  middle_->addWidget(suggestions_);
  column->addWidget(middle_, 1);
  column->addWidget(makeFooter());

  debounce_->setSingleShot(true);
  debounce_->setInterval(kTypingPauseMs);
  connect(debounce_, &QTimer::timeout, this, &AdvancedSearchView::runSearch);
  // textEdited is emitted for the user's edits only. With textChanged, the setText in showState
  // would come back here as if it had been typed.
  connect(field_, &QLineEdit::textEdited, this, &AdvancedSearchView::textEdited);
  connect(field_, &QLineEdit::returnPressed, this, &AdvancedSearchView::submit);
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    state_.clear();
    chipsChanged();
  });
  connect(chipBar_, &ChipBar::cycle, this, [this](int index) {
    state_.cycleNegation(index);
    chipsChanged();
  });
  connect(chipBar_, &ChipBar::remove, this, [this](int index) {
    state_.removeChip(index);
    chipsChanged();
  });
  connect(suggestions_, &SuggestionList::accepted, this, &AdvancedSearchView::acceptSuggestion);
  connect(done_, &QPushButton::clicked, this, &QDialog::reject);
  // With no hits and no query yet, this puts up the opening hint and hides the list before the
  // dialog is first shown.
  showRows();
  showState();
}

QWidget* AdvancedSearchView::makeHeader() {
  auto* header = new Band(ColorName::accentTint, Qt::BottomEdge);
  auto* column = new QVBoxLayout(header);
  // The bottom margin of one pixel keeps the children off the band's divider.
  column->setContentsMargins(0, 0, 0, 1);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(8);
  row->addWidget(new Magnifier);
  field_->setFrame(false);
  field_->setFont(chrome::systemFont(17));
  field_->setPlaceholderText(QStringLiteral("Search everywhere\u2026  #tag  has:title  after:YYYY-MM-DD"));
  field_->setAccessibleName(field_->placeholderText());
  QPalette palette = field_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, Fairglow::color(ColorName::fg));
  palette.setColor(QPalette::PlaceholderText, Fairglow::color(ColorName::fgFaint));
  field_->setPalette(palette);
  row->addWidget(field_, 1);
  row->addWidget(clear_);
  column->addLayout(row);
  chipBar_->setFocusPolicy(Qt::NoFocus);
  column->addWidget(chipBar_);
  tagNote_->setContentsMargins(16, 0, 16, 8);
  column->addWidget(tagNote_);
  return header;
}

QWidget* AdvancedSearchView::makeFooter() {
  auto* footer = new Band(ColorName::bgElevated, Qt::TopEdge);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(24, 12, 24, 12);
  row->setSpacing(8);
  row->addWidget(count_);
  row->addStretch(1);
  // Return belongs to the field: "Done" must not take it.
  done_->setAutoDefault(false);
  done_->setDefault(false);
  row->addWidget(done_);
  return footer;
}

void AdvancedSearchView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  field_->setFocus(Qt::OtherFocusReason);
}

// The state takes the text before anything else, since the suggestions and the refresh read it
// from there. Starting a running timer restarts it, so the search waits for the last key.
void AdvancedSearchView::textEdited(const QString& text) {
  state_.text = text.toStdString();
  openWhenFound_ = false;  // the query submitted is no longer the one typed
  updateTagSuggestions();
  showState();
  debounce_->start();
}

// A chip is a finished choice, so the search runs without the typing pause.
void AdvancedSearchView::chipsChanged() {
  openWhenFound_ = false;
  updateTagSuggestions();
  showState();
  runSearch();
}

void AdvancedSearchView::updateTagSuggestions() {
  const std::optional<std::string> prefix = state_.tagSuggestionPrefix();
  // The old names go at once, before the new ones are asked for; otherwise tags of the previous
  // prefix would stay on offer until the answer came, or for good when there is no prefix now.
  setTagNames(std::vector<std::string>{});
  if (!prefix || !worker_) return;
  using Names = SearchAnswer<std::vector<std::string>>;
  worker_->request<Names>(
      SearchWorker::Lane::sheetTags,
      [asked = QString::fromStdString(*prefix)](const WorkspaceSearch& search) {
        return search.suggestTags(asked, QStringLiteral("all"), kMostTags);
      },
      this, [this, asked = *prefix](Names tags) {
        // Names for a token typed over meanwhile would offer tags of another prefix.
        if (state_.tagSuggestionPrefix() == asked) setTagNames(std::move(tags));
      });
}

// A failed answer still leaves usable facets: value_or turns it into an empty list, so the base
// facets remain, and the note shows whatever text showTagNote gives it.
void AdvancedSearchView::setTagNames(SearchAnswer<std::vector<std::string>> tags) {
  SidebarSearchChips::showTagNote(*tagNote_, tags);
  tagNote_->setVisible(!tagNote_->text().isEmpty());
  state_.facets = SidebarSearchChips::baseFacets(tags.value_or({}));
  showMiddle();
}

void AdvancedSearchView::runSearch() {
  // Return or a chip can get here before the pause is over. A timer left running would repeat the
  // same search and keep awaitsHits true after the answer.
  debounce_->stop();
  const std::string query = state_.composedQuery();
  if (query.empty() || !worker_) {
    // Clearing the pending query makes an answer still under way fail the comparison below, so it
    // cannot fill the list again after the field was emptied.
    pendingQuery_.reset();
    failure_.clear();
    showHits(query, {});
    return;
  }
  pendingQuery_ = query;
  using Answer = SearchAnswer<std::vector<SearchHit>>;
  worker_->request<Answer>(
      SearchWorker::Lane::sheetHits,
      [asked = QString::fromStdString(query)](const WorkspaceSearch& search) { return search.all(asked, kMostHits); },
      this, [this, query](Answer hits) {
        if (pendingQuery_ != query) return;  // the query was emptied meanwhile, with no search of its own
        pendingQuery_.reset();
        // The error must be read before the next line moves the answer away.
        failure_ = hits ? QString() : hits.error();
        showHits(query, std::move(hits).value_or({}));
      });
}

// The hits and their query are stored together before the rows are drawn, since the hint in
// showRows depends on both. An awaited Return is carried out last, as openHit closes the dialog;
// its flag is cleared first so that one Return opens one hit.
void AdvancedSearchView::showHits(const std::string& query, std::vector<SearchHit> hits) {
  hits_ = std::move(hits);
  shownQuery_ = query;
  showRows();
  showMiddle();
  if (openWhenFound_ && !awaitsHits()) {
    openWhenFound_ = false;
    if (!hits_.empty()) openHit(hits_.front());
  }
}

// Opens the first hit of the query now in the field, once its search is in; none: the sheet stays.
void AdvancedSearchView::submit() {
  // The state settles first, so that the comparison below and the search after it use the same
  // composed query.
  state_.crystallize();
  showState();
  // Hits count as current only if no search is pending or waiting for the typing pause and they
  // belong to this very query. After "plan" was shown and "plane" typed, Return must not open the
  // first hit of "plan".
  const bool current = !awaitsHits() && shownQuery_ == state_.composedQuery();
  if (current) {
    if (!hits_.empty()) openHit(hits_.front());
    return;
  }
  // Set before the search starts, because runSearch calls showHits directly when the query is
  // empty, and showHits is where the flag is used up.
  openWhenFound_ = true;
  runSearch();
}

void AdvancedSearchView::openHit(const SearchHit& hit) {
  // Kinds listed as local go to the dialog's owner through the callback; the rest are opened as
  // deep links. Either way the dialog closes, even when no callback is set.
  if (options_.localKinds.contains(QString::fromStdString(hit.kind))) {
    if (options_.onSelectLocal) options_.onSelectLocal(hit);
  } else {
    DeepLink::open(hit, options_.openers);
  }
  reject();
}

void AdvancedSearchView::acceptSuggestion(const SearchSuggestion& suggestion) {
  // Copied before accept() changes the state. The comparison tells a suggestion that altered the
  // chips, which searches at once, from one that only altered the text, which then takes the same
  // way as typing, pause included.
  const std::vector<SearchChip> chipsBefore = state_.chips;
  state_.accept(suggestion);
  field_->setFocus(Qt::OtherFocusReason);
  if (state_.chips != chipsBefore) {
    chipsChanged();
    return;
  }
  textEdited(QString::fromStdString(state_.text));
}

// The field, the clear button, the chips and the middle as the state has them.
void AdvancedSearchView::showState() {
  const QString text = QString::fromStdString(state_.text);
  // QLineEdit::setText moves the cursor to the end and clears the undo history, so it is called
  // only when the text really differs; otherwise editing in the middle of a word would lose its
  // place at each key.
  if (text != field_->text()) field_->setText(text);
  clear_->setVisible(!state_.isEmpty());
  chipBar_->setChips(state_.facets, state_.chips);
  chipBar_->setVisible(!state_.chips.empty());
  showMiddle();
}

void AdvancedSearchView::showMiddle() {
  const std::vector<SearchSuggestion> offered = state_.suggestions(kMostSuggestions);
  suggestions_->setSuggestions(offered);
  // Page 0 holds the hint and the hits, page 1 the suggestions, so the hits are covered for as
  // long as there is something to suggest.
  middle_->setCurrentIndex(offered.empty() ? 0 : 1);
  const bool queried = !state_.composedQuery().empty();
  count_->setText(queried ? resultCountText(hits_.size()) : QString());
  count_->setVisible(queried);
}

// Only when hits arrive: a key typed leaves the rows as they are.
void AdvancedSearchView::showRows() {
  const size_t shown = hits_.size();
  // Existing rows are refilled in place and the surplus is hidden, not deleted, for a later and
  // longer answer. With 10 rows and 4 hits, rows 0 to 3 get new hits and rows 4 to 9 are hidden.
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    const bool used = static_cast<size_t>(i) < shown;
    if (used) rows_[i]->setHit(hits_[static_cast<size_t>(i)]);
    rows_[i]->setVisible(used);
    // The divider follows its row in the layout: row 2 is item 4 and its divider item 5.
    rowsLayout_->itemAt(static_cast<int>(2 * i + 1))->widget()->setVisible(used);
  }
  hint_->setText(!failure_.isEmpty() ? tr("The search could not be run: %1").arg(failure_)
                 : shownQuery_.empty() ? kEmptyHint
                                       : kNoResults);
  hint_->setVisible(shown == 0);
  scroll_->setVisible(shown != 0);
  makeRows();
}

// Builds the rows still lacking, at most kRowsPerTurn in one go, and leaves the rest to later
// turns of the event loop so that the window stays responsive. From no rows, 30 hits take four
// turns: 8, 16, 24, 30. Each turn reads hits_ again, so a shorter answer arriving in between ends
// the work early.
void AdvancedSearchView::makeRows() {
  const qsizetype wanted = static_cast<qsizetype>(hits_.size());
  const qsizetype end = std::min(wanted, rows_.size() + kRowsPerTurn);
  for (qsizetype i = rows_.size(); i < end; ++i) {
    auto* row = new ResultRow(hits_[static_cast<size_t>(i)], count_->font());  // the same mono font
    // The hit is read from the row at the click. One captured here would be outdated once showRows
    // refills the row.
    connect(row, &QAbstractButton::clicked, this, [this, row] { openHit(row->hit()); });
    const int last = rowsLayout_->count() - 1;  // before the stretch
    rowsLayout_->insertWidget(last, row);
    rowsLayout_->insertWidget(last + 1, dividerLine());
    // Tab goes from the field through the hits in order, then to "Done".
    QWidget::setTabOrder(rows_.isEmpty() ? static_cast<QWidget*>(field_) : rows_.last(), row);
    // Repeated for each new row, so that "Done" moves behind the latest one.
    QWidget::setTabOrder(row, done_);
    rows_.append(row);
  }
  // A zero timer with this dialog as its context lets waiting events run first and is dropped if
  // the dialog is destroyed.
  if (rows_.size() < wanted) QTimer::singleShot(0, this, &AdvancedSearchView::makeRows);
}

// True from the first key typed, through the pause, until the answer is in.
bool AdvancedSearchView::awaitsHits() const { return pendingQuery_.has_value() || debounce_->isActive(); }

// rows_ can be longer than hits_, with hidden rows left from an earlier answer, or shorter, while
// makeRows is still at work; the smaller count covers both.
QList<ResultRow*> AdvancedSearchView::rows() const {
  return rows_.first(std::min(static_cast<qsizetype>(hits_.size()), rows_.size()));
}

}  // namespace ostrel::shell

#include "moc_advanced_search_view.cpp"
