#include "Nuvra/App/shown_text.h"

namespace nuvra {

namespace {

QString escaped(char32_t c) {
  const auto hex = [c](int digits) { return QString::number(c, 16).toUpper().rightJustified(digits, QLatin1Char('0')); };
  if (c <= 0xFF) return QStringLiteral("\\x") + hex(2);
  if (c <= 0xFFFF) return QStringLiteral("\\u") + hex(4);
  return QStringLiteral("\\U") + hex(8);
}

}  // namespace

QString escapedControls(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  // By code point: format characters lie beyond the first plane too. A lone surrogate becomes U+FFFD.
  for (const char32_t c : text.toUcs4()) {
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_Control || category == QChar::Other_Format) {
      shown += escaped(c);
    } else {
      shown += QString::fromUcs4(&c, 1);
    }
  }
  return shown;
}

}  // namespace nuvra
