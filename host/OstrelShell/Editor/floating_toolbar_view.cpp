/*
 * Builds and paints a bar of formatting buttons and turns each choice into a FormatCommand sent
 * through commandChosen; it edits no text itself. The constructor creates the buttons once and
 * pairs each one except the heading button with a predicate that tells from a selection context
 * whether it is lit. After that, setContext stores a new context and refresh carries it into the
 * button faces, the enabled states and the heading menu. A click does not light a button, so the
 * bar shows new formatting only after the next setContext. Placing the bar is left to the caller,
 * with floatingToolbarPosition doing the arithmetic.
 */
#include "OstrelShell/Editor/floating_toolbar_view.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "OstrelShell/Editor/toolbar_icons.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

namespace {

using Fairglow::ColorName;
using Glyph = ToolbarIcons::Glyph;
using editor::BlockToggle;
using editor::InlineMark;
using editor::ListKind;
using Context = editor::SelectionContext;

// A button face: the symbol on an accent chip while active.
class ToolbarButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  bool active = false;
  Glyph glyph = Glyph::bold;
  QString chipText;  // drawn instead of the symbol when set

 protected:
  // Replaces the style's painting entirely, so a state not drawn here does not show. The accent
  // chip wins over the hover chip, and a disabled button gets no hover chip and ink at 35 %
  // opacity.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (active) {
      p.setPen(Qt::NoPen);
      p.setBrush(Fairglow::color(ColorName::accent));
      p.drawRoundedRect(box, 5, 5);
    } else if (underMouse() && isEnabled()) {
      p.setPen(Qt::NoPen);
      p.setBrush(Fairglow::color(ColorName::accentSoft));
      p.drawRoundedRect(box, 5, 5);
    }
    QColor ink = Fairglow::color(active ? ColorName::accentContrast : ColorName::fgMuted);
    if (!isEnabled()) ink.setAlphaF(0.35);
    if (!chipText.isEmpty()) {
      p.setPen(ink);
      p.setFont(FairglowType::sans(11, QFont::Bold));
      p.drawText(rect(), Qt::AlignCenter, chipText);
      return;
    }
    // Centres the 14 px symbol: in a 24 by 20 button the centres are (11, 9) and (6, 6), so it
    // starts at (5, 3) with 5 px free left and right and 3 px above and below.
    const QRect face(QPoint(0, 0), QSize(14, 14));
    ToolbarIcons::icon(glyph, ink).paint(&p, QRect(rect().center() - face.center(), face.size()));
  }
};

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFixedSize(5, 14);  // 1 px line padded 2 px each side
  line->setFocusPolicy(Qt::NoFocus);
  return line;
}

}  // namespace

// The predicate is a plain function pointer, so only lambdas without captures fit and the context
// must hold all they decide from. Items marked structural are disabled while the selection is in a
// code fence.
struct FloatingToolbarView::Item {
  ToolbarButton* button = nullptr;
  bool (*active)(const Context&) = nullptr;
  bool structural = false;
};

FloatingToolbarView::FloatingToolbarView(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(1);
  const auto add = [&](Glyph glyph, const char* help, bool (*active)(const Context&), FormatCommand command,
                       bool structural) {
    auto* button = new ToolbarButton(this);
    button->glyph = glyph;
    button->setToolTip(QString::fromUtf8(help));
    button->setAccessibleName(QString::fromUtf8(help));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(24, 20);
    // The command is captured by value because the connection outlives this constructor call.
    connect(button, &QToolButton::clicked, this, [this, command] { emit commandChosen(command); });
    row->addWidget(button);
    items_.push_back(std::make_unique<Item>(Item{button, active, structural}));
  };
  const auto mark = [](InlineMark m) { return FormatCommand::inlineMark(m); };
  add(Glyph::bold, "Bold", [](const Context& c) { return c.bold; }, mark(InlineMark::bold), false);
  add(Glyph::italic, "Italic", [](const Context& c) { return c.italic; }, mark(InlineMark::italic), false);
  add(Glyph::strikethrough, "Strikethrough", [](const Context& c) { return c.strike; }, mark(InlineMark::strike), false);
  add(Glyph::code, "Inline code", [](const Context& c) { return c.inlineCode; }, mark(InlineMark::code), false);
  add(Glyph::link, "Link", [](const Context& c) { return c.inLink; }, FormatCommand::of(FormatCommand::Kind::link), false);
  add(Glyph::photo, "Image", [](const Context&) { return false; }, FormatCommand::of(FormatCommand::Kind::image), false);
  row->addWidget(divider(this));

  auto* heading = new ToolbarButton(this);
  heading->glyph = Glyph::textSize;
  heading->setToolTip(u"Heading level"_qs);
  heading->setAccessibleName(u"Heading level"_qs);
  heading->setFocusPolicy(Qt::NoFocus);
  heading->setFixedSize(24, 20);
  // The click only opens the menu; the six actions send the commands. The button stays out of
  // items_ because its state is a level rather than on or off, so refresh handles it separately.
  heading->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(heading);
  for (int level = 1; level <= 6; ++level) {
    QAction* action = menu->addAction(u"Heading "_qs + QString::number(level));
    action->setCheckable(true);
    // Relies on the six heading toggles being consecutive enumerators: level 3 becomes heading1 +
    // 2.
    const auto toggle = BlockToggle(int(BlockToggle::heading1) + level - 1);
    connect(action, &QAction::triggered, this, [this, toggle] { emit commandChosen(FormatCommand::block(toggle)); });
  }
  heading->setMenu(menu);
  headingButton_ = heading;
  row->addWidget(heading);
  row->addWidget(divider(this));

  add(Glyph::bullets, "Bullet list", [](const Context& c) { return c.listKind == ListKind::bullet; },
      FormatCommand::block(BlockToggle::bulletList), true);
  add(Glyph::numbers, "Ordered list", [](const Context& c) { return c.listKind == ListKind::ordered; },
      FormatCommand::block(BlockToggle::orderedList), true);
  add(Glyph::checklist, "Task list", [](const Context& c) { return c.listKind == ListKind::task; },
      FormatCommand::block(BlockToggle::taskList), true);
  add(Glyph::quote, "Block quote", [](const Context& c) { return c.inBlockQuote; },
      FormatCommand::block(BlockToggle::quote), true);
  // Not structural, unlike the lists and the quote: it has to stay enabled inside a fence, where
  // it is the lit button.
  add(Glyph::braces, "Code fence", [](const Context& c) { return c.inCodeFence; },
      FormatCommand::block(BlockToggle::codeFence), false);
  // Gives the buttons a defined state from the default context before the first setContext.
  refresh();
  adjustSize();
}

