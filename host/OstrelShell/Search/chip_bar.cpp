/*
 * Builds, lays out and paints the chips of a search field and its suggestions. setChips and
 * setSuggestions each discard the old widgets and make new ones from the values given, and a click
 * travels back as a signal carrying the chip's index or the suggestion. Both lists sit in a
 * transparent inner widget whose box layout is made in the constructor and cast back to its type
 * on each rebuild. Sizes come from font metrics: fitChips sets chip widths and the bar's height
 * from the bar's width, and a suggestion row measures and paints through one layout function.
 */
#include "OstrelShell/Search/chip_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <cmath>
#include <variant>

#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Fairglow/shown_name.h"

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

// The true minus sign, U+2212, not the ASCII hyphen. ChipSearchState takes either one as a
// negation mark.
const QString kMinus = QStringLiteral("\u2212");
constexpr int kWheelStep = 48;  // pixels the row moves for one notch of the wheel

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

// The chip's text as a flat button in mono 12, cut with an ellipsis when the chip has less room.
class ChipToggle : public QAbstractButton {
 public:
  ChipToggle(const QString& text, ColorName color, QWidget* parent) : QAbstractButton(parent), color_(color) {
    setText(text);
    setFont(FairglowType::mono(12));
    setCursor(Qt::PointingHandCursor);
    // A click must not take the keyboard focus from the field being typed in.
    setFocusPolicy(Qt::NoFocus);
    // Preferred lets the layout squeeze the text below its size hint once fitChips has capped the
    // chip's width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    // Rounded up: a width rounded down would cut the last letter off.
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))), static_cast<int>(std::ceil(metrics.height()))};
  }
  // The narrowest the text may get: room for one sign and the ellipsis.
  QSize minimumSizeHint() const override {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("#\u2026")), metrics.height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Fairglow::color(color_));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownName(text(), fontMetrics(), width()));
  }

 private:
  ColorName color_;
};

// A small bold cross.
class ChipRemove : public QAbstractButton {
 public:
  explicit ChipRemove(QWidget* parent) : QAbstractButton(parent) {
    // Fixed, so a chip that is too narrow takes the missing width from its text and leaves the
    // cross whole.
    setFixedSize(10, 10);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Fairglow::color(ColorName::fgFaint), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2, 2), QPointF(8, 8));
    painter.drawLine(QPointF(8, 2), QPointF(2, 8));
  }
};

// A scroll area's inner widget: transparent, sized by its layout.
QWidget* transparentContent(QScrollArea* area) {
  auto* content = new QWidget(area);
  area->setWidget(content);
  content->setAutoFillBackground(false);  // after setWidget, which turns it on
  // The content follows the viewport's size, which lets its stretches and wrapping rows work to
  // the visible width.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->viewport()->setAutoFillBackground(false);
  return content;
}

// Empties a layout for a rebuild. Items without a widget, such as the closing stretch, go too, so
// the caller has to add the stretch again.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Deletion waits for the event loop, so without hiding, the old widget would stay visible
      // beside its replacement until then.
      widget->hide();
      widget->deleteLater();  // may be the sender of the click being handled
    }
    // takeAt hands the item over to the caller, and deleting the item does not delete its widget.
    delete item;
  }
}

}  // namespace

QString chipText(const QString& label, const QString& value, bool negated) {
  return (negated ? kMinus : QString()) + label + value;
}

