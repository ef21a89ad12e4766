// Text from outside the app (a link, an argument) as a message quotes it: each control character
// written "\xHH", and each character that reorders, hides or breaks the text around it (format
// characters such as the bidirectional marks, overrides, joiners and tags; the line and paragraph
// separators; the invisible fillers and variation selectors) written "\uHHHH" or "\UHHHHHHHH"
// ("\xHH" below 0x100), so that on a terminal or in a window it shows and drives nothing.
#pragma once

#include <QString>

namespace nuvra {

QString escapedControls(const QString& text);

}  // namespace nuvra
