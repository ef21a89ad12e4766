/*
 * Turns a workspace's record into what is drawn for it. resolveWorkspaceIdentity gathers the
 * parts: the swatch comes from a valid colour name, the built-in id or a hash of the id, so a
 * workspace without a colour looks the same each time although nothing is saved. For painting,
 * swatchColor takes the swatch's table row through oklchToSRGB and converts the result. The
 * functions share only a constant table, so they can be called in any order.
 */
#include "OstrelShell/Workspace/workspace_identity.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace ostrel::workspace {

namespace {

struct SwatchRow {
  WorkspaceSwatch swatch;
  const char* raw;
  double lightL, darkL, c, h;  // dark keeps chroma and hue, raises lightness
};

// Rows must stand in the enum's order, because row() indexes by the enum's number: a swapped row
// would give one swatch another's name and colour. Stored colours are matched against the raw
// names, so after a name is changed, records holding the old one resolve as if they had no colour.
constexpr SwatchRow kSwatches[] = {
    {WorkspaceSwatch::slate, "slate", 0.52, 0.70, 0.025, 250},
    {WorkspaceSwatch::steel, "steel", 0.54, 0.72, 0.11, 245},
    {WorkspaceSwatch::teal, "teal", 0.54, 0.72, 0.09, 200},
    {WorkspaceSwatch::green, "green", 0.52, 0.70, 0.09, 162},
    {WorkspaceSwatch::amber, "amber", 0.60, 0.75, 0.10, 85},
    {WorkspaceSwatch::clay, "clay", 0.56, 0.72, 0.11, 45},
    {WorkspaceSwatch::cerise, "cerise", 0.55, 0.72, 0.11, 330},
    {WorkspaceSwatch::violet, "violet", 0.50, 0.70, 0.11, 295},
};

const SwatchRow& row(WorkspaceSwatch swatch) { return kSwatches[static_cast<int>(swatch)]; }

// Letters drawn in circles or squares: alphabetic, although their category is So.
bool isAlphabeticSymbol(char32_t c) {
  return (c >= 0x24B6 && c <= 0x24E9) || (c >= 0x1F130 && c <= 0x1F149) ||
         (c >= 0x1F150 && c <= 0x1F169) || (c >= 0x1F170 && c <= 0x1F189);
}

// One letter or number anywhere in the cluster is enough, so a letter with combining marks counts
// while a plain punctuation mark does not.
bool qualifies(QStringView cluster) {
  for (char32_t c : cluster.toUcs4()) {
    if (QChar::isLetterOrNumber(c) || isAlphabeticSymbol(c)) return true;
  }
  return false;
}

// Clips first, because the matrix in oklchToSRGB can give values outside 0...1 for strong colours.
// Linear 0.5 becomes about 0.735.
double encode(double linear) {
  const double x = std::max(std::min(linear, 1.0), 0.0);
  return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}

}  // namespace

QString swatchRawValue(WorkspaceSwatch swatch) { return QString::fromLatin1(row(swatch).raw); }

std::optional<WorkspaceSwatch> swatchFromRawValue(const QString& text) {
  for (const SwatchRow& r : kSwatches) {
    if (text == QLatin1String(r.raw)) return r.swatch;
  }
  return std::nullopt;
}

bool isWorkspaceSwatch(const std::optional<QString>& text) {
  return text && swatchFromRawValue(*text).has_value();
}

std::uint32_t fnv1a32(const QString& text) {
  std::uint32_t hash = 2166136261u;
  for (QChar unit : text) {
    // The unit is not split into two bytes; doing so would change the hash, and with it the
    // colour, of existing ids. The product wraps modulo 2^32, as unsigned arithmetic does.
    hash ^= unit.unicode();
    hash *= 16777619u;
  }
  return hash;
}

WorkspaceSwatch resolveWorkspaceSwatch(const QString& id, const std::optional<QString>& explicitColor) {
  if (explicitColor) {
    if (auto swatch = swatchFromRawValue(*explicitColor)) return *swatch;
  }
  if (id == defaultWorkspaceID) return WorkspaceSwatch::slate;
  // The mask equals modulo 8 and fits the eight entries exactly; another number of swatches needs
  // another reduction. The id "a" hashes to 0xE40C292C, whose low three bits are 4: amber.
  return allWorkspaceSwatches[fnv1a32(id) & 7];
}

QString workspaceMonogram(const QString& name) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  qsizetype start = 0;
  for (qsizetype end = finder.toNextBoundary(); end != -1 && end > start; end = finder.toNextBoundary()) {
    const QStringView cluster = QStringView(name).mid(start, end - start);
    // Upper-casing can lengthen the text: a name starting with "ß" gives "SS", so the monogram is
    // not always one character.
    if (qualifies(cluster)) return cluster.toString().toUpper();
    start = end;
  }
  return QStringLiteral("W");
}

WorkspaceIdentity resolveWorkspaceIdentity(const QString& id, const QString& name,
                                           const std::optional<QString>& color,
                                           const std::optional<QString>& icon) {
  WorkspaceIdentity identity;
  if (icon) {
    QString trimmed = icon->trimmed();
    if (!trimmed.isEmpty()) identity.icon = std::move(trimmed);
  }
  identity.swatch = resolveWorkspaceSwatch(id, color);
  identity.monogram = workspaceMonogram(name);
  return identity;
}

EncodedRgb oklchToSRGB(double l, double c, double hDegrees) {
  const double hue = hDegrees * M_PI / 180.0;
  const double a = c * std::cos(hue);
  const double b = c * std::sin(hue);
  const double l_ = l + 0.3963377774 * a + 0.2158037573 * b;
  const double m_ = l - 0.1055613458 * a - 0.0638541728 * b;
  const double s_ = l - 0.0894841775 * a - 1.2914855480 * b;
  const double lc = l_ * l_ * l_, mc = m_ * m_ * m_, sc = s_ * s_ * s_;
  return {encode(+4.0767416621 * lc - 3.3077115913 * mc + 0.2309699292 * sc),
          encode(-1.2684380046 * lc + 2.6097574011 * mc - 0.3413193965 * sc),
          encode(-0.0041960863 * lc - 0.7034186147 * mc + 1.7076147010 * sc)};
}

EncodedRgb swatchComponents(WorkspaceSwatch swatch, WorkspaceAppearance appearance) {
  const SwatchRow& r = row(swatch);
  return oklchToSRGB(appearance == WorkspaceAppearance::dark ? r.darkL : r.lightL, r.c, r.h);
}

QColor swatchColor(WorkspaceSwatch swatch, WorkspaceAppearance appearance) {
  const QColorTransform fromP3 =
      QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
  const EncodedRgb p3 = swatchComponents(swatch, appearance);
  return fromP3.map(QColor::fromRgbF(float(p3.r), float(p3.g), float(p3.b)));
}

}  // namespace ostrel::workspace