ChipView::ChipView(const QString& label, const QString& value, bool negated, QWidget* parent)
    : QWidget(parent), text_(chipText(label, value, negated)), negated_(negated) {
  // textColor() reads negated_, which the initialiser list has already set. Text and colour are
  // fixed from here on, so a chip whose negation changes needs a new view.
  toggle_ = new ChipToggle(text_, textColor(), this);
  toggle_->setAccessibleName(QStringLiteral("Toggle ") + text_ + QStringLiteral(" filter"));
  toggle_->setAccessibleDescription(QStringLiteral("Cycles this filter between including and excluding"));
  remove_ = new ChipRemove(this);
  remove_->setAccessibleName(QStringLiteral("Remove ") + text_ + QStringLiteral(" filter"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  row->addWidget(toggle_, 0, Qt::AlignVCenter);
  row->addWidget(remove_, 0, Qt::AlignVCenter);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(toggle_, &QAbstractButton::clicked, this, &ChipView::tapped);
  connect(remove_, &QAbstractButton::clicked, this, &ChipView::removeRequested);
}

Fairglow::ColorName ChipView::textColor() const { return negated_ ? ColorName::warn : ColorName::accent; }

void ChipView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  painter.fillPath([&] {
    QPainterPath path;
    // A radius of half the height makes the ends full half circles.
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    return path;
  }(), Fairglow::color(ColorName::bgSunken));
}

ChipBar::ChipBar(QWidget* parent) : QScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* row = new QHBoxLayout(transparentContent(this));
  row->setContentsMargins(16, 0, 16, 8);
  row->setSpacing(8);
  row->addStretch(1);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChipBar::setChips(const std::vector<SearchFacet>& facets, const std::vector<SearchChip>& chips) {
  auto* row = static_cast<QHBoxLayout*>(widget()->layout());
  clearLayout(row);
  // fitChips, count and chipAt all read this list, so it must not keep pointers to the views just
  // scheduled for deletion.
  views_.clear();
  for (size_t i = 0; i < chips.size(); ++i) {
    const SearchChip& chip = chips[i];
    auto* view = new ChipView(fromUtf8(SearchQueryModel::chipKeyLabel(facets, chip)), fromUtf8(chip.value),
                              chip.negated, widget());
    // Captured by value, so each view reports the position it was built for. The index matches the
    // caller's chips only until they change; setChips must then be called again.
    const int index = static_cast<int>(i);
    connect(view, &ChipView::tapped, this, [this, index] { emit cycle(index); });
    connect(view, &ChipView::removeRequested, this, [this, index] { emit remove(index); });
    row->addWidget(view, 0, Qt::AlignVCenter);
    views_.push_back(view);
  }
  // Takes up the spare width, which keeps the chips together at the left.
  row->addStretch(1);
  fitChips();
}

// A chip is never wider than the bar shows, so its cross can always be seen; the row is as tall
// as its chips, and the scroll bar under them while they do not all fit.
void ChipBar::fitChips() {
  auto* row = static_cast<QHBoxLayout*>(widget()->layout());
  const QMargins margins = row->contentsMargins();
  // With a bar 300 wide and margins of 16 on both sides, a chip may be 268 wide. A bar narrower
  // than its margins gives 0, not a negative width.
  const int room = std::max(0, width() - margins.left() - margins.right());
  // Starts one spacing short because the loop adds one after every chip, while n chips have n - 1
  // gaps. Chips of 60 and 90 give 32 - 8 + 68 + 98 = 190, which is 16 + 60 + 8 + 90 + 16.
  int wanted = margins.left() + margins.right() - row->spacing();
  for (ChipView* view : views_) {
    const int chipWidth = std::min(view->sizeHint().width(), room);
    view->setMinimumWidth(chipWidth);  // the row scrolls rather than squeeze a chip that fits
    view->setMaximumWidth(room);
    wanted += chipWidth + row->spacing();
  }
  const int chipHeight = views_.empty() ? 0 : views_.front()->sizeHint().height();
  const bool overflows = !views_.empty() && wanted > width();
  // Without chips only the bottom margin of 8 remains. The scroll bar's height is added just while
  // it is needed, so it does not cover the chips.
  setFixedHeight(chipHeight + margins.bottom() + (overflows ? horizontalScrollBar()->sizeHint().height() : 0));
}

void ChipBar::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Setting the height causes another resize, but the result depends on the width alone, so the
  // second pass finds the same height and the chain ends.
  fitChips();
}

// The wheel's turn, either way, moves the row along.
void ChipBar::wheelEvent(QWheelEvent* event) {
  // Touchpads usually report pixels, which are used as they are; a plain wheel reports only an
  // angle.
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  // The axis with the larger movement counts, and the vertical one on a tie.
  const auto along = [](QPoint d) { return std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y(); };
  // Qt gives 120 for one notch, so -120 becomes -48 and the value below rises by 48. Multiplying
  // first keeps part notches: 60 gives 24.
  const int step = !pixels.isNull() ? along(pixels) : along(angle) * kWheelStep / 120;
  QScrollBar* bar = horizontalScrollBar();
  const int before = bar->value();
  // setValue clamps to the bar's range, so an unchanged value afterwards means the row was already
  // at that end.
  bar->setValue(before - step);
  event->setAccepted(bar->value() != before);  // at an end the sidebar takes the turn
}

// Null for an index outside the row; the range is checked before the cast to an unsigned type.
ChipView* ChipBar::chipAt(int index) const {
  return index >= 0 && index < count() ? views_[static_cast<size_t>(index)] : nullptr;
}

