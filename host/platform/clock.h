// Wall-clock time in milliseconds since 1970 UTC, replaceable in tests.
#pragma once

#include <QDateTime>
#include <functional>

namespace ostrel::platform {

using NowMs = std::function<qint64()>;

inline qint64 wallClockMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace ostrel::platform
