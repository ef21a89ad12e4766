// A developer's launch argument for the start-up benchmark and the look check:
// "--screenshot <file.png>" prints "first-paint-ms <milliseconds since 1970>" on standard output
// once the first window has painted, then saves a picture of it as soon as the store has taken in
// its folder (a large one is read after the window shows) and quits.
#pragma once

#include <QStringList>

class QWidget;

namespace nuvra {

class NuvraStore;

inline constexpr char kScreenshotArgument[] = "--screenshot";

// Watches `window`, which shows `store`, when the arguments ask for it; the window must not be
// shown yet.
void watchFirstPaint(QWidget& window, const NuvraStore& store, const QStringList& arguments);

}  // namespace nuvra
