/*
 * Tests the colour table through its public functions: names and raw values, contrast in both
 * schemes, and detection of the current scheme. The last of these changes the application-wide
 * palette, so a QGuiApplication must exist and the test puts the old palette back.
 */
#include "OstrelShell/Fairglow/fairglow.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace fg = ostrel::shell::Fairglow;
using fg::ColorName;
using fg::Scheme;

TEST(FairglowColors, EveryNameRoundTripsThroughItsRawValue) {
  const auto names = fg::allColorNames();
  ASSERT_EQ(names.size(), 37u);
  EXPECT_EQ(names.front(), ColorName::accent);
  EXPECT_EQ(names.back(), ColorName::warn);
  for (ColorName name : names) {
    EXPECT_TRUE(fg::rawValue(name).starts_with("fairglow/"));
    // Also shows that raw values are unique, as a duplicate would come back as the earlier name.
    EXPECT_EQ(fg::colorName(fg::rawValue(name)), name) << fg::rawValue(name);
  }
}

TEST(FairglowColors, RawValuesMatchExactly) {
  const struct {
    std::string_view raw;
    std::optional<ColorName> name;
  } cases[] = {
      {"fairglow/accent-2-soft", ColorName::accent2Soft},
      {"fairglow/bg-sunken", ColorName::bgSunken},
      {"fairglow/Accent", std::nullopt},
      {"accent", std::nullopt},
      {"fairglow/accent ", std::nullopt},
      {"", std::nullopt},
  };
  // Case, a missing prefix, a trailing space and an empty string each defeat the match.
  for (const auto& c : cases) EXPECT_EQ(fg::colorName(c.raw), c.name) << c.raw;
}

TEST(FairglowColors, LightAndDarkAreReadable) {
  for (Scheme scheme : {Scheme::light, Scheme::dark}) {
    const int bg = fg::color(ColorName::bg, scheme).lightness();
    EXPECT_EQ(bg >= 128, scheme == Scheme::light);
    for (ColorName text : {ColorName::fg, ColorName::fgMuted, ColorName::accent}) {
      // Lightness is on a scale of 255, so text must stand at least 90 steps from the background,
      // on either side.
      EXPECT_GE(std::abs(fg::color(text, scheme).lightness() - bg), 90)
          << fg::rawValue(text) << " dark=" << (scheme == Scheme::dark);
    }
    for (ColorName name : fg::allColorNames()) {
      EXPECT_TRUE(fg::color(name, scheme).isValid());
      EXPECT_EQ(fg::color(name, scheme).alpha(), 255);
    }
  }
}

TEST(FairglowColors, CurrentSchemeFollowsTheApplicationPalette) {
  const QPalette original = QGuiApplication::palette();
  // The two-colour QPalette constructor takes button, then window; the second colour is the one
  // currentScheme judges.
  const struct {
    QPalette palette;
    Scheme scheme;
  } cases[] = {
      {fg::palette(Scheme::dark), Scheme::dark},
      {fg::palette(Scheme::light), Scheme::light},
      {QPalette(QColor(40, 40, 40), QColor(30, 30, 30)), Scheme::dark},  // a dark system theme
      {QPalette(QColor(230, 230, 230), QColor(240, 240, 240)), Scheme::light},
  };
  for (const auto& c : cases) {
    QGuiApplication::setPalette(c.palette);
    EXPECT_EQ(fg::currentScheme(), c.scheme);
    EXPECT_EQ(fg::color(ColorName::bgSunken), fg::color(ColorName::bgSunken, c.scheme));
  }
  // The palette is shared by the whole process, so later tests would otherwise see the last case's
  // colours.
  QGuiApplication::setPalette(original);
}
