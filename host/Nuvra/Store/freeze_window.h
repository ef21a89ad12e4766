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

// The earliest creation time plus window that lies strictly after `nowMs`; nothing for a window
// below 1, for no entries, or when every entry has frozen. A sum beyond 64 bits is skipped.
std::optional<qint64> nextFreezeMs(const QList<qint64>& createdAtMsValues, qint64 nowMs, qint64 windowMs);

}  // namespace nuvra::FreezeWindow

namespace nuvra::HeatmapBuckets {

// The share of days with entries; 0 when there are no days. Not clamped.
double coverage(qint64 daysWithEntries, qint64 totalDays);

}  // namespace nuvra::HeatmapBuckets
