/*
 * Draws a row of segment buttons on a rounded background and reports clicks without acting on
 * them. A click emits selected() with the segment's id; nothing changes until the owner calls
 * setSelection(), which goes through applyState() to the buttons' checked states, the fade and the
 * repaint. The buttons hold no look of their own: while painting they ask the toggle for their
 * colour and whether to draw the pill.
 */
#include "OstrelShell/Search/editor_mode_toggle.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace ostrel::shell {

namespace {

using Fairglow::ColorName;

constexpr double kPillRadius = 8;
constexpr double kSegmentRadius = 6;

// Used for both measuring and painting, so the size hint matches the text that is drawn.
QFont segmentFont(const QWidget& widget) {
  QFont font = widget.font();
  font.setPixelSize(13);
  return font;
}

// One segment: glyph and label on the selected pill or on nothing.
class SegmentButton final : public QAbstractButton {
 public:
  // The reference to the toggle stays good because the toggle is also the button's parent and
  // deletes it.
  SegmentButton(const EditorModeToggle::Segment& segment, const EditorModeToggle& toggle, QWidget* parent)
      : QAbstractButton(parent), segment_(segment), toggle_(toggle) {
    // Without this setChecked() would have no effect, and the selected segment could not be told
    // from the button's state.
    setCheckable(true);
    setText(segment.label);
    setAccessibleName(segment.label);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
  }

  QSize sizeHint() const override {
    const QFontMetrics metrics(segmentFont(*this));
    return {9 + metrics.horizontalAdvance(shownText()) + 9, 4 + metrics.height() + 4};
  }

 protected:
  // The caller owns the selection: a click asks, it does not toggle.
  void nextCheckState() override {}

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Asks the toggle, not isChecked(): a selected segment stays checked while the control is
    // disabled, but then has no pill.
    if (toggle_.showsPill(segment_.id)) {
      QPainterPath pill;
      // One pixel is left free at the bottom so that the shadow, drawn half a pixel lower, is not
      // clipped by the button's edge.
      pill.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), kSegmentRadius, kSegmentRadius);
      painter.fillPath(pill.translated(0, 0.5), QColor(0, 0, 0, 31));  // the shadow, half a point down
      painter.fillPath(pill, Fairglow::color(ColorName::accentSoft));
    }
    painter.setFont(segmentFont(*this));
    painter.setPen(Fairglow::color(toggle_.foreground(segment_.id)));
    painter.drawText(rect(), Qt::AlignCenter, shownText());
  }

 private:
  QString shownText() const {
    return segment_.symbol.isEmpty() ? segment_.label : segment_.symbol + QStringLiteral("  ") + segment_.label;
  }

  EditorModeToggle::Segment segment_;
  const EditorModeToggle& toggle_;
};

}  // namespace

EditorModeToggle::EditorModeToggle(QList<Segment> segments, int selection, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), selection_(selection) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(2);
  // Buttons are appended in the order of the segments, one for each; button() and applyState()
  // rely on equal indexes in the two lists.
  for (const Segment& segment : segments_) {
    auto* button = new SegmentButton(segment, *this, this);
    connect(button, &QAbstractButton::clicked, this, [this, id = segment.id] { emit selected(id); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    buttons_.append(button);
  }
  applyState();
}

// Emits nothing: setChecked() does not raise clicked(), so an owner may call this from its handler
// of selected() without a loop.
void EditorModeToggle::setSelection(int id) {
  selection_ = id;
  applyState();
}

QAbstractButton* EditorModeToggle::button(int id) const {
  for (qsizetype i = 0; i < segments_.size(); ++i) {
    if (segments_[i].id == id) return buttons_[i];
  }
  return nullptr;
}

Fairglow::ColorName EditorModeToggle::foreground(int id) const {
  if (!isEnabled()) return ColorName::fgFaint;
  return id == selection_ ? ColorName::accent : ColorName::fgMuted;
}

bool EditorModeToggle::showsPill(int id) const { return isEnabled() && id == selection_; }

void EditorModeToggle::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) applyState();
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

void EditorModeToggle::applyState() {
  // The only place where a button's checked state changes, since nextCheckState() does nothing.
  for (qsizetype i = 0; i < segments_.size(); ++i) buttons_[i]->setChecked(segments_[i].id == selection_);
  // The whole control fades while it is off.
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  // The effect is made only if there is none, as this also runs on each selection change. The
  // widget owns it, and setting a null effect deletes it.
  if (!isEnabled() && !fade) {
    fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.4);
    setGraphicsEffect(fade);
  } else if (isEnabled() && fade) {
    setGraphicsEffect(nullptr);
  }
  update();
  // A button repaints by itself only when its checked state changes, yet its colour also depends
  // on whether the control is enabled.
  for (QAbstractButton* button : buttons_) button->update();
}

void EditorModeToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), kPillRadius, kPillRadius);
  painter.fillPath(outline, Fairglow::color(ColorName::bgElevated));
  painter.setPen(QPen(Fairglow::color(ColorName::border), 1));
  // A pen 1 wide is centred on its path, so the path is moved in by 0.5 and its radius cut to 7.5
  // to keep the whole stroke inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius - 0.5, kPillRadius - 0.5);
}

}  // namespace ostrel::shell

#include "moc_editor_mode_toggle.cpp"
