// Fairglow: the design tokens shared by every view of the shell and the app —
// metrics, type sizes, font stacks and the named colours in light and dark.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ostrel::shell::Fairglow {

// Metrics, in device-independent pixels; lhBody is a factor of the font size.
inline constexpr double space1 = 4;
inline constexpr double space2 = 8;
inline constexpr double space3 = 12;
inline constexpr double space4 = 16;
inline constexpr double space5 = 24;
inline constexpr double space6 = 32;
inline constexpr double space7 = 48;
inline constexpr double radius = 8;
inline constexpr double radiusLg = 12;
inline constexpr double radiusSm = 5;
inline constexpr double popoverWidth = 320;
inline constexpr double quickAddWidth = 560;
inline constexpr double sheetSm = 360;
inline constexpr double sheetMd = 480;
inline constexpr double sheetLg = 720;
inline constexpr double sheetLgHeight = 520;
inline constexpr double fsBody = 17;
inline constexpr double fsMeta = 13;
inline constexpr double fsTiny = 12;
inline constexpr double fsTitle = 28;
inline constexpr double lhBody = 1.55;

inline constexpr std::string_view fontBody = "Geist";
inline constexpr std::string_view fontSans = "Geist";
inline constexpr std::string_view fontMono = "Geist Mono";
inline constexpr std::string_view fontSerif = "Crimson Pro";

// CSS-style family lists, first choice first; generic names are skipped when
// a font is built (see FairglowType).
inline constexpr std::array<std::string_view, 5> fontBodyStack{
    "Geist", "Manrope", "system-ui", "-apple-system", "sans-serif"};
inline constexpr std::array<std::string_view, 5> fontSansStack{
    "Geist", "Manrope", "system-ui", "-apple-system", "sans-serif"};
inline constexpr std::array<std::string_view, 6> fontMonoStack{
    "Geist Mono", "JetBrains Mono", "ui-monospace", "SFMono-Regular", "Menlo", "monospace"};
inline constexpr std::array<std::string_view, 4> fontSerifStack{
    "Crimson Pro", "Source Serif 4", "Georgia", "serif"};

// The 37 named colours; the raw value of each is "fairglow/<kebab-name>".
enum class ColorName : std::uint8_t {
  accent, accent2, accent2Soft, accent3, accentContrast, accentSoft, accentTint,
  bg, bgElevated, bgSunken,
  border, borderDivider, borderStrong,
  danger, dangerContrast, dangerSoft,
  fg, fgFaint, fgMuted, frozenFg,
  hashtagBg, hashtagFg,
  labelAmber, labelBlue, labelCitron, labelClay, labelMoss, labelPlum, labelSlate, labelTeal,
  link, linkSoft, moss, mossSoft, success, successSoft, warn,
};
inline constexpr int colorCount = 37;

// Every name, in declaration order.
std::span<const ColorName, colorCount> allColorNames();
std::string_view rawValue(ColorName name);
// The name whose raw value equals `raw` exactly (case-sensitive, prefix included).
std::optional<ColorName> colorName(std::string_view raw);

enum class Scheme { light, dark };

// The colour of `name` in `scheme`; every name has a value in both.
QColor color(ColorName name, Scheme scheme);

// The scheme the application shows: dark when the application palette's window
// colour is dark. The appearance override sets that palette; otherwise it is
// the system's.
Scheme currentScheme();

// The colour of `name` in the current scheme.
QColor color(ColorName name);

// A widget palette made from the tokens of `scheme`.
QPalette palette(Scheme scheme);

// A style sheet for a scroll bar in `scheme`: a thin rounded handle on no track, and no handle on a
// disabled bar.
QString scrollBarStyleSheet(Scheme scheme);

// `accent` at seven per cent over `under`: the wash of toolbars and sidebars.
QColor accentWash(const QColor& under);

}  // namespace ostrel::shell::Fairglow