SuggestionRow::SuggestionRow(SearchSuggestion suggestion, QWidget* parent)
    : QAbstractButton(parent), suggestion_(std::move(suggestion)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);  // a hint too wide for one line wraps
  setSizePolicy(policy);
  // mainText() reads suggestion_, so this has to follow its initialisation.
  setAccessibleName(mainText());
}

// A facet shows its completion. A value shows its facet's sigil, or without one the facet's key
// and a colon: key "after" with value "2024-05-01" reads after:2024-05-01.
QString SuggestionRow::mainText() const {
  if (const auto* facet = std::get_if<binding::search::search_suggestion::Facet>(&suggestion_)) {
    return (facet->negated ? kMinus : QString()) + fromUtf8(facet->completion);
  }
  const auto& value = std::get<binding::search::search_suggestion::Value>(suggestion_);
  const QString key = value.facet.sigil ? fromUtf8(*value.facet.sigil) : fromUtf8(value.facet.key) + ':';
  return (value.chip.negated ? kMinus : QString()) + key + fromUtf8(value.chip.value);
}

// The order matters to pieces(), which sets the first text in the sans font and the second in
// mono.
std::vector<QString> SuggestionRow::detailTexts() const {
  const auto* facet = std::get_if<binding::search::search_suggestion::Facet>(&suggestion_);
  if (facet == nullptr) return {};
  std::vector<QString> texts{fromUtf8(facet->facet.label)};
  if (facet->facet.hint) texts.push_back(fromUtf8(*facet->facet.hint));
  return texts;
}

// Absent for a facet and for a value that carries no count; a count of zero is still shown as "0".
std::optional<QString> SuggestionRow::countText() const {
  const auto* value = std::get_if<binding::search::search_suggestion::Value>(&suggestion_);
  if (value == nullptr || !value->count) return std::nullopt;
  return QString::asprintf("%u", static_cast<unsigned>(*value->count));
}

// Left to right after the icon, a piece that does not fit going to the next line, and one wider
// than a whole line wrapping within it; the count keeps the first line's end.
std::vector<SuggestionRow::Piece> SuggestionRow::pieces(int width, int* height) const {
  constexpr int kPad = 16, kTop = 8, kGap = 12, kLineGap = 2;
  std::vector<Piece> out{{mainText(), FairglowType::mono(13), ColorName::fg, {}}};
  const std::vector<QString> details = detailTexts();
  if (!details.empty()) out.push_back({details[0], FairglowType::sans(12), ColorName::fgFaint, {}});
  if (details.size() > 1) out.push_back({details[1], FairglowType::mono(12), ColorName::fgFaint, {}});
  const std::optional<QString> count = countText();
  // Width kept free at the end of the first line, so no text runs into the count that paintEvent
  // draws there.
  const int countRoom = count ? QFontMetrics(FairglowType::mono(12)).horizontalAdvance(*count) + kGap : 0;
  // Texts start at 16 + 18 + 12 = 46: the padding, the icon's width and a gap. Later lines start
  // there too, clear of the icon.
  const int left = kPad + 18 + kGap;
  const int lineHeight = QFontMetrics(FairglowType::mono(13)).height();
  int x = left, y = kTop, line = lineHeight;
  for (Piece& piece : out) {
    const int right = width - kPad - (y == kTop ? countRoom : 0);
    const int advance = QFontMetrics(piece.font).horizontalAdvance(piece.text);
    // The test x > left keeps a piece that opens a line where it is, however wide, since moving it
    // would only leave an empty line. In a row 300 wide without a count the limit is 284: a text
    // of 120 ends at 166, a label of 60 runs from 178 to 238, and a hint of 100 starting at 250
    // would reach 350, so it moves down.
    if (x > left && x + advance > right) {
      y += line + kLineGap;
      x = left;
      line = lineHeight;
    }
    // Worked out anew because a piece that has just moved down no longer shares its line with the
    // count. At least 1, so a very narrow row still gives a usable rectangle.
    const int room = std::max(1, width - kPad - (y == kTop ? countRoom : 0) - x);
    // The huge height leaves the width as the only limit, so the result tells how tall the wrapped
    // text gets.
    const QRect needed = QFontMetrics(piece.font).boundingRect(QRect(x, y, room, 1 << 20), Qt::TextWordWrap, piece.text);
    // As wide as the text needs: its advance can round below what a wrapping draw asks, which
    // would break it at a hyphen onto a line the row has no room for.
    piece.rect = QRect(x, y, std::min(std::max(advance, needed.width()), room), std::max(lineHeight, needed.height()));
    // The tallest piece sets the line's height, so the next line starts below a piece that
    // wrapped.
    line = std::max(line, piece.rect.height());
    x += piece.rect.width() + kGap;
  }
  if (height) *height = y + line + kTop;
  return out;
}