// Defined here because destroying the unique_ptr elements needs the complete Item, which the
// header only declares.
FloatingToolbarView::~FloatingToolbarView() = default;

void FloatingToolbarView::setContext(const editor::SelectionContext& context) {
  context_ = context;
  refresh();
}

void FloatingToolbarView::refresh() {
  const bool structuralOff = structuralTogglesDisabled(context_);
  for (const auto& item : items_) {
    item->button->active = item->active(context_);
    item->button->setEnabled(!(item->structural && structuralOff));
    item->button->update();
  }
  // The cast holds because the constructor stores nothing but a ToolbarButton in headingButton_.
  auto* heading = static_cast<ToolbarButton*>(headingButton_);
  const int level = context_.headingLevel;
  heading->active = level != 0;
  // Level 2 shows "H2"; level 0 empties the text, which brings the symbol back.
  heading->chipText = level != 0 ? u"H"_qs + QString::number(level) : QString();
  heading->setEnabled(!structuralOff);
  const auto actions = heading->menu()->actions();
  // Also undoes the check mark a checkable action flips on its own when chosen. setChecked does
  // not emit triggered, so no command is sent from here; level 0 clears all six.
  for (int i = 0; i < actions.size(); ++i) actions[i]->setChecked(i + 1 == level);
  heading->update();
}

QToolButton* FloatingToolbarView::button(const QString& help) const {
  if (headingButton_->toolTip() == help) return headingButton_;
  for (const auto& item : items_)
    if (item->button->toolTip() == help) return item->button;
  return nullptr;
}

void FloatingToolbarView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Fairglow::color(ColorName::bgElevated));
  p.drawRoundedRect(box, 8, 8);
  QColor tint = Fairglow::color(ColorName::accentTint);
  // Scales the theme colour's own alpha instead of replacing it, so the elevated background below
  // shows through.
  tint.setAlphaF(tint.alphaF() * 0.55);
  p.setBrush(tint);
  p.drawRoundedRect(box, 8, 8);
  p.setPen(QPen(Fairglow::color(ColorName::border), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, 8, 8);
}

// The + 1 makes up for QRect::center rounding down: a selection at x 100, 80 wide, has its centre
// at 139 and its true middle at 140.
QPoint floatingToolbarPosition(const QRect& selection, const QSize& bar, int viewWidth, int visibleTop) {
  int x = selection.center().x() + 1 - bar.width() / 2;
  int y = selection.top() - bar.height() - 6;
  // With a 26 px high bar and visibleTop 0, a selection at y 30, 20 high, gives 30 - 26 - 6 = -2,
  // so the bar goes to 49 + 1 + 6 = 56.
  if (y < visibleTop + 4) y = selection.bottom() + 1 + 6;
  // The left margin is applied last, so in a view too narrow for the bar x is 4 and the right end
  // is cut off.
  x = std::max(std::min(x, viewWidth - bar.width() - 4), 4);
  return {x, y};
}

}  // namespace ostrel::shell

#include "moc_floating_toolbar_view.cpp"
