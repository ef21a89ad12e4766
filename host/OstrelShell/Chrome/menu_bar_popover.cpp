/*
 * Builds the tray panel as one column: a tinted header with the capture field, the glance area
 * between two dividers, and a footer action. The constructor lays the fixed parts and ends with
 * setGlance, which fills the middle and replaces it whole when called again. Each row splits its
 * text with primaryPieces, so that PrimaryText can colour hashtags and cut the text itself. The
 * width is fixed, and refit works out the height again after a new glance, a new notice or a
 * layout request from inside.
 */
#include "OstrelShell/Chrome/menu_bar_popover.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Chrome/token_text_color.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

using Fairglow::ColorName;

namespace {

constexpr double kRowTextSize = 13;
const QString kEllipsis = QStringLiteral("…");

QLabel* monoLabel(const QString& text, ColorName color, QWidget* parent, double tracking = 0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = FairglowType::mono(Fairglow::fsTiny);
  // Without a positive tracking the font keeps its own letter spacing.
  if (tracking > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  label->setFont(font);
  chrome::setTokenTextColor(label, color);
  return label;
}

// A plain surface of one token colour: backgrounds and dividers.
class Tint : public QWidget {
 public:
  Tint(ColorName color, QWidget* parent) : QWidget(parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Fairglow::color(color_)); }

 private:
  ColorName color_;
};

QWidget* divider(QWidget* parent) {
  auto* line = new Tint(ColorName::borderDivider, parent);
  line->setFixedHeight(1);
  return line;
}

// One capture mark and its name as one run: the mark in accent, the name faint.
class LegendItem : public QWidget {
 public:
  LegendItem(const QString& mark, const QString& name, QWidget* parent)
      : QWidget(parent), mark_(mark), name_(name) {
    setObjectName(name);
    setAccessibleName(mark + name);
    setFont(FairglowType::mono(Fairglow::fsTiny));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    // Mark and name are measured as one string but drawn in two colours, so both steps must use
    // the same font.
    return {metrics.horizontalAdvance(mark_ + name_), metrics.height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    painter.setPen(Fairglow::color(ColorName::accent));
    // drawText takes the baseline, so a y equal to the ascent puts the top of the text at the
    // widget's top edge.
    painter.drawText(0, metrics.ascent(), mark_);
    painter.setPen(Fairglow::color(ColorName::fgFaint));
    // The name starts where the mark's advance ends.
    painter.drawText(metrics.horizontalAdvance(mark_), metrics.ascent(), name_);
  }

 private:
  QString mark_;
  QString name_;
};

QWidget* makeFacetLegend(QWidget* parent) {
  auto* legend = new QWidget(parent);
  legend->setObjectName(QStringLiteral("menuBarFacetLegend"));
  auto* row = new QHBoxLayout(legend);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // The marks the quick-capture parser reads: due date, defer date, time estimate, energy.
  static constexpr std::array<std::pair<const char*, const char*>, 4> kMarks{
      {{"!", "due"}, {">", "defer"}, {"~", "estimate"}, {"*", "energy"}}};
  for (const auto& [mark, name] : kMarks) {
    row->addWidget(new LegendItem(QLatin1String(mark), QLatin1String(name), legend), 0, Qt::AlignVCenter);
  }
  row->addStretch(1);
  return legend;
}

// The row's text: its words joined by single spaces, hashtags in their colour, cut at the end.
class PrimaryText : public QWidget {
 public:
  // For "buy  milk #home" the pieces are buy, milk and #home, and joined_ is "buy milk #home".
  // fit() counts characters in joined_, so paintEvent has to put back the same single spaces.
  PrimaryText(const QString& primary, QWidget* parent) : QWidget(parent), pieces_(primaryPieces(primary)) {
    setFont(chrome::systemFont(kRowTextSize));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QStringList words;
    for (const PrimaryPiece& piece : pieces_) words.append(piece.text);
    joined_ = words.join(QLatin1Char(' '));
    setAccessibleName(joined_);
  }
  // Asks for no width, so a long text can't widen the row; the row's stretch hands it the space
  // left over.
  QSize sizeHint() const override { return {0, QFontMetrics(font()).height()}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

  // How many characters of the joined text fit, and whether an ellipsis follows them.
  std::pair<qsizetype, bool> fit() const {
    const QFontMetrics metrics(font());
    // Text that fits is kept whole, with no ellipsis.
    if (metrics.horizontalAdvance(joined_) <= width()) return {joined_.size(), false};
    const QString elided = metrics.elidedText(joined_, Qt::ElideRight, width());
    // The ellipsis is taken off the count because paintEvent draws it separately: "buy mi…" has 7
    // characters and returns 6 and true. The floor of 0 covers a result shorter than the ellipsis
    // itself.
    return {std::max<qsizetype>(0, elided.size() - kEllipsis.size()), true};
  }
  // Rebuilds from the same fit() the text that paintEvent draws piece by piece.
  QString shown() const {
    const auto [count, cut] = fit();
    return joined_.left(count) + (cut ? kEllipsis : QString());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    auto [left, cut] = fit();
    int x = 0;
    ColorName last = ColorName::fg;
    for (qsizetype i = 0; i < pieces_.size() && left > 0; ++i) {
      // Each piece after the first carries the space before it, so the pieces add up to joined_.
      // With 6 characters left for "buy #home", the first pass draws "buy" and the second " #h".
      const QString text = (i > 0 ? QStringLiteral(" ") : QString()) + pieces_[i].text;
      const QString part = text.left(left);
      last = pieces_[i].hashtag ? ColorName::hashtagFg : ColorName::fg;
      painter.setPen(Fairglow::color(last));
      painter.drawText(x, metrics.ascent(), part);
      x += metrics.horizontalAdvance(part);
      // Counts down what fit() allowed; the loop ends at zero, so later pieces aren't drawn.
      left -= part.size();
    }
    if (cut) {
      // The ellipsis takes the colour of the last piece drawn, so a cut hashtag ends in its own
      // colour. If nothing fitted, it is in the plain text colour.
      painter.setPen(Fairglow::color(last));
      painter.drawText(x, metrics.ascent(), kEllipsis);
    }
  }

 private:
  QList<PrimaryPiece> pieces_;
  QString joined_;
};

class AccentDot : public QWidget {
 public:
  explicit AccentDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("glanceDot"));
    setFixedSize(7, 7);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Fairglow::color(ColorName::accent));
    painter.drawEllipse(rect());
  }
};

}  // namespace

