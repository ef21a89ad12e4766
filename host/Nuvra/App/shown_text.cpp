#include "Nuvra/App/shown_text.h"

namespace nuvra {

namespace {

QString escaped(char32_t c) {
  const auto hex = [c](int digits) { return QString::number(c, 16).toUpper().rightJustified(digits, QLatin1Char('0')); };
  if (c <= 0xFF) return QStringLiteral("\\x") + hex(2);
  if (c <= 0xFFFF) return QStringLiteral("\\u") + hex(4);
  return QStringLiteral("\\U") + hex(8);
}

// Characters that show nothing although they are letters or marks, not format characters: the
// Hangul fillers, the combining grapheme joiner, the Khmer and Mongolian invisibles and the
// variation selectors.
bool invisible(char32_t c) {
  return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) ||
         c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool shownEscaped(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return invisible(c);
  }
}

}  // namespace

QString escapedControls(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  // By code point: format characters lie beyond the first plane too. A lone surrogate becomes U+FFFD.
  for (const char32_t c : text.toUcs4()) {
    shown += shownEscaped(c) ? escaped(c) : QString::fromUcs4(&c, 1);
  }
  return shown;
}

}  // namespace nuvra
