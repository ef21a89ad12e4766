/*
 * Stacks the sidebar from top to bottom: accent bar, header box with its divider, search field,
 * second divider, and a scroll area around the caller's content. Searching is left to
 * SidebarSearchField: reading, setting and focusing are passed on to it, and its textChanged
 * signal is sent on as searchTextChanged. The header can be swapped at any time, because its box
 * keeps a fixed place in the column.
 */
#include "OstrelShell/Chrome/suite_sidebar.h"

#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Fairglow/fairglow.h"

#include <QKeySequence>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

// A full-width rule in one colour: the accent bar and the dividers.
class Rule : public QWidget {
 public:
  Rule(ColorName color, int height, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Fairglow::color(color_));
  }

 private:
  ColorName color_;
};

// One definition serves both the key cap's text and the shortcut, so the two cannot differ.
QKeySequence findKey() { return QKeySequence(Qt::CTRL | Qt::Key_K); }  // Command-K on macOS

}  // namespace

SuiteSidebar::SuiteSidebar(const QString& searchPlaceholder, QWidget* content, QWidget* header,
                           QWidget* parent)
    : QWidget(parent),
      search_(new SidebarSearchField(searchPlaceholder, findKey().toString(QKeySequence::NativeText),
                                     this)),
      headerBox_(new QWidget(this)),
      headerRule_(new Rule(ColorName::borderDivider, 1, this)),
      content_(content),
      scroll_(new QScrollArea(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new Rule(ColorName::accent, 2, this));
  auto* boxLayout = new QVBoxLayout(headerBox_);
  boxLayout->setContentsMargins(8, 4, 8, 4);
  column->addWidget(headerBox_);
  column->addWidget(headerRule_);
  // The box needs its layout before this call, as setHeader() adds the header to it. The call also
  // hides the box and its divider when there is no header.
  setHeader(header);
  column->addWidget(search_);
  column->addWidget(new Rule(ColorName::borderDivider, 1, this));

  auto* list = new QWidget;
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 4, 0, 4);
  listLayout->setSpacing(0);
  listLayout->addWidget(content_);
  // Takes the height left over when the content is short, so that the rows stay at the top.
  listLayout->addStretch(1);
  scroll_->setWidget(list);
  // The list follows the width of the viewport and scrolls only when it is taller. Content has to
  // fit that width, as there is no horizontal bar to reach the rest.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport and the list lie over the sidebar, and a filled background would cover the wash
  // drawn in paintEvent(). QScrollArea::setWidget() switches the list's fill on, so switching it
  // off has to come after that call.
  scroll_->viewport()->setAutoFillBackground(false);
  list->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  // Active only while the sidebar is visible in the active window.
  auto* findShortcut = new QShortcut(findKey(), this);
  findShortcut->setContext(Qt::WindowShortcut);
  connect(findShortcut, &QShortcut::activated, this, &SuiteSidebar::focusSearch);
  connect(search_, &SidebarSearchField::textChanged, this, &SuiteSidebar::searchTextChanged);
}

// The old header is deleted before the new one is put in, so `header` must not be the widget
// already shown. header_ is a QPointer and turns null if the header was destroyed elsewhere, and
// deleting null does nothing.
void SuiteSidebar::setHeader(QWidget* header) {
  delete header_;
  header_ = header;
  if (header_) headerBox_->layout()->addWidget(header_);
  headerBox_->setVisible(header_ != nullptr);
  headerRule_->setVisible(header_ != nullptr);
}

QString SuiteSidebar::searchText() const { return search_->text(); }

void SuiteSidebar::setSearchText(const QString& text) { search_->setText(text); }

void SuiteSidebar::focusSearch() { search_->focusField(); }

void SuiteSidebar::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Fairglow::accentWash(Fairglow::color(ColorName::bgSunken)));
}

}  // namespace ostrel::shell

#include "moc_suite_sidebar.cpp"
