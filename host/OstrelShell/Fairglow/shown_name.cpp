#include "OstrelShell/Fairglow/shown_name.h"

#include <algorithm>

namespace ostrel::shell {
namespace {

constexpr char16_t kFsi = 0x2068, kPdi = 0x2069;

// The embeddings, overrides and isolates and their ends: in a name they would turn its own letters.
bool isDirectionControl(QChar c) {
  return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
}

// Whether a character could turn the text around it, or be turned by it, in the chrome's
// left-to-right lines: a right-to-left letter or number, or an explicit mark of direction.
bool leavesLeftToRight(char32_t c) {
  switch (QChar::direction(c)) {
    case QChar::DirR: case QChar::DirAL: case QChar::DirAN:
    case QChar::DirLRE: case QChar::DirLRO: case QChar::DirRLE: case QChar::DirRLO: case QChar::DirPDF:
    case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
      return true;
    default:
      return false;
  }
}

}  // namespace

QString isolatedName(const QString& name) {
  const QList<uint> points = name.toUcs4();
  if (std::none_of(points.begin(), points.end(), [](uint c) { return leavesLeftToRight(c); })) return name;
  QString shown;
  shown.reserve(name.size() + 2);
  shown += QChar(kFsi);
  for (const QChar c : name) {
    if (!isDirectionControl(c)) shown += c;
  }
  shown += QChar(kPdi);
  return shown;
}

QString shownName(const QString& name, const QFontMetrics& metrics, int width) {
  return isolatedName(metrics.elidedText(name, Qt::ElideRight, width));
}

QString menuItemName(const QString& name, const QFontMetrics& metrics, int width) {
  return shownName(name, metrics, width).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace ostrel::shell
