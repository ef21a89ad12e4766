/*
 * Builds the next channel's header and docks it in a main window. The stored collapse flag is the
 * only state: the dismiss button and a tap on the bar merely write it, and each header hides or
 * shows its banner when its Preferences object signals the change. That one path keeps headers
 * sharing the object in step. The painted parts look up their colours at each paint, while the
 * dismiss mark and the link hold theirs and are recoloured when the palette changes.
 */
#include "OstrelShell/Channel/channel_header.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "OstrelShell/Channel/channel_chip.h"
#include "OstrelShell/Channel/channel_palette.h"
#include "OstrelShell/Channel/channel_stripes.h"

namespace ostrel::shell {

namespace {

using ChannelPalette::Name;

constexpr int kBarHeight = 6;

QFont sentenceFont(QFont::Weight weight = QFont::Normal) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(12);
  font.setWeight(weight);
  return font;
}

// The three runs of the sentence: before the bold word, the word, after it.
struct Run {
  QString text;
  bool bold;
};
// The spaces around the bold word belong to the outer runs, so they count in the measured widths
// and the runs can be drawn end to end.
const Run kRuns[] = {{QStringLiteral("You're on the "), false},
                     {QStringLiteral("Next"), true},
                     {QStringLiteral(" channel — a pre-release build that updates with every change."), false}};

// The striped bar with its two hairlines; a tap brings a dismissed banner back.
class ChannelBar final : public QWidget {
 public:
  ChannelBar(platform::Preferences& preferences, QWidget* parent) : QWidget(parent), preferences_(preferences) {
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Fairglow::Scheme scheme = ChannelPalette::schemeOf(palette());
    QPainter painter(this);
    paintStripes(painter, rect(), scheme);
    const QColor edge = ChannelPalette::color(Name::edge, scheme);
    painter.fillRect(QRect(0, 0, width(), 1), edge);
    painter.fillRect(QRect(0, height() - 1, width(), 1), edge);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }  // the release comes here
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left button let go inside the bar while the banner is dismissed counts; otherwise
    // nothing is written and no header is told.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        channelHeaderCollapsed(preferences_)) {
      preferences_.setValue(QLatin1String(channelCollapsedKey), false);
    }
  }

 private:
  platform::Preferences& preferences_;
};

// The banner's ground and its hairline underneath.
class BannerGround final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const Fairglow::Scheme scheme = ChannelPalette::schemeOf(palette());
    QPainter painter(this);
    painter.fillRect(rect(), ChannelPalette::color(Name::soft, scheme));
    painter.fillRect(QRect(0, height() - 1, width(), 1), ChannelPalette::color(Name::line, scheme));
  }
};

}  // namespace

bool channelHeaderCollapsed(const platform::Preferences& preferences) {
  // toBool gives false for an invalid value and true for the text "true", so a flag read back as
  // text works like a real boolean.
  return preferences.value(QLatin1String(channelCollapsedKey)).toBool();
}

ChannelSentence::ChannelSentence(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The sentence is painted rather than held by a label, so assistive tools get it only through
  // this name.
  setAccessibleName(text());
}

QString ChannelSentence::text() {
  QString whole;
  for (const Run& run : kRuns) whole += run.text;
  return whole;
}

QSize ChannelSentence::sizeHint() const {
  int width = 0;
  for (const Run& run : kRuns) {
    // Each run is measured in the weight it is painted in, as bold letters have other widths than
    // normal ones.
    width += QFontMetrics(sentenceFont(run.bold ? QFont::Bold : QFont::Normal)).horizontalAdvance(run.text);
  }
  return {width, QFontMetrics(sentenceFont(QFont::Bold)).height()};
}

