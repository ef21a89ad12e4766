// A developer's launch argument for the start-up benchmark and the look check:
// "--screenshot <file.png>" saves the first window once it has painted, prints
// "first-paint-ms <milliseconds since 1970>" on standard output and quits.
#pragma once

#include <QStringList>

class QWidget;

namespace nuvra {

inline constexpr char kScreenshotArgument[] = "--screenshot";

// Watches `window` when the arguments ask for it; the window must not be shown yet.
void watchFirstPaint(QWidget& window, const QStringList& arguments);

}  // namespace nuvra
