/*
 * Encodes UTF-16 text as UTF-8. One walk over the scalars serves both the count and the writing,
 * so the size computed first matches the bytes written after it, and the piecewise form yields the
 * same bytes through a fixed stack buffer.
 */
#include "OstrelShell/Persistence/utf8_bytes.h"

#include <utility>

namespace ostrel::shell {
namespace {

// Calls `visit` with each scalar of `text`, a lone surrogate as "?", as toUtf8 writes it.
template <class Visit>
void forEachScalar(QStringView text, Visit visit) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      // The increment consumes the low surrogate; the loop's own step then passes the pair.
      visit(QChar::surrogateToUcs4(c, text[++i].unicode()));
    } else {
      visit(QChar::isSurrogate(c) ? char32_t{'?'} : char32_t{c});
    }
  }
}

int bytesOf(char32_t scalar) { return scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4; }

}  // namespace

qsizetype utf8Size(QStringView text) {
  qsizetype size = 0;
  forEachScalar(text, [&](char32_t scalar) { size += bytesOf(scalar); });
  return size;
}

// Calls `put` with each byte of `text` in UTF-8, as toUtf8 writes them.
template <class Put>
void forEachByte(QStringView text, Put put) {
  forEachScalar(text, [&](char32_t s) {
    const int n = bytesOf(s);
    if (n == 1) {
      put(static_cast<char>(s));
      return;
    }
    static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // For U+00E9, n is 2: 0xC0 | 3 gives 0xC3, and the loop below adds 0x80 | 0x29, which is 0xA9.
    put(static_cast<char>(kLead[n] | (s >> (6 * (n - 1)))));
    for (int k = n - 2; k >= 0; --k) put(static_cast<char>(0x80 | ((s >> (6 * k)) & 0x3F)));
  });
}

QByteArray utf8Bytes(QStringView text) {
  // The writes below are unchecked, so bytesOf must agree exactly with what forEachByte puts out.
  QByteArray bytes(utf8Size(text), Qt::Uninitialized);
  char* out = bytes.data();
  forEachByte(text, [&](char c) { *out++ = c; });
  return bytes;
}

std::optional<QByteArray> utf8BytesOf(std::optional<QString> text) {
  return text ? std::optional(utf8Bytes(*text)) : std::nullopt;
}

QByteArrayView withoutByteOrderMark(QByteArrayView bytes) {
  return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

void forEachUtf8Piece(QStringView text, const std::function<void(QByteArrayView piece)>& take) {
  char piece[kUtf8Piece];
  qsizetype used = 0;
  forEachByte(text, [&](char c) {
    piece[used++] = c;
    // The view points into the reused buffer, so `take` must finish with it before returning.
    if (used == kUtf8Piece) take(QByteArrayView(piece, std::exchange(used, 0)));
  });
  if (used) take(QByteArrayView(piece, used));
}

}  // namespace ostrel::shell
