// Ten years of ten entries a day, each a few lines of markdown, ending at `now`: the journal the
// window benchmarks paint.
#ifndef NUVRA_BENCH_TEN_YEARS_H
#define NUVRA_BENCH_TEN_YEARS_H

#include <QList>
#include <QString>

#include "Nuvra/Model/journal_entry.h"

namespace nuvra::bench {

inline constexpr int kTenYearsDays = 3650;
inline constexpr int kTenYearsEntriesPerDay = 10;

inline QList<JournalEntry> tenYearsOfEntries(qint64 now) {
  constexpr qint64 kDayMs = 86'400'000;
  QList<JournalEntry> entries;
  entries.reserve(kTenYearsDays * kTenYearsEntriesPerDay);
  for (int d = 0; d < kTenYearsDays; ++d) {
    for (int i = 0; i < kTenYearsEntriesPerDay; ++i) {
      entries.append({newEntryId(), now - kDayMs * d - 3'600'000LL * i - 60'000,
                      QStringLiteral("**Notes %1**\nA line of the day with a #tag and `code`, some *emphasis*.").arg(i)});
    }
  }
  return entries;
}

}  // namespace nuvra::bench

#endif  // NUVRA_BENCH_TEN_YEARS_H
