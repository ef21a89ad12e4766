/*
 * Runs a search box that is a plain line edit until enableChips() turns it into an editor of a
 * ChipSearchState. In plain mode the line edit owns the text; in chip mode state_ does, and
 * callerText_ holds the whole query as last agreed with the caller. A change in chip mode goes
 * into state_ first, then showState() brings the widgets in line where needed, and onStateEdited()
 * asks for tag names and emits textChanged() if the composed query differs. Suggestions and the
 * tag note show only while the line edit has the focus.
 */
#include "OstrelShell/Chrome/sidebar_search_field.h"

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Chrome/clear_search_button.h"
#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Search/chip_bar.h"

#include <QAbstractButton>
#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

constexpr int kGlyph = 13;

// The magnifying glass before the text.
class Magnifier : public QWidget {
 public:
  explicit Magnifier(QWidget* parent) : QWidget(parent) { setFixedSize(kGlyph, kGlyph); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Fairglow::color(ColorName::fgFaint), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    // The circle has its centre at (5, 5) and radius 4, so its lower right edge lies near (7.8,
    // 7.8), where the handle begins.
    painter.drawLine(QPointF(8, 8), QPointF(12, 12));
  }
};

// A filled circle with a cross: empties the field.

// Outer insets around the box, then the box's own padding.
constexpr QMargins kBoxInsets(12, 12, 12, 8);
constexpr QMargins kBoxPadding(12, 8, 12, 8);
constexpr int kMostSuggestions = 6;
constexpr int kSuggestionsMaxHeight = 200;

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SidebarSearchField::SidebarSearchField(const QString& placeholder, const QString& trailingKeycap,
                                       QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), clear_(new ClearSearchButton(kGlyph, ColorName::bg, this)), row_(new QHBoxLayout) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kBoxInsets);
  column->setSpacing(0);
  column->addLayout(row_);
  QHBoxLayout* row = row_;
  row->setContentsMargins(kBoxPadding);
  row->setSpacing(8);
  row->addWidget(new Magnifier(this));
  edit_->setFrame(false);
  edit_->setFont(chrome::systemFont(17));
  edit_->setPlaceholderText(placeholder);
  edit_->setAccessibleName(placeholder);
  // Focus events go to the line edit, not to this widget, yet the border and the suggestions
  // depend on them.
  edit_->installEventFilter(this);
  row->addWidget(edit_, 1);
  row->addWidget(clear_);
  if (!trailingKeycap.isEmpty()) {
    keycap_ = new Keycap(trailingKeycap, this);
    row->addWidget(keycap_);
  }
  setFocusProxy(edit_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  connect(clear_, &QAbstractButton::clicked, this, &SidebarSearchField::clearField);
  // textChanged also fires when code sets the text, as showState() does, so chip mode ignores it
  // here. It listens to textEdited below, which only the user's typing fires, and so does not take
  // its own writes for input.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (chips_) return;
    updateTrailing();
    emit textChanged(text);
  });
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!chips_) return;
    state_.text = text.toStdString();
    onStateEdited();
  });
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (!chips_) return;
    // The state is shown and textChanged() sent before committed(), so a listener to committed()
    // already reads the new query from text().
    state_.crystallize();
    showState();
    onStateEdited();
    emit committed();
  });
  applyColors();
  updateTrailing();
}

// In chip mode the line edit holds only the text not turned into chips, so the full query has to
// come from callerText_.
QString SidebarSearchField::text() const { return chips_ ? callerText_ : edit_->text(); }

void SidebarSearchField::setText(const QString& text) {
  if (!chips_) {
    if (text != edit_->text()) edit_->setText(text);
    return;
  }
  if (text == callerText_) return;
  // Stored before the signal goes out: a listener that hands the same text straight back is
  // stopped by the comparison above instead of looping.
  callerText_ = text;
  emit textChanged(text);
  const ChipSearchState before = state_;
  state_.hydrate(text.toStdString());  // the echo of our own write changes nothing
  if (state_ == before) return;
  showState();
  // If the state composes the query differently from the text given, this adopts the composed form
  // and emits once more.
  onStateEdited();
}

