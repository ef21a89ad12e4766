/*
 * Checks how a workspace gets its look: a swatch from its colour or id, a one-character monogram
 * from its name, and an optional icon. The hash comes first because the swatch of an id without a
 * usable colour depends on it, and the conversion from OKLCH to sRGB comes last because the swatch
 * colours are built with it. The functions keep no state, so the tests are tables of inputs and
 * expected values.
 */
#include "OstrelShell/Workspace/workspace_identity.h"

#include <gtest/gtest.h>

#include "printers.h"

namespace ostrel::workspace {
namespace {

// With no code units to mix in, the empty text returns the starting value unchanged. The other
// rows pin the hash, since a different value could give existing workspaces another colour.
TEST(Fnv1a32, HashesUtf16CodeUnits) {
  const struct {
    const char* text;
    std::uint32_t hash;
  } cases[] = {
      {"", 2166136261u}, {"work", 1536741984u}, {"notes", 2206293706u},
      {"default", 2470140894u}, {"\xF0\x9F\x98\x80", 3409036472u},  // a surrogate pair
  };
  for (const auto& c : cases) EXPECT_EQ(fnv1a32(QString::fromUtf8(c.text)), c.hash) << c.text;
}

// An explicit colour counts if it is exactly a swatch name, so "blue", "Violet" and " violet" are
// passed over as if absent. The id then decides: "default" gets slate, and other ids get a swatch
// from their hash, such as teal for "notes".
TEST(ResolveWorkspaceSwatch, ExplicitThenDefaultThenHash) {
  const struct {
    const char* id;
    std::optional<QString> color;
    WorkspaceSwatch expected;
  } cases[] = {
      {"default", std::nullopt, WorkspaceSwatch::slate},  // its hash would give cerise
      {"default", "violet", WorkspaceSwatch::violet},
      {"default", "blue", WorkspaceSwatch::slate},
      {"work", std::nullopt, WorkspaceSwatch::slate},
      {"notes", std::nullopt, WorkspaceSwatch::teal},
      {"travel", std::nullopt, WorkspaceSwatch::steel},
      {"", std::nullopt, WorkspaceSwatch::clay},
      {"notes", "violet", WorkspaceSwatch::violet},
      {"notes", "Violet", WorkspaceSwatch::teal},
      {"notes", " violet", WorkspaceSwatch::teal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveWorkspaceSwatch(c.id, c.color), c.expected) << c.id << " " << c.color.value_or("-").toStdString();
  }
}

TEST(WorkspaceSwatch, RawValuesRoundTripExactly) {
  for (WorkspaceSwatch swatch : allWorkspaceSwatches) {
    EXPECT_EQ(swatchFromRawValue(swatchRawValue(swatch)), swatch);
    EXPECT_TRUE(isWorkspaceSwatch(swatchRawValue(swatch)));
  }
  EXPECT_EQ(swatchRawValue(WorkspaceSwatch::cerise), "cerise");
  // An absent value is no swatch, and the match neither folds case nor trims.
  EXPECT_FALSE(isWorkspaceSwatch(std::nullopt));
  EXPECT_FALSE(isWorkspaceSwatch(QString("Slate")));
  EXPECT_FALSE(isWorkspaceSwatch(QString("slate ")));
}

// Characters that are neither letters nor digits are skipped, and the first that qualifies is
// upper-cased whole. The result can therefore be longer than one code unit, as with "SS", and a
// name without such a character gives "W".
TEST(WorkspaceMonogram, FirstLetterOrDigitUpperCased) {
  const struct {
    const char* name;
    const char* monogram;
  } cases[] = {
      {"  notes", "N"},
      {"\xF0\x9F\x9A\x80 Launch", "L"},  // rocket emoji first
      {"2024 plans", "2"},
      {"\xC3\xA9lan", "\xC3\x89"},           // é -> É
      {"e\xCC\x81lan", "E\xCC\x81"},         // e + combining acute stays one character
      {"\xC3\x9F" "eta", "SS"},              // ß has a two-letter upper case
      {"\xE2\x93\x9Dotes", "\xE2\x93\x83"},  // circled n is a letter
      {"\xE6\x97\xA5\xE8\xA8\x98", "\xE6\x97\xA5"},
      {"", "W"},
      {"   ", "W"},
      {"!!!", "W"},
  };
  for (const auto& c : cases) EXPECT_EQ(workspaceMonogram(QString::fromUtf8(c.name)), QString::fromUtf8(c.monogram)) << c.name;
}

TEST(ResolveWorkspaceIdentity, TrimsIconAndDropsBlankOnes) {
  const struct {
    std::optional<QString> icon;
    std::optional<QString> expected;
  } cases[] = {
      {QString::fromUtf8("  \xE2\x98\x85\n"), QString::fromUtf8("\xE2\x98\x85")},
      {QString("   "), std::nullopt},
      {QString(""), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Id, name and colour are the same for all rows, so teal and "N" stay put and the icon alone
    // varies.
    const WorkspaceIdentity identity = resolveWorkspaceIdentity("notes", "notes", std::nullopt, c.icon);
    EXPECT_EQ(identity, (WorkspaceIdentity{WorkspaceSwatch::teal, "N", c.expected}));
  }
  // The two differ in nothing but the icon, so equality has to take it into account.
  EXPECT_NE(resolveWorkspaceIdentity("a", "a", {}, QString("x")), resolveWorkspaceIdentity("a", "a", {}, {}));
}

TEST(SwatchColour, ConvertsOklchAndClipsPerChannel) {
  const struct {
    double l, c, h;
    double r, g, b;
  } cases[] = {
      {1, 0, 0, 1, 1, 1},
      {0, 0, 0, 0, 0, 0},
      {0.6279554, 0.2576833, 29.2338851, 1, 0, 0},  // pure red
      {0.9, 0.4, 140, 0, 1, 0},                     // far outside the gamut: clipped, not mapped
  };
  for (const auto& c : cases) {
    const EncodedRgb rgb = oklchToSRGB(c.l, c.c, c.h);
    // The tolerance is needed because the inputs of the red row are rounded decimals. The clipped
    // row must still land on 0 and 1.
    EXPECT_NEAR(rgb.r, c.r, 1e-4);
    EXPECT_NEAR(rgb.g, c.g, 1e-4);
    EXPECT_NEAR(rgb.b, c.b, 1e-4);
  }
}

// For slate the lightness goes from 0.52 to 0.70, while chroma 0.025 and hue 250 stay as they are.
TEST(SwatchColour, DarkAppearanceRaisesLightnessOnly) {
  const EncodedRgb dark = swatchComponents(WorkspaceSwatch::slate, WorkspaceAppearance::dark);
  const EncodedRgb expected = oklchToSRGB(0.70, 0.025, 250);
  // Both sides run through the same conversion with the same numbers, so no wider tolerance is
  // needed here.
  EXPECT_DOUBLE_EQ(dark.r, expected.r);
  EXPECT_DOUBLE_EQ(dark.b, expected.b);
  EXPECT_DOUBLE_EQ(swatchComponents(WorkspaceSwatch::slate, WorkspaceAppearance::light).g,
                   oklchToSRGB(0.52, 0.025, 250).g);
  // The whole palette must get lighter in the dark appearance, measured here as HSL lightness of
  // the final colour, not as the OKLCH value that was raised.
  for (WorkspaceSwatch swatch : allWorkspaceSwatches) {
    EXPECT_GT(swatchColor(swatch, WorkspaceAppearance::dark).lightnessF(),
              swatchColor(swatch, WorkspaceAppearance::light).lightnessF());
  }
}

}  // namespace
}  // namespace ostrel::workspace
