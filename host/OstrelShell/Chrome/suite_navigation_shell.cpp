/*
 * Assembles a main window from two widgets of the caller: each is wrapped in a column that paints
 * its own background and put in a splitter, under a fixed toolbar. The toolbar receives the
 * leading area, the heading and a stretching spacer in that order, so the order of calls in the
 * constructor is the order on screen. The setters and addLeadingWidget() later change only what
 * the toolbar shows.
 */
#include "OstrelShell/Chrome/suite_navigation_shell.h"

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

// A column that fills itself with one colour of the palette.
class Column : public QWidget {
 public:
  // The layout makes the column the parent of the child, which is how the window comes to own the
  // sidebar and detail widgets. Without margins the child covers the whole column, and the
  // background shows wherever the child paints nothing.
  Column(ColorName background, QWidget* child) : background_(background) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The colour is looked up by name at each paint, so no stored colour has to be refreshed after
    // a palette change.
    QPainter(this).fillRect(rect(), Fairglow::color(background_));
  }

 private:
  ColorName background_;
};

// The toolbar with the accent washed over the window background.
class WashedToolBar : public QToolBar {
 public:
  WashedToolBar() {
    setMovable(false);
    setFloatable(false);
    // PreventContextMenu, unlike NoContextMenu, also keeps the right click from being passed on to
    // the parent window.
    setContextMenuPolicy(Qt::PreventContextMenu);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Fairglow::accentWash(Fairglow::color(ColorName::bg)));
  }
};

}  // namespace

// Members are initialised in the order the header declares them, so leading_ must stay declared
// before leadingLayout_, which is built on it. The parts made here without a parent get one when
// they are added to a layout, the splitter or the window.
SuiteNavigationShell::SuiteNavigationShell(const QString& title, const QString& subtitle,
                                           QWidget* sidebar, QWidget* detail,
                                           std::optional<SidebarColumnWidth> sidebarWidth,
                                           QWidget* parent)
    : QMainWindow(parent),
      sidebar_(sidebar),
      detail_(detail),
      splitter_(new QSplitter(Qt::Horizontal)),
      toolBar_(new WashedToolBar),
      leading_(new QWidget),
      leadingLayout_(new QHBoxLayout(leading_)),
      title_(new QLabel),
      subtitle_(new QLabel) {
  setContextMenuPolicy(Qt::PreventContextMenu);  // no menu to hide the toolbar

  leadingLayout_->setContentsMargins(0, 0, 0, 0);
  leadingLayout_->setSpacing(4);
  // Inside a toolbar a widget is shown and hidden through the action that addWidget() returns, not
  // through the widget itself, so the action is kept for addLeadingWidget().
  leadingAction_ = toolBar_->addWidget(leading_);
  leadingAction_->setVisible(false);  // takes no room until something stands there

  auto* heading = new QWidget;
  auto* headingLayout = new QVBoxLayout(heading);
  headingLayout->setContentsMargins(8, 2, 8, 2);
  headingLayout->setSpacing(0);
  title_->setFont(FairglowType::sans(Fairglow::fsMeta, QFont::DemiBold));
  subtitle_->setFont(FairglowType::sans(Fairglow::fsTiny));
  headingLayout->addWidget(title_);
  headingLayout->addWidget(subtitle_);
  toolBar_->addWidget(heading);
  // An empty widget that takes up the spare width, so that actions the caller adds later end up at
  // the trailing end.
  auto* spacer = new QWidget;
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolBar_->addWidget(spacer);
  addToolBar(Qt::TopToolBarArea, toolBar_);

  auto* sidebarColumn = new Column(ColorName::bgSunken, sidebar_);
  splitter_->addWidget(sidebarColumn);
  splitter_->addWidget(new Column(ColorName::bg, detail_));
  splitter_->setStretchFactor(0, 0);  // a wider window widens the detail
  splitter_->setStretchFactor(1, 1);
  if (sidebarWidth) {
    // The bounds are set on the wrapping column, so the size limits of the caller's own widget
    // stay as they were.
    sidebarColumn->setMinimumWidth(sidebarWidth->min);
    sidebarColumn->setMaximumWidth(sidebarWidth->max);
    splitter_->setSizes({sidebarWidth->ideal, QWIDGETSIZE_MAX});
  }
  setCentralWidget(splitter_);

  setTitle(title);
  // Goes through the setter so that an empty subtitle is hidden from the start.
  setSubtitle(subtitle);
  applyColors();
}

// The first widget makes the leading area appear; nothing in this class hides it again afterwards.
void SuiteNavigationShell::addLeadingWidget(QWidget* widget) {
  leadingLayout_->addWidget(widget);
  leadingAction_->setVisible(true);
}

QString SuiteNavigationShell::title() const { return title_->text(); }

void SuiteNavigationShell::setTitle(const QString& title) { title_->setText(title); }

QString SuiteNavigationShell::subtitle() const { return subtitle_->text(); }

void SuiteNavigationShell::setSubtitle(const QString& subtitle) {
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

// Replaces only the text colour in each label's palette. The labels receive the resulting palette
// change, not the window, so changeEvent() is not entered again.
void SuiteNavigationShell::applyColors() {
  const std::pair<QLabel*, ColorName> labels[] = {{title_, ColorName::fg},
                                                  {subtitle_, ColorName::fgMuted}};
  for (const auto& [label, color] : labels) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Fairglow::color(color));
    label->setPalette(p);
  }
}

void SuiteNavigationShell::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QMainWindow::changeEvent(event);
}

}  // namespace ostrel::shell

#include "moc_suite_navigation_shell.cpp"
