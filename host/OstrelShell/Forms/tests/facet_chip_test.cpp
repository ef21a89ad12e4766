// The facet chip: its size, its words and its colours in both appearances.
#include "OstrelShell/Forms/facet_chip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <utility>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;
using Fairglow::Scheme;

// The largest channel difference between two colours.
int distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The strongest ink over `background` in columns [from, to), as a share of the full accent's.
double ink(const QImage& image, int from, int to, const QColor& background, const QColor& accent) {
  int most = 0;
  for (int x = from; x < to; ++x)
    for (int y = 0; y < image.height(); ++y) most = std::max(most, distance(image.pixelColor(x, y), background));
  return double(most) / distance(accent, background);
}

TEST(FacetChip, FitsTheSigilASpaceAndTheValueInsideItsPadding) {
  const QFontMetrics metrics(FairglowType::mono(Fairglow::fsMeta));
  for (const auto& [sigil, value] : {std::pair{u"!"_qs, u"Fri"_qs}, std::pair{u"~"_qs, u"1h30m"_qs}}) {
    SCOPED_TRACE(value.toStdString());
    const FacetChip chip(sigil, value);
    EXPECT_EQ(chip.accessibleName(), sigil + u' ' + value);
    EXPECT_EQ(chip.sizeHint(),
              QSize(metrics.horizontalAdvance(sigil) + metrics.horizontalAdvance(u' ' + value) + 16,
                    metrics.height() + 2));
  }
}

TEST(FacetChip, DrawsTheSigilFadedAndTheValueInFullAccentOnTheTint) {
  for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
    SCOPED_TRACE(scheme == Scheme::dark ? "dark" : "light");
    QApplication::setPalette(Fairglow::palette(scheme));
    // Full blocks ink whole pixels wherever they land, so only the colour tells them apart.
    FacetChip chip(u"\u2588"_qs, u"\u2588"_qs);
    chip.resize(chip.sizeHint());
    const QImage image = chip.grab().toImage();
    const QColor tint = Fairglow::color(ColorName::accentTint, scheme);
    const QColor accent = Fairglow::color(ColorName::accent, scheme);
    EXPECT_EQ(image.pixelColor(4, image.height() / 2), tint);  // the padding
    EXPECT_NE(image.pixelColor(0, image.height() / 2), tint);  // the outline
    const int half = image.width() / 2;
    EXPECT_NEAR(ink(image, half, image.width() - 8, tint, accent), 1, 0.02);
    EXPECT_NEAR(ink(image, 8, half, tint, accent), 0.65, 0.02);
  }
  QApplication::setPalette(QPalette());
}

}  // namespace
}  // namespace ostrel::shell
