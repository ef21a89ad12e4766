// Text from outside the app (a link, an argument) as a message quotes it: each control character
// written "\xHH", and each format character, which reorders or hides the text around it (the
// bidirectional marks and overrides, joiners, tags), written "\uHHHH" or "\UHHHHHHHH" ("\xHH" below
// 0x100), so that on a terminal or in a window it shows and drives nothing.
#pragma once

#include <QString>

namespace nuvra {

QString escapedControls(const QString& text);

}  // namespace nuvra
