/*
 * Builds fonts from the Fairglow family stacks. A stack passes through nativeFamily, which drops
 * generic CSS names, and through a cached check of what is installed; sized then applies pixel
 * size and weight to every font made here. Serif, sans and mono each try their stack first and
 * differ in what they fall back to.
 */
#include "OstrelShell/Fairglow/fairglow_type.h"

#include "OstrelShell/Fairglow/fairglow.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel::shell::FairglowType {
namespace {

constexpr std::array<std::string_view, 7> kGenericFamilies{
    "system-ui", "-apple-system", "sans-serif", "serif", "monospace", "ui-monospace",
    "SFMono-Regular"};

QString toQString(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Never below 1, since Qt rejects a pixel size of zero or less: 12.4 gives 12 and 0.3 gives 1.
int pixels(double size) { return std::max(1, static_cast<int>(std::lround(size))); }

QFont sized(QFont font, double size, QFont::Weight weight) {
  font.setPixelSize(pixels(size));
  font.setWeight(static_cast<QFont::Weight>(cssWeight(weight)));
  return font;
}

QFont systemFont(QFontDatabase::SystemFont kind, double size, QFont::Weight weight) {
  return sized(QFontDatabase::systemFont(kind), size, weight);
}

// Whether a family is installed, asked of the system once per family: every ask goes to the
// system's font configuration, and a stream of rows makes fonts by the hundred. Forgotten when
// the application's fonts change.
bool installed(const QString& family) {
  static QMutex mutex;
  static QHash<QString, bool> known;
  // Decided once, on the first call. With no QGuiApplication at that moment nothing could clear
  // the cache, so answers are then not stored and each call asks the system.
  static const bool following = [] {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] {
        QMutexLocker lock(&mutex);
        known.clear();
      });
      return true;
    }
    return false;
  }();
  // Held across the system query too, so threads asking for the same family at once do not both
  // query it.
  QMutexLocker lock(&mutex);
  if (const auto it = known.constFind(family); it != known.cend()) return *it;
  const bool present = QFontDatabase::hasFamily(family);
  if (following) known.insert(family, present);
  return present;
}

}  // namespace

std::optional<QFont> fromStack(std::span<const std::string_view> stack, double size,
                               QFont::Weight weight) {
  if (stack.empty()) return std::nullopt;
  const QString first = toQString(stack.front());
  if (!installed(first)) return std::nullopt;
  QStringList families{first};
  // Later families are added without checking that they are installed; Qt passes over those that
  // are missing.
  for (std::string_view family : stack.subspan(1)) {
    if (std::optional<QString> native = nativeFamily(toQString(family))) families << *native;
  }
  QFont font;
  font.setFamilies(families);
  return sized(font, size, weight);
}

std::optional<QFont> firstInstalled(std::span<const std::string_view> stack, double size, QFont::Weight weight) {
  QStringList families;
  for (std::string_view family : stack) {
    const std::optional<QString> native = nativeFamily(toQString(family));
    if (!native) continue;
    // Once one installed family is found, the rest join unchecked. With only Georgia present, the
    // serif stack skips its first two names and yields Georgia alone, "serif" being generic.
    if (!families.isEmpty() || installed(*native)) families << *native;
  }
  if (families.isEmpty()) return std::nullopt;
  QFont font;
  font.setFamilies(families);
  return sized(font, size, weight);
}

QFont serif(double size, QFont::Weight weight) {
  if (std::optional<QFont> font = fromStack(Fairglow::fontSerifStack, size, weight)) return *font;
  if (std::optional<QFont> font = firstInstalled(Fairglow::fontSerifStack, size, weight)) return *font;
  QFont generic(QStringLiteral("serif"));
  generic.setStyleHint(QFont::Serif);
  return sized(generic, size, weight);
}

QFont sans(double size, QFont::Weight weight) {
  return fromStack(Fairglow::fontSansStack, size, weight)
      .value_or(systemFont(QFontDatabase::GeneralFont, size, weight));
}

QFont mono(double size, QFont::Weight weight) {
  return fromStack(Fairglow::fontMonoStack, size, weight)
      .value_or(systemFont(QFontDatabase::FixedFont, size, weight));
}

QTextBlockFormat lineHeight(double size) {
  QTextBlockFormat format;
  // A fixed height does not grow with its content: at size 17 each line is 17 × 1.55 = 26.35
  // pixels, even around a taller glyph.
  format.setLineHeight(size * Fairglow::lhBody, QTextBlockFormat::FixedHeight);
  return format;
}

std::optional<QString> nativeFamily(const QString& cssFamily) {
  const bool generic = std::any_of(kGenericFamilies.begin(), kGenericFamilies.end(),
                                   [&](std::string_view g) { return cssFamily == toQString(g); });
  if (generic) return std::nullopt;
  return cssFamily;
}

int cssWeight(int weight) {
  constexpr std::array<int, 9> kNamed{QFont::Thin,   QFont::ExtraLight, QFont::Light,
                                      QFont::Normal, QFont::Medium,     QFont::DemiBold,
                                      QFont::Bold,   QFont::ExtraBold,  QFont::Black};
  // Does not round to the nearest named weight: 350 and 650 both become 400.
  return std::find(kNamed.begin(), kNamed.end(), weight) != kNamed.end() ? weight : 400;
}

}  // namespace ostrel::shell::FairglowType