void SidebarSearchField::enableChips(SidebarSearchChips chips) {
  if (chips_) return;
  // The facets are copied before the next line moves `chips` away; swapping the two would leave
  // the state without them.
  state_ = ChipSearchState{chips.facets, {}, {}};
  chips_ = std::move(chips);
  // Text typed or set before chip mode is kept and turned into state by hydrate() at the end.
  callerText_ = edit_->text();
  chipBar_ = new ChipBar(this);
  // Neither the bar nor the list may take the focus on a click: the list is emptied and hidden as
  // soon as the line edit loses it.
  chipBar_->setFocusPolicy(Qt::NoFocus);
  suggestionList_ = new SuggestionList(this);
  suggestionList_->setFocusPolicy(Qt::NoFocus);
  suggestionList_->setContentsMargins(1, 1, 1, 1);  // inside the outline this field draws
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Each widget sits in a wrapper that carries the 8 pixel gap above it. Showing or hiding is done
  // on the wrapper, so the gap goes away with its widget.
  for (QWidget* affordance : {static_cast<QWidget*>(chipBar_), static_cast<QWidget*>(suggestionList_)}) {
    auto* slot = new QWidget(this);
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 8, 0, 0);
    slotLayout->addWidget(affordance);
    column->addWidget(slot);
  }
  // Made without a parent; adding it to the layout gives it this field as its owner.
  tagNote_ = SidebarSearchChips::makeTagNote();
  column->addWidget(tagNote_);
  connect(chipBar_, &ChipBar::cycle, this, [this](int index) {
    state_.cycleNegation(index);
    showState();
    onStateEdited();
    emit committed();
  });
  connect(chipBar_, &ChipBar::remove, this, [this](int index) {
    state_.removeChip(index);
    showState();
    onStateEdited();
    emit committed();
  });
  connect(suggestionList_, &SuggestionList::accepted, this, &SidebarSearchField::acceptSuggestion);
  state_.hydrate(callerText_.toStdString());
  // Only the widgets are brought up to date: the caller's text has not changed, so no signal is
  // sent.
  showState();
}

void SidebarSearchField::clearField() {
  if (!chips_) {
    // The line edit's textChanged does the rest in plain mode, trailing parts and signal included.
    edit_->clear();
    return;
  }
  state_.clear();
  showState();
  onStateEdited();
  emit committed();
}

void SidebarSearchField::onStateEdited() {
  updateTagSuggestions();
  const QString composed = fromUtf8(state_.composedQuery());
  // An edit that leaves the composed query as it was sends nothing.
  if (composed != callerText_) {
    callerText_ = composed;
    emit textChanged(composed);
  }
  updateTrailing();
}

void SidebarSearchField::updateTagSuggestions() {
  const std::optional<std::string> prefix = state_.tagSuggestionPrefix();
  if (!prefix) {
    // With no tag being typed, an empty but successful answer clears both the old names and any
    // failure note.
    applyTagSuggestions({}, std::vector<std::string>{});
    return;
  }
  // The answer may come after this field is gone, which the QPointer detects, or at once, inside
  // the call below.
  QPointer<SidebarSearchField> self(this);
  chips_->suggestTags(*prefix, [self, asked = *prefix](SidebarSearchChips::TagNames tags) {
    // Names that arrive after the token moved on are for a prefix no longer typed.
    if (self && self->state_.tagSuggestionPrefix() == asked) self->applyTagSuggestions(asked, std::move(tags));
  });
}

void SidebarSearchField::applyTagSuggestions(const std::string&, SidebarSearchChips::TagNames tags) {
  // The note's text comes first because updateSuggestions() decides from it whether the note
  // shows. A failure then counts as an empty list of names.
  SidebarSearchChips::showTagNote(*tagNote_, tags);
  state_.facets = SidebarSearchChips::baseFacets(tags.value_or({}));
  updateSuggestions();
}

void SidebarSearchField::acceptSuggestion(const SearchSuggestion& suggestion) {
  state_.accept(suggestion);
  showState();
  onStateEdited();
  // Drops the names fetched for the token just accepted, so they are not offered again.
  applyTagSuggestions({}, std::vector<std::string>{});
  edit_->setFocus(Qt::OtherFocusReason);
  emit committed();
}

// The line edit, the chips and the suggestions as the state has them.
void SidebarSearchField::showState() {
  const QString text = fromUtf8(state_.text);
  // QLineEdit::setText() moves the caret to the end, so equal text is left alone to keep the
  // user's place.
  if (text != edit_->text()) edit_->setText(text);
  chipBar_->setChips(state_.facets, state_.chips);
  chipBar_->parentWidget()->setVisible(!state_.chips.empty());
  updateSuggestions();
  updateTrailing();
}

