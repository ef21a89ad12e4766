// Conflicts on a journal of ten years (3,650 days of 10 entries, made here) open in two windows,
// each a store with its recovery sheet up: one resolution until both sheets list one conflict
// fewer and the day file holds the chosen text; and opening the sheet over 50 open conflicts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/conflict_recovery.h"
#include "OstrelShell/Workspace/workspace_store.h"
#include "platform/manual_queue.h"

namespace {

using namespace nuvra;

// Together with kEntriesPerDay this gives 36,500 entries, the count the first benchmark expects
// the second store to have loaded. The benchmarks pick entries by fixed index up to 1049, so the
// product has to stay above that.
constexpr int kDays = 3650;
// Entries are stamped at 8 + e hours, here 08:15 to 17:15; more than 16 a day would pass hour 23
// and give an invalid QTime.
constexpr int kEntriesPerDay = 10;
const QDate kFirstDay(2016, 1, 1);
const QTimeZone kZone = QTimeZone::utc();

struct Workspace {
  QTemporaryDir dir;
  QString root;
  ostrel::platform::MemoryDefaults defaults;
  std::unique_ptr<ostrel::platform::ManualQueue> timers;
  ostrel::platform::NotificationCenter center;
  std::shared_ptr<ostrel::binding::records::RecordsFacade> records;
  std::shared_ptr<ostrel::binding::records::ConflictFacade> conflicts;
  std::shared_ptr<ostrel::shell::FolderMount> mount;
  std::unique_ptr<NuvraStore> one, two;  // the stores of two windows on the journal
  // Numbers the recorded conflicts across both benchmarks, so that no two share a hash or an
  // edited text.
  int recorded = 0;

