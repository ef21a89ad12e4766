// FairglowType: fonts from the Fairglow family stacks, with the system fonts
// as fallback, and the body line height.
#pragma once

#include <QFont>
#include <QString>
#include <QTextBlockFormat>

#include <optional>
#include <span>
#include <string_view>

namespace ostrel::shell::FairglowType {

// Sizes are in device-independent pixels; weights are QFont weights.
// Without the stack's first family, the first installed later one, else the system's generic
// serif face: the serif type never falls back to the sans face.
QFont serif(double size, QFont::Weight weight = QFont::Normal);
QFont sans(double size, QFont::Weight weight = QFont::Normal);
// Falls back to the system's fixed-pitch font.
QFont mono(double size, QFont::Weight weight = QFont::Normal);

// The font of a stack: its first family must be installed, or there is none,
// whatever the later families; the later non-generic families form the
// fallback cascade.
std::optional<QFont> fromStack(std::span<const std::string_view> stack, double size,
                               QFont::Weight weight);

// The font of the first installed non-generic family of a stack, the families after it forming the
// cascade; none when no family of the stack is installed.
std::optional<QFont> firstInstalled(std::span<const std::string_view> stack, double size, QFont::Weight weight);

// A block format whose every line is exactly size × lhBody high.
QTextBlockFormat lineHeight(double size);

// None for a generic CSS family name ("serif", "ui-monospace", ...), else the
// name unchanged. The comparison is exact and case-sensitive.
std::optional<QString> nativeFamily(const QString& cssFamily);

// The CSS weight of a font weight; anything but the nine named weights is 400.
int cssWeight(int weight);

}  // namespace ostrel::shell::FairglowType
