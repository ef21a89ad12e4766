// The freeze window: an entry older than the window is frozen, and a day whose latest entry is
// frozen is shown sealed. Pure functions over milliseconds since 1970 UTC.
#pragma once

#include <QList>
#include <QtGlobal>
#include <optional>

namespace nuvra::FreezeWindow {

inline constexpr qint64 kDefaultMs = 86'400'000;  // the window in use: 24 hours
inline constexpr qint64 kMinMs = 3'600'000;
inline constexpr qint64 kMaxMs = 604'800'000;

// True when the entry is strictly older than the window; never for a window below 1.
bool isFrozen(qint64 createdAtMs, qint64 nowMs, qint64 windowMs);

// 0 stays 0; any other window is held to kMinMs ..= kMaxMs.
qint64 clampWindowMs(qint64 requested);

// The next instant after `nowMs` at which one more entry is frozen: its creation time plus the
// window plus 1 ms, as frozen means strictly older. Nothing for a window below 1, for no entries,
// or when every entry has frozen. A sum beyond 64 bits is skipped.
std::optional<qint64> nextFreezeMs(const QList<qint64>& createdAtMsValues, qint64 nowMs, qint64 windowMs);

}  // namespace nuvra::FreezeWindow

namespace nuvra::HeatmapBuckets {

// The share of days with entries; 0 when there are no days. Not clamped.
double coverage(qint64 daysWithEntries, qint64 totalDays);

// One activity level 0..4 per daily entry count, by the quartiles of the non-zero counts; a
// negative count is 0. A count beyond 32 bits stops the program: no day holds that many entries.
QList<int> levels(const QList<qint64>& counts);

}  // namespace nuvra::HeatmapBuckets
