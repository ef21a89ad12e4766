// Text from outside the app (a link, an argument) as a message quotes it: each control character
// written "\xHH", so that on a terminal or in a window it shows and drives nothing.
#pragma once

#include <QString>

namespace nuvra {

QString escapedControls(const QString& text);

}  // namespace nuvra