  Workspace() {
    // The temporary directory is resolved rather than the folder inside it, which does not exist
    // yet: canonicalPath() returns an empty string for a missing path.
    root = QDir(dir.path()).canonicalPath() + "/folder";
    for (int d = 0; d < kDays; ++d) {
      const QDate date = kFirstDay.addDays(d);
      QList<JournalEntry> entries;
      for (int e = 0; e < kEntriesPerDay; ++e) {
        const qint64 at = QDateTime(date, QTime(8 + e, 15), kZone).toMSecsSinceEpoch();
        entries.append({newEntryId(), at, QStringLiteral("Between meetings on day %1, note %2. #work").arg(d).arg(e)});
      }
      // All ten entries fall on one UTC day, so the first one's time names the file for the whole
      // list.
      const QString path = root + '/' + NuvraArchive::dayFilePath(entries.first().createdAt, kZone, "Journal/");
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly)) std::abort();
      file.write(NuvraArchive::serializeDay(entries, entries.first().createdAt, kZone).toUtf8());
    }
    const QString database = dir.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(database);
    records = ostrel::binding::records::RecordsFacade::open(database.toStdString(), "BENCH", journalRecordTable());
    conflicts = ostrel::binding::records::ConflictFacade::open(database.toStdString());
    mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
    if (!mount->set(root)) std::abort();
    // The clock starts at 09:00 on the day after the last journal day: day 0 is 2016-01-01, the
    // last is 2025-12-28, so now is 2025-12-29 and no entry lies in the future.
    timers = std::make_unique<ostrel::platform::ManualQueue>(
        QDateTime(kFirstDay.addDays(kDays), QTime(9, 0), kZone).toMSecsSinceEpoch());
    one = makeStore();
    two = makeStore();
  }

  // Both stores get the same facades, mount, clock and notification center. The services hold
  // `this` and raw pointers into the workspace, so timers must exist before the call and the
  // workspace must not move.
  std::unique_ptr<NuvraStore> makeStore() {
    return std::make_unique<NuvraStore>(records, conflicts, mount, kZone, kRootJournalId, std::nullopt,
                                        NuvraStoreServices{[this] { return timers->nowMs(); }, timers.get(), &center});
  }

  // A disk version of the entry at `index` (newest first), as an outside edit leaves it.
  void recordConflict(qsizetype index) {
    const JournalEntry& entry = one->entries()[index];
    // A second passes per conflict, so each is recorded with a later time than the one before.
    timers->advance(1000);
    const int n = ++recorded;
    // Written straight to the shared facade, so callers follow with refreshConflicts() on the
    // stores they use. The third call, for example, stores hash "sha256:bench-3" and the body plus
    // " Edited on the laptop 3."; the hash is a label, not computed from the text.
    conflicts->record(entry.id.toStdString(), std::nullopt, QStringLiteral("sha256:bench-%1").arg(n).toStdString(),
                      (entry.body + QStringLiteral(" Edited on the laptop %1.").arg(n)).toStdString(),
                      entry.createdAt, timers->nowMs());
  }

  QString dayFileText(const JournalEntry& entry) const {
    QFile file(root + '/' + NuvraArchive::dayFilePath(entry.createdAt, kZone, "Journal/"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

// Built on first use, which must come after main has created the QApplication, and shared by both
// benchmarks. It is never deleted, so no store is torn down during exit.
Workspace& workspace() {
  static Workspace* w = new Workspace;
  return *w;
}

// Takes a copy to sort and needs at least one sample. With 20 samples the median is the 11th
// smallest and p90 the 19th; with 10 they are the 6th and the largest.
void report(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}

void BM_ResolveSeenByBothWindows(benchmark::State& state) {
  Workspace& w = workspace();
  if (w.two->entries().size() != kDays * kEntriesPerDay) state.SkipWithError("the journal did not load");
  // Two conflicts stay open beside the one resolved, so the sheets stay up.
  w.recordConflict(500);
  // Entries 500 and 600 lie outside the 1 to 20 that the loop resolves.
  w.recordConflict(600);
  w.one->refreshConflicts();
  w.two->refreshConflicts();
  ConflictRecoverySheet first(*w.one, nullptr), second(*w.two, nullptr);
  std::vector<double> ms;
  qsizetype index = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.recordConflict(++index);
    w.one->refreshConflicts();
    w.two->refreshConflicts();
    // Counted after the refresh, so it includes the new conflict: with 500, 600 and the new one
    // open, 3 rows must become 2.
    const qsizetype before = second.rows().size();
    // A copy, since the click changes the journal while the check below still needs the entry's
    // creation time.
    const JournalEntry entry = w.one->entries()[index];
    ConflictRow* row = first.row(entry.id);
    if (!row) state.SkipWithError("no row for the conflict");
    const QString theirs = row ? row->theirsText()->text() : QString();
    state.ResumeTiming();

    QElapsedTimer clock;
    clock.start();
    // click() runs directly connected slots before it returns. The row counts and the day file are
    // checked before events are processed, so work left for the event loop would fail the
    // iteration instead of escaping the time.
    row->keepTheirsButton()->click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);

    state.PauseTiming();
    if (second.rows().size() != before - 1 || first.rows().size() != before - 1) state.SkipWithError("a sheet kept the row");
    if (!w.dayFileText(entry).contains(theirs)) state.SkipWithError("the day file missed the text");
    // Events posted by the resolution are handled here, outside the measured span, so they do not
    // weigh on the next click.
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  report(state, ms);
}
BENCHMARK(BM_ResolveSeenByBothWindows)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenSheetWith50Conflicts(benchmark::State& state) {
  Workspace& w = workspace();
  // None of these overlaps the first benchmark's entries. The two conflicts that one leaves open
  // may come on top, hence the check for at least 50 and the "rows" counter.
  for (qsizetype i = 1000; i < 1050; ++i) w.recordConflict(i);
  w.one->refreshConflicts();
  if (w.one->openConflicts().size() < 50) state.SkipWithError("fewer than 50 conflicts");
  std::vector<double> ms;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    // The measured span covers building the sheet, showing it and one pass over pending events;
    // destroying it comes after the clock is read.
    auto sheet = std::make_unique<ConflictRecoverySheet>(*w.one, nullptr);
    sheet->show();
    QCoreApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
    state.counters["rows"] = static_cast<double>(sheet->rows().size());
    state.PauseTiming();
    sheet.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  report(state, ms);
}
// Nothing is resolved here, so all ten iterations open the same list.
BENCHMARK(BM_OpenSheetWith50Conflicts)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before the QApplication is constructed, because that is when Qt picks its platform plugin.
  // A non-empty value from the environment wins over "offscreen".
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
