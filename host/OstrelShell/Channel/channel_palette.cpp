/*
 * Holds the marker's colours as light and dark pairs and picks one by scheme. The scheme is judged
 * from a palette's window colour, so a view follows its own palette rather than a global setting.
 */
#include "OstrelShell/Channel/channel_palette.h"

namespace ostrel::shell::ChannelPalette {

namespace {

struct Pair {
  QColor light;
  QColor dark;
};

Pair pairOf(Name name) {
  switch (name) {
    case Name::channel: return {QColor(162, 101, 0), QColor(237, 177, 97)};
    case Name::fg: return {QColor(110, 66, 0), QColor(247, 195, 131)};
    case Name::soft: return {QColor(255, 234, 206), QColor(63, 41, 9)};
    case Name::line: return {QColor(231, 196, 153), QColor(101, 70, 29)};
    case Name::edge: return {QColor(134, 88, 18), QColor(29, 13, 0)};
    // The only translucent pair, so the ground shows through the stripes: alpha 0.9 is 230 of 255
    // and 0.85 is 217.
    case Name::ink: return {QColor::fromRgbF(156 / 255.f, 85 / 255.f, 0, 0.9f),
                            QColor::fromRgbF(252 / 255.f, 180 / 255.f, 82 / 255.f, 0.85f)};
  }
  return {};
}

}  // namespace

QColor color(Name name, Fairglow::Scheme scheme) {
  const Pair pair = pairOf(name);
  return scheme == Fairglow::Scheme::dark ? pair.dark : pair.light;
}

Fairglow::Scheme schemeOf(const QPalette& palette) {
  // Lightness runs from 0 to 255, split in the middle. Reading the active group keeps the scheme
  // steady when a window loses focus.
  return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? Fairglow::Scheme::dark
                                                                             : Fairglow::Scheme::light;
}

}  // namespace ostrel::shell::ChannelPalette