// A minimum width of 0 lets the layout squeeze the sentence instead of holding the window wide;
// paintEvent then cuts the text.
QSize ChannelSentence::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ChannelSentence::paintEvent(QPaintEvent*) {
  const Fairglow::Scheme scheme = ChannelPalette::schemeOf(palette());
  QPainter painter(this);
  double x = 0;
  for (const Run& run : kRuns) {
    const QFont font = sentenceFont(run.bold ? QFont::Bold : QFont::Normal);
    const QFontMetrics metrics(font);
    // The room left for this run. In a width of 220 with runs of, say, 90, 30 and 400, the first
    // two are drawn whole and the third is elided to 100.
    const int left = width() - static_cast<int>(x);
    const int advance = metrics.horizontalAdvance(run.text);
    const QString shown = advance <= left ? run.text : metrics.elidedText(run.text, Qt::ElideRight, left);
    painter.setFont(font);
    painter.setPen(ChannelPalette::color(run.bold ? Name::channel : Name::fg, scheme));
    painter.drawText(QRectF(x, 0, left, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // Going on would move x past the right edge and make the room for the next run negative.
    if (advance > left) break;  // the rest is cut
    x += advance;
  }
}

ChannelHeaderView::ChannelHeaderView(platform::Preferences& preferences, std::optional<QUrl> whatsNew, QWidget* parent)
    : QWidget(parent),
      preferences_(preferences),
      whatsNewURL_(std::move(whatsNew)),
      bar_(new ChannelBar(preferences, this)), banner_(new BannerGround(this)) {
  setObjectName(QStringLiteral("channelHeader"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(banner_);

  banner_->setAccessibleName(tr("Release channel"));
  auto* row = new QHBoxLayout(banner_);
  row->setContentsMargins(16, 7, 16, 8);  // the hairline takes the last point
  row->setSpacing(12);
  row->addWidget(new ChannelChipView(banner_), 0, Qt::AlignVCenter);
  row->addWidget(new ChannelSentence(banner_), 1, Qt::AlignVCenter);
  // An invalid address counts as none, so no link is made and whatsNew_ stays null, which
  // applyColors checks for.
  if (whatsNewURL_ && !whatsNewURL_->isValid()) whatsNewURL_.reset();
  if (whatsNewURL_) {
    whatsNew_ = new QLabel(tr("What's new"), banner_);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setUnderline(true);
    whatsNew_->setFont(font);
    whatsNew_->setCursor(Qt::PointingHandCursor);
    whatsNew_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Opens the copy of the address held by the lambda; the target that the label passes along is
    // not used.
    connect(whatsNew_, &QLabel::linkActivated, this, [url = *whatsNewURL_] { QDesktopServices::openUrl(url); });
    row->addWidget(whatsNew_, 0, Qt::AlignVCenter);
  }
  dismiss_ = new QToolButton(banner_);
  dismiss_->setText(QStringLiteral("✕"));
  dismiss_->setAutoRaise(true);
  dismiss_->setAccessibleName(tr("Dismiss — the striped bar stays"));
  QFont mark = dismiss_->font();
  mark.setPixelSize(10);
  mark.setWeight(QFont::Medium);
  dismiss_->setFont(mark);
  row->addWidget(dismiss_, 0, Qt::AlignVCenter);
  // Only the flag is written here. The banner is hidden by the change signal connected below, the
  // same way as in the other headers.
  connect(dismiss_, &QToolButton::clicked, this,
          [this] { preferences_.setValue(QLatin1String(channelCollapsedKey), true); });
  // With this header as the context, the connection ends when the header is destroyed, which is
  // needed because the preferences live on.
  connect(&preferences_, &platform::Preferences::changed, this, [this](const QString& key) {
    if (key == QLatin1String(channelCollapsedKey)) follow();
  });
  // A flag stored earlier sends no signal, so the starting state has to be read here. applyColors
  // must come after the button and the link are made.
  follow();
  applyColors();
}

void ChannelHeaderView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void ChannelHeaderView::applyColors() {
  QPalette dismissColors = dismiss_->palette();
  QColor fg = ChannelPalette::color(Name::fg, palette());
  fg.setAlphaF(0.7f);
  dismissColors.setColor(QPalette::ButtonText, fg);
  // A palette set on the button sends no palette change up to the header, so changeEvent does not
  // call this again.
  dismiss_->setPalette(dismissColors);
  if (whatsNew_) {
    // The link's colour is part of its rich text, so a new scheme needs the text built anew. All
    // three pieces go into one arg call because an encoded address may hold a sequence such as
    // %2F, which a chained call would take for marker 2.
    whatsNew_->setText(QStringLiteral("<a href=\"%1\" style=\"text-decoration: underline; color: %2\">%3</a>")
                           .arg(whatsNewURL_->toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                ChannelPalette::color(Name::channel, palette()).name(), tr("What's new")));
  }
}

// Reads the stored flag itself rather than taking a value from the signal, so the constructor and
// later changes share this code.
void ChannelHeaderView::follow() {
  const bool collapsed = channelHeaderCollapsed(preferences_);
  banner_->setVisible(!collapsed);
  // The bar speaks only while it is the way back to the banner.
  bar_->setAccessibleName(collapsed ? tr("Next channel — show details") : QString());
  bar_->setFocusPolicy(collapsed ? Qt::TabFocus : Qt::NoFocus);
}

// The window owns the new line and the line owns the header, so the returned pointer lasts only as
// long as they do, and `preferences` must outlive them. Call this once per window: each call adds
// a further header line, though the chip is added only once.
ChannelHeaderView* installChannelMarker(QMainWindow& window, QToolBar& toolbar, QToolBar* before,
                                        platform::Preferences& preferences, std::optional<QUrl> whatsNew) {
  auto* line = new QToolBar(&window);
  line->setObjectName(QStringLiteral("channelHeaderBar"));
  line->setMovable(false);
  line->setFloatable(false);
  line->setContentsMargins(0, 0, 0, 0);
  // The style gives a toolbar margins and spacing of its own, which would leave a rim around the
  // stripes.
  line->layout()->setContentsMargins(0, 0, 0, 0);
  line->layout()->setSpacing(0);
  line->setStyleSheet(QStringLiteral("QToolBar#channelHeaderBar { border: none; padding: 0; spacing: 0; }"));
  auto* header = new ChannelHeaderView(preferences, std::move(whatsNew));
  line->addWidget(header);
  if (before) {
    // The header's line goes directly ahead of `before`, and the break added next moves `before`
    // to the line below.
    window.insertToolBar(before, line);
    window.insertToolBarBreak(before);
  } else {
    // The break has to come first here, so that the header starts a new line instead of joining
    // the last one.
    window.addToolBarBreak();
    window.addToolBar(Qt::TopToolBarArea, line);
  }
  ChannelTitlebarAccessory::install(&toolbar);
  return header;
}

}  // namespace ostrel::shell

#include "moc_channel_header.cpp"
