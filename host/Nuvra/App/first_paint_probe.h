// A developer's launch argument for the start-up benchmark and the look check:
// "--screenshot <file.png>" prints "first-paint-ms <milliseconds since 1970>" on standard output
// once the first window has painted, then saves a picture of it as soon as the store has taken in
// its folder (a large one is read after the window shows) and quits. Just before the picture it
// prints "longest-gap-ms <wall> <processor>", the longest stretch the main thread went without
// coming back to its event loop since the first paint (MainThreadGaps), and "accessibility 1"
// when a screen reader's bridge was serving the window ("accessibility 0" else).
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
