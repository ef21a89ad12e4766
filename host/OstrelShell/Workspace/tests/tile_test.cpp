/*
 * Checks the workspace tile at three levels: the computed style, the painted pixels, and the icon
 * and widget built from it. The render() helper paints through paintWorkspaceTile onto a clear
 * image, giving the colour test pixels to sample and the icon test a reference to compare with.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "OstrelShell/Workspace/workspace_tile.h"
#include "printers.h"

namespace ostrel::workspace {
namespace {

using Appearance = WorkspaceAppearance;

QImage render(const WorkspaceIdentity& identity, int size, Appearance appearance) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, so without this the corner and alpha checks would
  // read noise.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintWorkspaceTile(painter, QRectF(0, 0, size, size), identity, appearance);
  return image;
}

TEST(WorkspaceTile, GeometryFollowsTheSize) {
  const WorkspaceIdentity monogram{WorkspaceSwatch::teal, "W", std::nullopt};
  const WorkspaceIdentity icon{WorkspaceSwatch::teal, "W", QStringLiteral("★")};
  // The radius is 0.28 of the size, a monogram 0.56 and an icon 0.6. At 16 that gives 4.48, 8.96
  // and 9.6, and the two mark sizes round to fonts of 9 and 10 pixels.
  const struct {
    const char* name;
    WorkspaceIdentity identity;
    double size, radius, markPixels;
    QString mark;
  } cases[] = {
      {"monogram at 16", monogram, 16, 4.48, 8.96, "W"},
      {"icon at 16", icon, 16, 4.48, 9.6, "★"},
      {"monogram at 18", monogram, 18, 5.04, 10.08, "W"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WorkspaceTileStyle style = workspaceTileStyle(c.identity, c.size, Appearance::light);
    EXPECT_DOUBLE_EQ(style.cornerRadius, c.radius);
    EXPECT_EQ(style.mark, c.mark);
    // Fonts take whole pixels.
    EXPECT_EQ(style.markFont.pixelSize(), qRound(c.markPixels));
    EXPECT_EQ(style.markFont.weight(), c.identity.icon ? QFont::Normal : QFont::DemiBold);
  }
}

TEST(WorkspaceTile, ColoursFollowTheAppearance) {
  const WorkspaceIdentity identity{WorkspaceSwatch::violet, "N", std::nullopt};
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(appearance == Appearance::light ? "light" : "dark");
    const QColor swatch = swatchColor(WorkspaceSwatch::violet, appearance);
    const WorkspaceTileStyle style = workspaceTileStyle(identity, 16, appearance);
    EXPECT_EQ(style.markColor, swatch);
    // rgb() reports full opacity whatever the colour's alpha, so this compares the channels alone
    // and the alpha is checked separately.
    EXPECT_EQ(style.fill.rgb(), swatch.rgb());
    EXPECT_NEAR(style.fill.alphaF(), 0.18, 0.005);
    EXPECT_EQ(style.border.rgb(), swatch.rgb());
    EXPECT_NEAR(style.border.alphaF(), 0.35, 0.005);

    // Painted: the corner stays clear, the edge carries the border over the fill, and a point
    // between edge and mark carries the fill alone.
    const QImage image = render(identity, 32, appearance);
    // At 32 the corner radius is 8.96, so this pixel lies outside the rounded shape.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // Halfway down the left side, inside the border and clear of both the rounded corners and the
    // centred mark. Premultiplied 8-bit channels lose precision at low alpha, hence the wider
    // colour tolerance.
    const QColor inside = image.pixelColor(3, 16);
    EXPECT_NEAR(inside.alphaF(), 0.18, 0.02);
    EXPECT_NEAR(inside.redF(), swatch.redF(), 0.05);
    EXPECT_NEAR(inside.blueF(), swatch.blueF(), 0.05);
    // A border of 0.35 over a fill of 0.18 comes to about 0.47 where it covers the pixel fully;
    // the margin of 0.1 leaves room for antialiasing.
    EXPECT_GT(image.pixelColor(0, 16).alphaF(), inside.alphaF() + 0.1);
  }
  EXPECT_NE(swatchColor(WorkspaceSwatch::violet, Appearance::light),
            swatchColor(WorkspaceSwatch::violet, Appearance::dark));
}

TEST(WorkspaceTile, IconAndWidgetDrawTheSameTile) {
  const WorkspaceIdentity identity{WorkspaceSwatch::amber, "T", std::nullopt};
  const QIcon icon = workspaceTileIcon(identity, 16, Appearance::light);
  ASSERT_FALSE(icon.isNull());
  // QImage equality also compares the format, so the icon's image is converted to the one render()
  // uses. The ratio of 1.0 keeps the pixmap at 16 pixels on any screen.
  const QImage fromIcon = icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(fromIcon, render(identity, 16, Appearance::light));

  WorkspaceTile tile(identity, 16);
  EXPECT_EQ(tile.size(), QSize(16, 16));
  EXPECT_TRUE(tile.accessibleName().isEmpty());
}

}  // namespace
}  // namespace ostrel::workspace
