/*
 * Checks how Fairglow turns weights, CSS-style font stacks and pixel sizes into Qt fonts. The
 * stack tests borrow a family the machine really has and mix it with a made-up name and generic
 * CSS names, so the results don't depend on a particular font set. The tests of the built-in faces
 * skip themselves where the machine's fonts would make the expected fallback wrong.
 */
#include "OstrelShell/Fairglow/fairglow_type.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace ft = ostrel::shell::FairglowType;

// 450 lies between two named weights and 0 below them; both give 400, so an unknown weight is
// neither rounded to a neighbour nor passed through.
TEST(FairglowType, CssWeightKnowsOnlyTheNamedWeights) {
  const struct {
    int weight;
    int css;
  } cases[] = {
      {QFont::Thin, 100},   {QFont::ExtraLight, 200}, {QFont::Bold, 700},
      {QFont::Black, 900},  {450, 400},               {0, 400},
  };
  for (const auto& c : cases) EXPECT_EQ(ft::cssWeight(c.weight), c.css) << c.weight;
}

// The match is case-sensitive: "serif" is a generic name and gives nullopt, while "Serif" passes
// as a real family.
TEST(FairglowType, GenericFamiliesHaveNoNativeName) {
  const struct {
    const char* css;
    std::optional<QString> native;
  } cases[] = {
      {"Menlo", QString("Menlo")}, {"ui-monospace", std::nullopt},
      {"SFMono-Regular", std::nullopt}, {"serif", std::nullopt},
      {"Serif", QString("Serif")},
  };
  for (const auto& c : cases) EXPECT_EQ(ft::nativeFamily(c.css), c.native) << c.css;
}

TEST(FairglowType, StackNeedsItsFirstFamilyAndSkipsGenericNames) {
  const QString installed = QFontDatabase::families().value(0);
  ASSERT_FALSE(installed.isEmpty());
  // The string_view entries below point into this string, so it must outlive them.
  const std::string first = installed.toStdString();
  const std::string_view present[] = {first, "serif", "Not A Font", "monospace"};
  const std::optional<QFont> font = ft::fromStack(present, 20, QFont::Bold);
  ASSERT_TRUE(font.has_value());
  // Past the first family nothing is checked for being installed: "Not A Font" stays in the list,
  // while "serif" and "monospace" are dropped.
  EXPECT_EQ(font->families(), QStringList({installed, "Not A Font"}));
  EXPECT_EQ(font->pixelSize(), 20);
  EXPECT_EQ(font->weight(), QFont::Bold);

  // An installed family further down does not rescue the stack when the first is absent.
  const std::string_view missingFirst[] = {"Not A Font", first};
  EXPECT_FALSE(ft::fromStack(missingFirst, 20, QFont::Normal).has_value());
  EXPECT_FALSE(ft::fromStack({}, 20, QFont::Normal).has_value());
}

TEST(FairglowType, MissingFamiliesFallBackToTheSystemFonts) {
  if (QFontDatabase::hasFamily("Geist Mono") || QFontDatabase::hasFamily("Geist")) {
    GTEST_SKIP() << "the Geist fonts are installed";
  }
  const QFont mono = ft::mono(13);
  EXPECT_EQ(mono.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  EXPECT_EQ(mono.pixelSize(), 13);
  const QFont sans = ft::sans(17, QFont::DemiBold);
  EXPECT_EQ(sans.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  EXPECT_EQ(sans.weight(), QFont::DemiBold);
}

TEST(FairglowType, LineHeightIsFixedAtTheBodyFactor) {
  const QTextBlockFormat format = ft::lineHeight(20);
  // 31 for a 20 px font is a factor of 1.55 (20 × 1.55 = 31).
  EXPECT_DOUBLE_EQ(format.lineHeight(), 31);
  EXPECT_EQ(format.lineHeightType(), QTextBlockFormat::FixedHeight);
}

TEST(FairglowType, FirstInstalledWalksTheWholeStack) {
  const QString installed = QFontDatabase::families().value(0);
  ASSERT_FALSE(installed.isEmpty());
  const std::string present = installed.toStdString();
  const std::string_view later[] = {"Not A Font", "serif", present, "Also Not A Font"};
  const std::optional<QFont> font = ft::firstInstalled(later, 17, QFont::Medium);
  ASSERT_TRUE(font.has_value());
  // Entries ahead of the first installed family are dropped; those after it stay, installed or
  // not.
  EXPECT_EQ(font->families(), QStringList({installed, "Also Not A Font"}));
  EXPECT_EQ(font->pixelSize(), 17);
  EXPECT_EQ(font->weight(), QFont::Medium);
  const std::string_view none[] = {"Not A Font", "serif"};
  EXPECT_FALSE(ft::firstInstalled(none, 17, QFont::Normal).has_value());
}

TEST(FairglowType, SerifStaysSerifWithoutItsFirstFamily) {
  if (QFontDatabase::hasFamily("Crimson Pro")) GTEST_SKIP() << "Crimson Pro is installed";
  QFont genericSerif("serif");
  genericSerif.setStyleHint(QFont::Serif);
  const QString serifFace = QFontInfo(genericSerif).family();
  // If the generic serif resolves to the same face as the sans font, the inequality below could
  // not hold.
  if (serifFace == QFontInfo(ft::sans(28)).family()) GTEST_SKIP() << "no serif face is installed";
  const QFont serif = ft::serif(28, QFont::Medium);
  EXPECT_EQ(QFontInfo(serif).family(), serifFace);
  EXPECT_NE(QFontInfo(serif).family(), QFontInfo(ft::sans(28)).family());
  EXPECT_EQ(serif.pixelSize(), 28);
  EXPECT_EQ(serif.weight(), QFont::Medium);
}