QList<PrimaryPiece> primaryPieces(const QString& primary) {
  QList<PrimaryPiece> pieces;
  // Runs of spaces count as one and those at the ends vanish; an empty string gives an empty list.
  for (const QString& word : primary.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // A lone "#" is plain text: a hashtag needs at least one character after the sign.
    pieces.append({word, word.startsWith(QLatin1Char('#')) && word.size() > 1});
  }
  return pieces;
}

// ---- GlanceRow

GlanceRow::GlanceRow(Item item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
  setObjectName(QStringLiteral("glanceRow"));
  setAttribute(Qt::WA_Hover);
  // Only a row that can be opened shows the pointing hand.
  if (item_.onOpen) setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 7, 8, 7);
  row->setSpacing(8);
  // A row leads with either a timestamp or a dot, and only the matching member is set here.
  if (item_.leading.kind == Leading::Kind::timestamp) {
    timestamp_ = monoLabel(item_.leading.text, ColorName::fgFaint, this);
    row->addWidget(timestamp_, 0, Qt::AlignVCenter);
  } else {
    dot_ = new AccentDot(this);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
  }
  primary_ = new PrimaryText(item_.primary, this);
  // The text alone has a stretch, so it gets the width that the leading mark and the trailing
  // label leave.
  row->addWidget(primary_, 1, Qt::AlignVCenter);
  if (item_.trailing) {
    trailing_ = monoLabel(*item_.trailing, item_.trailingWarn ? ColorName::warn : ColorName::fgMuted, this);
    trailing_->setObjectName(QStringLiteral("glanceTrailing"));
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
  }
}

// The cast relies on the constructor, which makes primary_ a PrimaryText.
QString GlanceRow::shownPrimary() const { return static_cast<PrimaryText*>(primary_)->shown(); }

void GlanceRow::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovering_ = true;
  update();
}

void GlanceRow::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovering_ = false;
  update();
}

void GlanceRow::mousePressEvent(QMouseEvent* event) {
  // A press with another button clears the flag, so it can't lead to a click.
  pressed_ = event->button() == Qt::LeftButton;
  // Accepting the press keeps it from the parent and makes this row the receiver of the release.
  event->accept();
}

void GlanceRow::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs a left press and a left release within the row; dragging off before letting go
  // cancels it.
  const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  // The callback runs last, once the press is cleared and the event accepted.
  if (clicked && item_.onOpen) item_.onOpen();
}

