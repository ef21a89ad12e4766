/*
 * Exercises a window with a sidebar, a detail column and a toolbar: how wide the sidebar may
 * become, what the toolbar shows and in which order, and which colours are drawn. Each test gets
 * its window from one helper, which shows it and runs pending events, since widths and visibility
 * mean little before that. Sidebar widths are changed by mouse events sent to the splitter handle,
 * so the limits are tested as a user meets them. The colour test changes the application's palette
 * and has to reset it.
 */
#include "OstrelShell/Chrome/suite_navigation_shell.h"
#include "OstrelShell/Fairglow/fairglow.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace ostrel::shell;
using Fairglow::ColorName;
using Fairglow::Scheme;

namespace {

// The least, the starting and the greatest width, in that order: the sidebar opens at 240, and
// drags stop at 220 and 320.
constexpr SidebarColumnWidth kRail{220, 240, 320};

std::unique_ptr<SuiteNavigationShell> makeShell(std::optional<SidebarColumnWidth> width) {
  auto shell = std::make_unique<SuiteNavigationShell>("Today", "Thursday", new QWidget,
                                                      new QWidget, width);
  shell->resize(1000, 600);
  shell->show();
  QApplication::processEvents();
  return shell;
}

// Drags the splitter handle so that the sidebar would be `x` wide.
void dragHandleTo(QSplitter* splitter, int x) {
  // Handle 1 lies between the first and the second widget; QSplitter keeps handle 0 hidden.
  QWidget* handle = splitter->handle(1);
  auto send = [&](QEvent::Type type, QPoint inSplitter, Qt::MouseButtons buttons) {
    // The handle moves during the drag, so its local position is worked out anew for each event
    // from a point in the splitter, which stays put.
    const QPoint local = handle->mapFrom(splitter, inSplitter);
    QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &event);
  };
  // Pressing at the handle's left edge makes the grab offset zero. Moving to x then puts that edge
  // at x, which is also the sidebar's width.
  const QPoint start = handle->geometry().topLeft();
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(x, start.y()), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(x, start.y()), Qt::NoButton);
}

int sidebarWidth(const SuiteNavigationShell& shell) { return shell.splitter()->widget(0)->width(); }

}  // namespace

TEST(NavigationShell, SidebarStartsAtItsIdealWidthAndStaysInItsBounds) {
  auto shell = makeShell(kRail);
  EXPECT_EQ(sidebarWidth(*shell), 240);
  // Two drags go past the limits, to 150 and 600, and two stay within them. The order matters: the
  // last leaves the sidebar at 221, neither the ideal width nor a limit, and the check after the
  // window is widened relies on that value.
  const struct {
    int dragTo;
    int width;
  } cases[] = {{150, 220}, {600, 320}, {280, 280}, {221, 221}};
  for (const auto& c : cases) {
    dragHandleTo(shell->splitter(), c.dragTo);
    EXPECT_EQ(sidebarWidth(*shell), c.width) << "dragged to " << c.dragTo;
  }
  shell->resize(1400, 600);
  QApplication::processEvents();
  EXPECT_EQ(sidebarWidth(*shell), 221) << "a wider window widens only the detail";
}

// The same drag to 600 stops at 320 when widths are given, so reaching 600 shows that no hidden
// limit applies.
TEST(NavigationShell, WithoutWidthsTheSidebarIsNotLimited) {
  auto shell = makeShell(std::nullopt);
  dragHandleTo(shell->splitter(), 600);
  EXPECT_EQ(sidebarWidth(*shell), 600);
}

TEST(NavigationShell, ShowsTitleAndSubtitleWithAnEmptyToolbar) {
  auto shell = makeShell(kRail);
  // The labels are told apart by their order among the toolbar's children, title first. The ASSERT
  // on their number protects the indexing below.
  const auto labels = shell->toolBar()->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->text(), "Today");
  EXPECT_TRUE(labels[0]->isVisible());
  EXPECT_EQ(labels[1]->text(), "Thursday");
  EXPECT_TRUE(labels[1]->isVisible());
  EXPECT_TRUE(shell->toolBar()->actions().size() == 3) << "only the leading place, the heading and its spacer";
  EXPECT_FALSE(shell->leadingArea()->isVisible()) << "an empty leading place takes no room";
  shell->setSubtitle("");
  EXPECT_FALSE(labels[1]->isVisible());
  shell->setTitle("Activity");
  EXPECT_EQ(shell->title(), "Activity");
}

TEST(NavigationShell, LeadingWidgetsStandBeforeTheTitleInTheOrderAdded) {
  auto shell = makeShell(kRail);
  auto* first = new QLabel("Workspace");
  auto* second = new QLabel("Journal");
  shell->addLeadingWidget(first);
  shell->addLeadingWidget(second);
  QApplication::processEvents();
  const QLabel* title = nullptr;
  // Leading widgets are labels in the toolbar too, so the title is found by its text and not by
  // its position.
  for (const QLabel* label : shell->toolBar()->findChildren<QLabel*>()) {
    if (label->text() == "Today") title = label;
  }
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(first->isVisible());
  // The widgets may have different parents, so their positions are compared in the window's
  // coordinates.
  const auto x = [&](const QWidget* w) { return w->mapTo(shell.get(), QPoint(0, 0)).x(); };
  EXPECT_LT(x(first), x(second));
  EXPECT_LT(x(second), x(title));
}

TEST(NavigationShell, ColumnsAndToolbarDrawThePaletteOfTheScheme) {
  auto shell = makeShell(kRail);
  for (Scheme scheme : {Scheme::light, Scheme::dark}) {
    QApplication::setPalette(Fairglow::palette(scheme));
    QApplication::processEvents();
    const QImage image = shell->grab().toImage();
    auto at = [&](QWidget* w) {
      const QPoint p = w->mapTo(shell.get(), w->rect().center());
      // The grabbed image is in device pixels while the point is in logical ones. At a ratio of 2,
      // the point (100, 50) is pixel (200, 100).
      return image.pixelColor(p * image.devicePixelRatio());
    };
    SCOPED_TRACE(scheme == Scheme::dark ? "dark" : "light");
    EXPECT_EQ(at(shell->sidebar()), Fairglow::color(ColorName::bgSunken, scheme));
    EXPECT_EQ(at(shell->detail()), Fairglow::color(ColorName::bg, scheme));
    EXPECT_EQ(at(shell->toolBar()), Fairglow::accentWash(Fairglow::color(ColorName::bg, scheme)));
  }
  // Without this reset, later tests in the same process would start with the dark palette.
  QApplication::setPalette(QPalette());
}
