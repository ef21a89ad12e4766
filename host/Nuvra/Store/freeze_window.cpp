/*
 * Tells when entries freeze and how active days are, keeping no state between calls. The freeze
 * test, the clamp and the levels come from the records binding, while nextFreezeMs does its own
 * sum. That sum has to agree with the strict test in isFrozen, or a timer set from it would wake
 * too early.
 */
#include "Nuvra/Store/freeze_window.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "OstrelBinding/binding_error.h"
#include "OstrelBinding/ostrel_records.h"

namespace nuvra {

bool FreezeWindow::isFrozen(qint64 createdAtMs, qint64 nowMs, qint64 windowMs) {
  return ostrel::binding::records::isFrozen(createdAtMs, nowMs, windowMs);
}

qint64 FreezeWindow::clampWindowMs(qint64 requested) { return ostrel::binding::records::clampWindowMs(requested); }

std::optional<qint64> FreezeWindow::nextFreezeMs(const QList<qint64>& createdAtMsValues, qint64 nowMs,
                                                 qint64 windowMs) {
  if (windowMs < 1) return std::nullopt;
  std::optional<qint64> next;
  for (const qint64 createdAt : createdAtMsValues) {
    qint64 candidate = 0;
    // Created at 1000 with a window of 500, an entry is just 500 old at 1500 and freezes at 1501.
    // Either addition can overflow, so both are checked.
    if (__builtin_add_overflow(createdAt, windowMs, &candidate) || __builtin_add_overflow(candidate, 1, &candidate) ||
        candidate <= nowMs)
      continue;
    if (!next || candidate < *next) next = candidate;
  }
  return next;
}

double HeatmapBuckets::coverage(qint64 daysWithEntries, qint64 totalDays) {
  if (totalDays <= 0) return 0;
  return static_cast<double>(daysWithEntries) / static_cast<double>(totalDays);
}

QList<int> HeatmapBuckets::levels(const QList<qint64>& counts) {
  if (counts.isEmpty()) return {};
  std::vector<uint32_t> held;
  held.reserve(static_cast<size_t>(counts.size()));
  for (const qint64 count : counts) {
    // Checked before the cast, which would wrap 4294967296 to 0.
    if (count > std::numeric_limits<uint32_t>::max()) ostrel::binding::fatalError("a day count beyond 32 bits");
    held.push_back(static_cast<uint32_t>(std::max<qint64>(count, 0)));
  }
  QList<int> out;
  out.reserve(counts.size());
  for (const uint8_t level : ostrel::binding::records::bucketize(held)) out.append(level);
  return out;
}

}  // namespace nuvra