void GlanceRow::paintEvent(QPaintEvent*) {
  // Without the pointer over it the row paints nothing, and the panel's background shows through.
  if (!hovering_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(chrome::roundedRect(rect(), Fairglow::radius), Fairglow::color(ColorName::accentSoft));
}

// ---- EmptyVoice

EmptyVoice::EmptyVoice(Lines lines, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("emptyVoice"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(8);
  glyph_ = new QLabel(QStringLiteral("∅"), this);
  glyph_->setFont(FairglowType::serif(28));
  glyph_->setAlignment(Qt::AlignCenter);
  chrome::setTokenTextColor(glyph_, ColorName::accent, 0.45);
  // Both lines share one label, so they wrap and centre as one block; the newline keeps them
  // apart.
  text_ = new QLabel(lines.line1 + QLatin1Char('\n') + lines.line2, this);
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignCenter);
  QFont font = FairglowType::serif(15);
  font.setItalic(true);
  text_->setFont(font);
  chrome::setTokenTextColor(text_, ColorName::fgMuted);
  column->addWidget(glyph_);
  column->addWidget(text_);
}

// ---- FooterAction

FooterAction::FooterAction(const QString& label, std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
  setObjectName(QStringLiteral("footerAction"));
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(0);
  label_ = new QLabel(label, this);
  label_->setTextFormat(Qt::PlainText);
  label_->setFont(chrome::systemFont(kRowTextSize));
  chrome::setTokenTextColor(label_, ColorName::fg);
  auto* chevron = new QLabel(QStringLiteral("›"), this);
  chevron->setFont(chrome::systemFont(Fairglow::fsTiny, QFont::DemiBold));
  chrome::setTokenTextColor(chevron, ColorName::accent);
  keycap_ = new Keycap(QStringLiteral("Ctrl+O"), this);
  row->addWidget(label_, 0, Qt::AlignVCenter);
  row->addSpacing(4);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
  // The stretch pushes the keycap to the right edge and keeps the label and chevron together on
  // the left.
  row->addStretch(1);
  row->addWidget(keycap_, 0, Qt::AlignVCenter);
}

// Clicks and the popover's shortcut both end here; an empty action does nothing.
void FooterAction::trigger() {
  if (action_) action_();
}

void FooterAction::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovering_ = true;
  update();
}

void FooterAction::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovering_ = false;
  update();
}

void FooterAction::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void FooterAction::mouseReleaseEvent(QMouseEvent* event) {
  // As in GlanceRow, the press and the release must both be left-button and the release must land
  // inside.
  const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (clicked) trigger();
}

void FooterAction::paintEvent(QPaintEvent*) {
  if (hovering_) QPainter(this).fillRect(rect(), Fairglow::color(ColorName::accentTint));
}

// ---- MenuBarPopover

