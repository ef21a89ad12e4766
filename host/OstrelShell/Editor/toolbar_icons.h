// The floating toolbar's symbols, drawn by the app itself (never the desktop's icon theme).
#pragma once

#include <QColor>
#include <QIcon>

namespace ostrel::shell::ToolbarIcons {

enum class Glyph { bold, italic, strikethrough, code, link, photo, textSize, bullets, numbers, checklist, quote, braces };
QIcon icon(Glyph glyph, const QColor& color);

}  // namespace ostrel::shell::ToolbarIcons