// Runs the same layout as painting does, so the height reserved fits the lines drawn.
int SuggestionRow::heightForWidth(int width) const {
  int height = 0;
  pieces(width, &height);
  return height;
}

QSize SuggestionRow::sizeHint() const {
  // One line, as tall as the row lays it out: a font's line may be taller than its height.
  constexpr int kOneLine = 1 << 16;
  return {200, heightForWidth(kOneLine)};
}

void SuggestionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool isFacet = std::holds_alternative<binding::search::search_suggestion::Facet>(suggestion_);
  // These insets repeat kPad and kTop of pieces(); change them together, or the icon and the count
  // no longer line up with the texts.
  const QRect content = rect().adjusted(16, 8, -16, -8);
  // The icon: a magnifier for a facet, a "#" or a filter mark for a value.
  const QRectF icon(content.left(), 8 + QFontMetrics(FairglowType::mono(13)).height() / 2.0 - 6.5, 18, 13);
  painter.setPen(QPen(Fairglow::color(isFacet ? ColorName::fgMuted : ColorName::accent), 1.4));
  if (isFacet) {
    painter.drawEllipse(QRectF(icon.left() + 3, icon.top() + 1, 8, 8));
    painter.drawLine(QPointF(icon.left() + 10, icon.top() + 8), QPointF(icon.left() + 14, icon.top() + 12));
  } else if (std::get<binding::search::search_suggestion::Value>(suggestion_).facet.sigil) {
    painter.setFont(FairglowType::sans(13));
    painter.drawText(icon, Qt::AlignCenter, QStringLiteral("#"));
  } else {
    // Three centred strokes, 12, 8 and 4 wide, each 3.5 below the one before.
    for (int i = 0; i < 3; ++i) {
      const double y = icon.top() + 3 + 3.5 * i;
      painter.drawLine(QPointF(icon.left() + 3 + 2 * i, y), QPointF(icon.right() - 3 - 2 * i, y));
    }
  }
  for (const Piece& piece : pieces(width())) {
    painter.setFont(piece.font);
    painter.setPen(Fairglow::color(piece.color));
    // The wrap flag has to match the one pieces() measured with, or the text would break
    // differently from its rectangle.
    painter.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, isolatedName(piece.text));
  }
  if (const std::optional<QString> count = countText()) {
    painter.setFont(FairglowType::mono(12));
    painter.setPen(Fairglow::color(ColorName::fgFaint));
    painter.drawText(content, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, *count);
  }
}

SuggestionList::SuggestionList(QWidget* parent) : QScrollArea(parent) {
  // Nothing needs to scroll sideways, because rows wrap to the width they get.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QVBoxLayout(transparentContent(this));
  column->setContentsMargins(0, 0, 0, 0);
  // contentHeight() adds up rows and dividers only, so margins or spacing set here would have to
  // be counted there.
  column->setSpacing(0);
}

void SuggestionList::setSuggestions(const std::vector<SearchSuggestion>& suggestions) {
  auto* column = static_cast<QVBoxLayout*>(widget()->layout());
  clearLayout(column);
  rows_.clear();
  for (const SearchSuggestion& suggestion : suggestions) {
    auto* row = new SuggestionRow(suggestion, widget());
    // The signal passes a reference into the row itself. A receiver may call setSuggestions while
    // handling it: clearLayout defers the deletion, so the row outlives the click.
    connect(row, &QAbstractButton::clicked, this, [this, row] { emit accepted(row->suggestion()); });
    column->addWidget(row);
    auto* divider = new QWidget(widget());
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, Fairglow::color(ColorName::borderDivider));
    divider->setPalette(palette);
    column->addWidget(divider);
    rows_.push_back(row);
  }
  column->addStretch(1);  // rows keep their height in a taller list
}

SuggestionRow* SuggestionList::rowAt(int index) const {
  return index >= 0 && index < count() ? rows_[static_cast<size_t>(index)] : nullptr;
}

int SuggestionList::contentHeight() const {
  int height = 0;
  const int width = viewport()->width();
  // The 1 is the divider under each row: three rows of 32 need 99.
  for (const SuggestionRow* row : rows_) height += row->heightForWidth(width) + 1;
  return height;
}

}  // namespace ostrel::shell

#include "moc_chip_bar.cpp"
