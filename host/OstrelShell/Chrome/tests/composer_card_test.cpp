/*
 * Checks the border, size and mask of ComposerCard on cards that are really shown, by reading back
 * geometry and pixels. The first test covers the change of focus; the others cover the rounded
 * clip, which must cut the corners, come out equal at equal sizes and lose no painted pixel. The
 * first two also process pending events, so that the layout is settled before anything is
 * measured.
 */
#include "OstrelShell/Chrome/composer_card.h"

#include "OstrelShell/Chrome/chrome_paint.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ostrel::shell;
using Fairglow::ColorName;

// Focuses the card and then takes the focus away, comparing size hint and content position with
// those of the untouched card. A thicker border that pushed the content inwards would show up
// here.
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
    // The middle of the top edge lies clear of the rounded corners. Row 0 has the border colour in
    // both cases; row 1 has it only with the border 2 pixels wide and otherwise shows the card's
    // fill.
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
  // In a card of 200 by 100 pixels, (0, 0) and (199, 99) are opposite corner pixels and must be
  // cut, while (100, 0) in the middle of the top edge must stay.
  EXPECT_FALSE(card.mask().contains(QPoint(0, 0))) << "corners are clipped";
  EXPECT_FALSE(card.mask().contains(QPoint(199, 99)));
  EXPECT_TRUE(card.mask().contains(QPoint(100, 50)));
  EXPECT_TRUE(card.mask().contains(QPoint(100, 0)));
}

// A clip that came out otherwise now and then left a notch in the card's top edge.
TEST(ComposerCard, TheRoundedClipComesOutTheSameEachTimeForOneSize) {
  ComposerCard card(new QWidget, new QWidget, 0);
  card.show();
  QHash<QSize, QRegion> first;
  // Round 0 records the mask for each of the 500 widths, and the three later rounds must get the
  // same masks again. Width 100 gives height 40 + 100 % 90 = 50. A width occurs once in a round,
  // so no two entries share a size.
  for (int round = 0; round < 4; ++round) {
    for (int width = 100; width < 600; ++width) {
      const QSize size(width, 40 + width % 90);
      card.resize(size);
      if (round == 0) {
        first.insert(size, card.mask());
      } else {
        // Stops at the first difference, where an EXPECT could report up to 1500 of them.
        ASSERT_EQ(card.mask(), first.value(size)) << width << "x" << size.height();
      }
    }
  }
}

TEST(ComposerCard, TheRoundedClipKeepsEveryPixelTheCardPaints) {
  ComposerCard card(new QWidget, new QWidget, 0);
  card.show();
  for (const QSize size : {QSize(100, 40), QSize(672, 128), QSize(301, 97)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    card.resize(size);
    const QRegion clip = card.mask();
    // The fill and the thicker, focused border, drawn as the card draws them.
    QImage painted(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing it ensures that any alpha found later comes
    // from the painting below.
    painted.fill(Qt::transparent);
    QPainter painter(&painted);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(chrome::roundedRect(QRectF(painted.rect()), Fairglow::radius), Qt::black);
    chrome::strokeInside(painter, painted.rect(), Fairglow::radius, Qt::black, 2);
    painter.end();
    int cut = 0;
    // Any alpha above zero counts as painted, so the faint antialiased pixels along the curve must
    // lie inside the clip too. Each painted pixel outside it adds 1 to the sum.
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) cut += qAlpha(painted.pixel(x, y)) > 0 && !clip.contains(QPoint(x, y));
    EXPECT_EQ(cut, 0);
    // A clip that kept the whole rectangle would pass the count above, so the four corner pixels
    // must also be shown to lie outside.
    for (const QPoint corner : {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
                                QPoint(size.width() - 1, size.height() - 1)})
      EXPECT_FALSE(clip.contains(corner)) << corner.x() << "," << corner.y();
  }
}
