#include "OstrelShell/Chrome/composer_card.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace ostrel::shell;
using Fairglow::ColorName;

TEST(ComposerCard, FocusChangesOnlyTheBorder) {
  auto* content = new QLabel("Write between the things that matter");
  ComposerCard card(content, new QLabel("14:07"), 12);
  card.resize(300, card.sizeHint().height());
  card.show();
  QApplication::processEvents();
  const QSize size = card.sizeHint();
  const QRect contentAt = content->geometry();
  const struct {
    bool focused;
    ColorName color;
    int width;
  } cases[] = {{true, ColorName::accent, 2}, {false, ColorName::border, 1}};
  for (const auto& c : cases) {
    card.setFocused(c.focused);
    EXPECT_EQ(card.borderColor(), c.color);
    EXPECT_EQ(card.borderWidth(), c.width);
    EXPECT_EQ(card.sizeHint(), size);
    EXPECT_EQ(content->geometry(), contentAt);

    const QImage image = card.grab().toImage();
    const int x = image.width() / 2;
    EXPECT_EQ(image.pixelColor(x, 0), Fairglow::color(c.color));
    EXPECT_EQ(image.pixelColor(x, 1), Fairglow::color(c.width == 2 ? c.color : ColorName::bgElevated));
  }
}

TEST(ComposerCard, ZeroPaddingPutsContentAtTheEdgeUnderTheRoundedClip) {
  auto* content = new QWidget;
  content->setMinimumHeight(40);
  ComposerCard card(content, new QWidget, 0);
  card.resize(200, 100);
  card.show();
  QApplication::processEvents();
  EXPECT_EQ(content->pos(), QPoint(0, 0));
  EXPECT_FALSE(card.mask().contains(QPoint(0, 0))) << "corners are clipped";
  EXPECT_FALSE(card.mask().contains(QPoint(199, 99)));
  EXPECT_TRUE(card.mask().contains(QPoint(100, 50)));
  EXPECT_TRUE(card.mask().contains(QPoint(100, 0)));
}
