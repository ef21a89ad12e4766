// A developer's launch argument for the start-up benchmarks and the look check:
// "--screenshot <file.png>" prints "first-paint-ms <milliseconds since 1970>" on standard output
// once the first window has painted, then, as soon as the store has taken in its folder (a large
// one is read after the window shows), "read-done-ms <milliseconds since 1970>". It waits for the
// process to go idle (a quarter of a second using under a tenth of a core and writing nothing, with
// no thread waiting on the disk at its end; at most two minutes)
// and prints "idle-after-ms <milliseconds after read-done>", then "longest-gap-ms <wall>
// <processor>", the longest stretch the main thread went without coming back to its event loop
// since the first paint (MainThreadGaps), "accessibility 1" when a screen reader's bridge was
// serving the window ("accessibility 0" else), "peak-rss-kb <kilobytes>", the process's peak
// resident memory, and "idle-rss-kb <kilobytes>", its resident memory once idle; then it saves a
// picture of the window and quits.
#pragma once

#include <QStringList>

class QWidget;

namespace nuvra {

class JournalFace;

inline constexpr char kScreenshotArgument[] = "--screenshot";

// Watches `window`, which shows `store`, when the arguments ask for it; the window must not be
// shown yet.
void watchFirstPaint(QWidget& window, const JournalFace& store, const QStringList& arguments);

}  // namespace nuvra
