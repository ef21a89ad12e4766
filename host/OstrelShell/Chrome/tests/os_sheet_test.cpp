/*
 * Checks the measures and the drawing of a modal sheet built from a header, a body and a footer,
 * and the look of its prominent button. The tests build a sheet from a title and options, give it
 * content, show it and run pending events, and only then compare sizes, because the layout settles
 * at that point. Colours are read from grabbed images, so they cover what is painted and not only
 * what a palette says.
 */
#include "OstrelShell/Chrome/os_sheet.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "OstrelShell/Fairglow/fairglow.h"

using namespace ostrel::shell;
using Fairglow::ColorName;

namespace {

// The block has no parent when it is returned; the tests pass it straight to setContent. Its fixed
// height makes the expected height of the sheet a plain sum.
QWidget* block(int height) {
  auto* w = new QWidget;
  w->setFixedHeight(height);
  return w;
}

void showAndSettle(QWidget& w) {
  w.show();
  QApplication::processEvents();
}

}  // namespace

TEST(OsSheet, WidthClassAndFixedHeightFixTheFrame) {
  const struct {
    OsSheet::Width width;
    bool fixedHeight;
    int expectedWidth;
  } cases[] = {{OsSheet::Width::sm, false, 360}, {OsSheet::Width::md, false, 480}, {OsSheet::Width::lg, true, 720}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedWidth);
    OsSheet sheet("Title", {.subtitle = {}, .width = c.width, .fixedHeight = c.fixedHeight, .bodyPadding = {}, .footerHint = {}});
    // A line of 400 letters asks for far more room than the widest sheet has, so the width must
    // come from the width class and not from the content.
    auto* wide = new QLabel(QString(400, 'x'));
    sheet.setContent(wide);
    showAndSettle(sheet);
    EXPECT_EQ(sheet.width(), c.expectedWidth);
    if (c.fixedHeight) {
      EXPECT_EQ(sheet.height(), 520);
    }
    EXPECT_TRUE(sheet.isModal() || sheet.windowModality() == Qt::WindowModal);
  }
}

TEST(OsSheet, ShortContentSitsAtTheTopOfAFixedBodyAndALooseSheetIsOnlyAsHighAsItsParts) {
  OsSheet loose("Title", {.subtitle = {}, .width = OsSheet::Width::sm, .fixedHeight = false, .bodyPadding = {}, .footerHint = {}});
  loose.setContent(block(40));
  showAndSettle(loose);
  // The sheet adds nothing of its own: with no padding, the body is exactly the 40 pixels of the
  // block.
  EXPECT_EQ(loose.height(), loose.header()->height() + 40 + loose.footer()->height());

  // The sheet is 720 by 520 here, and the body gets the height that header and footer leave. The
  // content must start at the padding in the top left corner, not be centred in the spare room.
  OsSheet fixed("Title", {.subtitle = {}, .width = OsSheet::Width::lg, .fixedHeight = true, .bodyPadding = 24, .footerHint = {}});
  QWidget* content = new QWidget;
  auto* inner = new QLabel("short");
  inner->setParent(content);
  fixed.setContent(content);
  showAndSettle(fixed);
  EXPECT_EQ(fixed.body()->height(), 520 - fixed.header()->height() - fixed.footer()->height());
  EXPECT_EQ(content->geometry().topLeft(), QPoint(24, 24)) << "padding insets the content on every side";
  // The padding counts on both sides: 720 - 2 * 24 = 672.
  EXPECT_EQ(content->width(), 720 - 48);
}

TEST(OsSheet, HeaderLinesFooterAndColours) {
  OsSheet sheet("Jump", {.subtitle = {}, .width = OsSheet::Width::sm, .fixedHeight = false, .bodyPadding = {}, .footerHint = {}});
  auto* go = new QPushButton("Go");
  sheet.addAction(go);
  sheet.setContent(block(30));
  showAndSettle(sheet);
  EXPECT_FALSE(sheet.subtitleLabel()->isVisible()) << "no subtitle: one header line";
  EXPECT_FALSE(sheet.footerHintLabel()->isVisible());
  // QRect::right() is the last pixel inside the button, hence the extra 1. In a footer 360 wide it
  // is 360 - 24 - 1 = 335.
  EXPECT_EQ(go->geometry().right(), sheet.footer()->width() - 24 - 1) << "actions at the trailing end";
  // Taken while the header has one line, so that the height after setSubtitle can be compared with
  // it.
  const int headerHeight = sheet.header()->height();
  sheet.setSubtitle(QString("March 5, 2026"));
  QApplication::processEvents();
  EXPECT_TRUE(sheet.subtitleLabel()->isVisible());
  EXPECT_GT(sheet.header()->height(), headerHeight);

  const QImage image = sheet.grab().toImage();
  // One column in the middle is sampled from top to bottom: header fill, the header's last row,
  // the footer's first row, and the footer fill just below it.
  const int x = sheet.width() / 2;
  EXPECT_EQ(image.pixelColor(x, 2), Fairglow::color(ColorName::accentTint));
  EXPECT_EQ(image.pixelColor(x, sheet.header()->geometry().bottom()), Fairglow::color(ColorName::borderDivider));
  EXPECT_EQ(image.pixelColor(x, sheet.footer()->geometry().top()), Fairglow::color(ColorName::borderDivider));
  EXPECT_EQ(image.pixelColor(x, sheet.footer()->geometry().top() + 2), Fairglow::color(ColorName::bgElevated));
  // The three heights add up to the whole sheet, so the divider lines have to be painted inside
  // header and footer. Making them widgets of their own would break this sum.
  EXPECT_EQ(sheet.header()->height() + sheet.body()->height() + sheet.footer()->height(), sheet.height())
      << "the hairlines take no space";
}

// With automatic text format, QLabel would take the tags in these strings for rich text and hide
// them. The plain format keeps titles that contain markup readable as typed.
TEST(OsSheet, TitlesAndHintAreShownVerbatim) {
  OsSheet sheet("<b>Title</b>", {.subtitle = QString("<i>sub</i>"), .width = OsSheet::Width::md, .fixedHeight = false, .bodyPadding = {}, .footerHint = QString("⌘↩")});
  EXPECT_EQ(sheet.titleLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(sheet.subtitleLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(sheet.footerHintLabel()->text(), QString("⌘↩"));
}

TEST(OsSheet, AProminentButtonLooksDisabledWhileDisabled) {
  // The button comes back as a raw pointer without a parent, so the test owns it and deletes it
  // through the unique_ptr.
  std::unique_ptr<QPushButton> button(makeProminentButton("Create", ColorName::accent));
  button->resize(120, 32);
  const QPoint fill(12, 16);  // inside the button, before its title
  // Sums the channel differences. The test only asks which of two colours a pixel is nearer to, so
  // a slight shade in the button's fill doesn't fail it, while a disabled button that stays in the
  // accent colour does.
  const auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  const QColor accent = Fairglow::color(ColorName::accent);
  const QColor enabled = button->grab().toImage().pixelColor(fill);
  button->setEnabled(false);
  const QColor disabled = button->grab().toImage().pixelColor(fill);
  const QColor sunken = Fairglow::color(ColorName::bgSunken);
  EXPECT_LT(distance(enabled, accent), distance(enabled, sunken)) << enabled.name().toStdString();
  EXPECT_LT(distance(disabled, sunken), distance(disabled, accent)) << disabled.name().toStdString();
}
