// UTF-8 bytes of a text in a buffer of their exact size. QString::toUtf8 reserves three bytes a
// character and keeps them: for a day file of several megabytes that is tens of megabytes more.
#pragma once

#include <QByteArray>
#include <QStringView>

namespace ostrel::shell {

// The length in bytes of `text` in UTF-8; a lone surrogate counts as "?", as toUtf8 writes it.
qsizetype utf8Size(QStringView text);

// The same bytes as QString::toUtf8, allocated once at their size.
QByteArray utf8Bytes(QStringView text);

}  // namespace ostrel::shell