MenuBarPopover::MenuBarPopover(CaptureMode mode, const QString& eyebrow, std::function<void()> onCommit,
                               Section section, QList<GlanceRow::Item> rows, EmptyVoice::Lines empty,
                               const QString& footerLabel, std::function<void()> footerAction, QWidget* parent)
    : QWidget(parent), emptyLines_(std::move(empty)) {
  setObjectName(QStringLiteral("menuBarPopover"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(makeHeader(mode, eyebrow, std::move(onCommit)));
  column->addWidget(divider(this));
  // The two dividers start out adjacent, at indexes 1 and 2 after the header. setGlance inserts at
  // 2, which pushes the second one and the footer down.
  column->addWidget(divider(this));
  footer_ = new FooterAction(footerLabel, std::move(footerAction), this);
  column->addWidget(footer_);
  // This scope makes the shortcut work while the focus is on the popover or a child of it, such as
  // the capture editor. Its keys must match the text on the footer's keycap.
  auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(open, &QShortcut::activated, footer_, &FooterAction::trigger);
  // Comes last because it inserts into the finished column and then sizes the whole panel.
  setGlance(std::move(section), std::move(rows));
}

QWidget* MenuBarPopover::makeHeader(CaptureMode mode, const QString& eyebrow, std::function<void()> onCommit) {
  auto* header = new Tint(ColorName::accentTint, this);
  header->setObjectName(QStringLiteral("menuBarHeader"));
  auto* column = new QVBoxLayout(header);
  // The field's halo reaches past its frame into the inset, so the frame stands 12 in.
  const int halo = MenuBarCaptureField::kHaloReach;
  // With a halo of 2 the margins are 10, and the field's own rim brings its frame to 12.
  column->setContentsMargins(12 - halo, 12 - halo, 12 - halo, 12 - halo);
  // The spacing is 6 for the same reason: the rim adds 2, so 8 separate the frame from the eyebrow
  // above and the notice below.
  column->setSpacing(8 - halo);
  eyebrow_ = monoLabel(eyebrow.toUpper(), ColorName::accent, header, 0.8);
  eyebrow_->setObjectName(QStringLiteral("menuBarEyebrow"));
  // The eyebrow has no halo, so it is moved in by the same amount to line up with the field's
  // frame; the notice and the legend are treated alike.
  eyebrow_->setContentsMargins(halo, halo, halo, 0);
  field_ = new MenuBarCaptureField(mode, std::move(onCommit), header);
  notice_ = new QLabel(header);
  notice_->setObjectName(QStringLiteral("menuBarNotice"));
  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  notice_->setFont(chrome::systemFont(Fairglow::fsTiny));
  chrome::setTokenTextColor(notice_, ColorName::danger);
  // Stays hidden, and takes no space in the column, until setNotice gives it a text.
  notice_->hide();
  notice_->setContentsMargins(halo, 0, halo, 0);
  column->addWidget(eyebrow_);
  column->addWidget(field_);
  column->addWidget(notice_);
  // Only a task shows the legend; a note's header ends with the field or the notice.
  if (mode == CaptureMode::task) {
    legend_ = makeFacetLegend(header);
    legend_->setContentsMargins(halo, 0, halo, halo);
    column->addWidget(legend_);
  }
  return header;
}

// Replaces the whole glance area: a list under a heading, or the empty voice if there are no rows.
// Pointers to the earlier rows and labels are invalid after this call.
void MenuBarPopover::setGlance(Section section, QList<GlanceRow::Item> rows) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  if (glance_) {
    column->removeWidget(glance_);
    // Deleting the container takes its rows, heading and labels with it, so the members that point
    // at them are reset before the rebuild.
    delete glance_;
  }
  rows_.clear();
  heading_ = nullptr;
  sectionLabel_ = sectionCount_ = nullptr;
  emptyVoice_ = nullptr;
  // With no rows the section isn't used at all: neither its label nor its count appears.
  if (rows.isEmpty()) {
    emptyVoice_ = new EmptyVoice(emptyLines_, this);
    glance_ = emptyVoice_;
  } else {
    glance_ = new QWidget(this);
    glance_->setObjectName(QStringLiteral("glanceList"));
    auto* list = new QVBoxLayout(glance_);
    list->setContentsMargins(4, 0, 4, 8);
    list->setSpacing(0);
    heading_ = new QWidget(glance_);
    auto* heading = new QHBoxLayout(heading_);
    heading->setContentsMargins(8, 8, 8, 4);
    sectionLabel_ = monoLabel(section.label.toUpper(), ColorName::fgFaint, heading_, 0.7);
    // Shows the section's own count, not the number of rows, so the two may differ.
    sectionCount_ = monoLabel(QString::number(section.count), ColorName::accent, heading_);
    heading->addWidget(sectionLabel_);
    heading->addStretch(1);
    heading->addWidget(sectionCount_);
    list->addWidget(heading_);
    // The list was passed by value, so each item can be moved into its row.
    for (GlanceRow::Item& item : rows) {
      auto* row = new GlanceRow(std::move(item), glance_);
      rows_.append(row);
      list->addWidget(row);
    }
  }
  column->insertWidget(2, glance_);  // between the two dividers
  // Qt leaves a child hidden when it is added to a parent already on screen, so it needs an
  // explicit show. Before the first show the parent's own show covers it.
  if (isVisible()) glance_->show();
  refit();
}

void MenuBarPopover::setNotice(const QString& notice) {
  notice_->setText(notice);
  // An empty notice hides the label, and the header closes up again.
  notice_->setVisible(!notice.isEmpty());
  // The header measures itself again first, so the panel sees its new height.
  notice_->parentWidget()->layout()->activate();
  refit();
}

// Fixes the panel at kWidth and at the height its content needs there. Wrapped labels grow taller
// as they get narrower, so a layout with height-for-width is asked for this very width; otherwise
// the size hint will do.
void MenuBarPopover::refit() {
  // Applies pending layout changes first, so that the height below isn't worked out from old
  // sizes.
  layout()->activate();
  QLayout* column = layout();
  setFixedSize(kWidth, column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth)
                                                   : column->totalSizeHint().height());
}

void MenuBarPopover::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (chrome::isAppearanceChange(event)) chrome::refreshTokenTextColors(this);
}

bool MenuBarPopover::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Qt sends this when something inside asks for a different size, for example a note that gains a
  // line. The base class handles it first, then the panel takes its new height.
  if (event->type() == QEvent::LayoutRequest) refit();
  return handled;
}

void MenuBarPopover::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Fairglow::color(ColorName::bgElevated)); }

}  // namespace ostrel::shell

#include "moc_menu_bar_popover.cpp"
