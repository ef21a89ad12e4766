#include "Nuvra/Store/freeze_window.h"

namespace nuvra {

std::optional<qint64> FreezeWindow::nextFreezeMs(const QList<qint64>& createdAtMsValues, qint64 nowMs,
                                                 qint64 windowMs) {
  if (windowMs < 1) return std::nullopt;
  std::optional<qint64> next;
  for (const qint64 createdAt : createdAtMsValues) {
    qint64 candidate = 0;
    if (__builtin_add_overflow(createdAt, windowMs, &candidate) || candidate <= nowMs) continue;
    if (!next || candidate < *next) next = candidate;
  }
  return next;
}

double HeatmapBuckets::coverage(qint64 daysWithEntries, qint64 totalDays) {
  if (totalDays <= 0) return 0;
  return static_cast<double>(daysWithEntries) / static_cast<double>(totalDays);
}

}  // namespace nuvra