void SidebarSearchField::updateSuggestions() {
  // Without the focus the list is set to empty, which also hides its wrapper below.
  const std::vector<SearchSuggestion> suggestions =
      isFocused() ? state_.suggestions(kMostSuggestions) : std::vector<SearchSuggestion>{};
  suggestionList_->setSuggestions(suggestions);
  // Read after the new suggestions are in. The 2 covers the list's 1 pixel margins above and
  // below: content of 120 gives 122, content of 240 stops at 200.
  suggestionList_->setFixedHeight(std::min(suggestionList_->contentHeight() + 2, kSuggestionsMaxHeight));
  suggestionList_->parentWidget()->setVisible(!suggestions.empty());
  tagNote_->setVisible(isFocused() && !tagNote_->text().isEmpty());
  update();  // the list's backing follows it
}

bool SidebarSearchField::isFocused() const { return edit_->hasFocus(); }

void SidebarSearchField::focusField() { edit_->setFocus(Qt::ShortcutFocusReason); }

// In chip mode the line edit can be empty while chips remain, so the state is asked instead.
bool SidebarSearchField::clearable() const { return chips_ ? !state_.isEmpty() : !edit_->text().isEmpty(); }

void SidebarSearchField::updateTrailing() {
  const bool canClear = clearable();
  clear_->setVisible(canClear);
  // The keycap and the clear button share the end of the row and do not show together.
  if (keycap_ != nullptr) keycap_->setVisible(!canClear && roomForKeycap());
}

// Needs keycap_ to be set; updateTrailing() checks that first. With a placeholder 60 wide and a
// keycap 30 wide the sum is 24 + 13 + 8 + 68 + 8 + 30 + 24 = 175, so the keycap shows from that
// width up.
bool SidebarSearchField::roomForKeycap() const {
  constexpr int kLineEditMargins = 8;  // the line edit's own text margins, both sides
  const QMargins padding = kBoxInsets + kBoxPadding;
  const int placeholder = edit_->fontMetrics().horizontalAdvance(edit_->placeholderText()) + kLineEditMargins;
  const int used = padding.left() + kGlyph + row_->spacing() + placeholder + row_->spacing() +
                   keycap_->sizeHint().width() + padding.right();
  return used <= width();
}

void SidebarSearchField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The room for the keycap depends on the width.
  updateTrailing();
}

// The row's geometry includes its own padding but not the column's insets, which is just the box
// to draw.
QRect SidebarSearchField::boxRect() const { return row_->geometry(); }

void SidebarSearchField::applyColors() {
  QPalette p = edit_->palette();
  p.setColor(QPalette::Base, Fairglow::color(ColorName::bg));
  p.setColor(QPalette::Text, Fairglow::color(ColorName::fg));
  p.setColor(QPalette::PlaceholderText, Fairglow::color(ColorName::fgFaint));
  edit_->setPalette(p);
}

void SidebarSearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect();
  painter.fillPath(chrome::roundedRect(box, Fairglow::radiusSm), Fairglow::color(ColorName::bg));
  const ColorName border = isFocused() ? ColorName::accent : ColorName::border;
  chrome::strokeInside(painter, box, Fairglow::radiusSm, Fairglow::color(border), 1);
  // Children paint over their parent, so this backing lies under the list. isVisibleTo() also
  // turns false when only the wrapper is hidden.
  if (suggestionList_ != nullptr && suggestionList_->isVisibleTo(this)) {
    // The list's own position is relative to its wrapper, hence the mapping.
    const QRectF list(suggestionList_->mapTo(this, QPoint()), suggestionList_->size());
    painter.fillPath(chrome::roundedRect(list, Fairglow::radiusSm), Fairglow::color(ColorName::bg));
    chrome::strokeInside(painter, list, Fairglow::radiusSm, Fairglow::color(ColorName::border), 1);
  }
}

void SidebarSearchField::changeEvent(QEvent* event) {
  // applyColors() sets the line edit's palette, not this widget's, so it does not bring this event
  // back here.
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

bool SidebarSearchField::eventFilter(QObject* watched, QEvent* event) {
  // The focus has already moved when these events arrive, so isFocused() gives the new state. The
  // event is passed on, as the line edit still needs it.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    update();  // the border follows the focus
    if (chips_) updateSuggestions();  // shown only while the field has focus
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ostrel::shell

#include "moc_sidebar_search_field.cpp"
