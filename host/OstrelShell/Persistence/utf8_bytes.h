// UTF-8 bytes of a text in a buffer of their exact size. QString::toUtf8 reserves three bytes a
// character and keeps them: for a day file of several megabytes that is tens of megabytes more.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace ostrel::shell {

// The length in bytes of `text` in UTF-8; a lone surrogate counts as "?", as toUtf8 writes it.
qsizetype utf8Size(QStringView text);

// The same bytes as QString::toUtf8, allocated once at their size.
QByteArray utf8Bytes(QStringView text);

// The same for a text that may be none, taken over: the caller's text is let go once encoded.
std::optional<QByteArray> utf8BytesOf(std::optional<QString> text);

// `bytes` without one leading byte order mark, as reading them as text drops it.
QByteArrayView withoutByteOrderMark(QByteArrayView bytes);

// The same bytes again, handed to `take` in pieces of kUtf8Piece bytes (the last one shorter)
// from a buffer of that size: for a digest of a large text that allocates nothing.
constexpr qsizetype kUtf8Piece = 4096;
void forEachUtf8Piece(QStringView text, const std::function<void(QByteArrayView piece)>& take);

}  // namespace ostrel::shell
