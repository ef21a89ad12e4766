// Taking in a large day file behind the window, as the app does at start: a day file holding one
// entry of 20 MB (refused, left as it is) and a day of 50,000 small entries (taken in). Reported
// per case: the read on the mount's queue until applied, the longest the main thread waited for a
// save made meanwhile and in the three seconds after, while what the read did not see is written
// (how long the window stops responding), and the process's peak memory; the CPU time is the main
// thread's. Run one case per process for a peak that is the case's own:
//   bench_ingest --benchmark_filter=Refused20MB ; bench_ingest --benchmark_filter=FiftyThousand
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/nuvra_store.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace {

using namespace nuvra;

const QTimeZone kUtc = QTimeZone::utc();
const qint64 kDayMs = QDateTime(QDate(2026, 3, 5), QTime(0, 0), kUtc).toMSecsSinceEpoch();

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

struct Workspace {
  QTemporaryDir dir;
  QString root;
  ostrel::platform::MemoryDefaults defaults;
  std::shared_ptr<ostrel::binding::records::RecordsFacade> records;
  std::shared_ptr<ostrel::binding::records::ConflictFacade> conflicts;
  std::shared_ptr<ostrel::shell::FolderMount> mount;
  std::unique_ptr<NuvraStore> store;
  QString dayPath = NuvraArchive::dayFilePath(kDayMs, kUtc, "Journal/");

  Workspace() {
    root = QDir(dir.path()).canonicalPath() + "/folder";
    QDir().mkpath(root);
    const QString database = dir.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(database);
    records = ostrel::binding::records::RecordsFacade::open(database.toStdString(), "BENCH", journalRecordTable());
    conflicts = ostrel::binding::records::ConflictFacade::open(database.toStdString());
    defaults.setValue("nuvra.folderMount", root);
  }

  void putDay(const QList<JournalEntry>& entries) {
    const QString path = root + '/' + dayPath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(NuvraArchive::serializeDay(entries, kDayMs, kUtc).toUtf8());
  }

  // Starts the store as the app does, its first read of the folder on the mount's queue behind the
  // window, while the main thread saves an entry every 10 ms until three seconds after the read was
  // applied; the longest save is the longest the window stopped responding.
  void ingest(benchmark::State& state) {
    constexpr qint64 kAfterReadNs = 3'000'000'000;
    // Mounted once the day file is there, as at a start: its writing is no outside change.
    mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
    QElapsedTimer clock;
    clock.start();
    NuvraStoreServices services;
    store = std::make_unique<NuvraStore>(records, conflicts, mount, kUtc, kRootJournalId, std::nullopt, services);
    qint64 longestSaveNs = clock.nsecsElapsed();  // the window shows once the store is made
    std::optional<qint64> appliedNs;
    for (int i = 0; !appliedNs || clock.nsecsElapsed() - *appliedNs < kAfterReadNs; ++i) {
      QElapsedTimer save;
      save.start();
      store->save(QStringLiteral("typed meanwhile %1").arg(i), kDayMs + 3'600'000 + i);
      QCoreApplication::processEvents();
      longestSaveNs = std::max(longestSaveNs, save.nsecsElapsed());
      if (!appliedNs && !store->readingFolder()) appliedNs = clock.nsecsElapsed();
      QThread::msleep(10);
    }
    const qint64 ingestNs = *appliedNs;
    QCoreApplication::processEvents();
    state.SetIterationTime(ingestNs / 1e9);
    state.counters["ingest_s"] = ingestNs / 1e9;
    state.counters["longest_save_s"] = longestSaveNs / 1e9;
    state.counters["peak_MB"] = peakMegabytes();
  }
};

void Refused20MB(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Workspace workspace;
    workspace.putDay({{newEntryId(), kDayMs + 60'000, QString(20'000'000, 'w')}});
    state.ResumeTiming();
    workspace.ingest(state);
    if (workspace.store->notTakenIn().size() != 1) state.SkipWithError("the file was taken in");
  }
}
BENCHMARK(Refused20MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void FiftyThousand(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Workspace workspace;
    QList<JournalEntry> entries;
    entries.reserve(50'000);
    for (int i = 0; i < 50'000; ++i) {
      entries.append({newEntryId(), kDayMs + i, QStringLiteral("A small entry, number %1. #bench").arg(i)});
    }
    workspace.putDay(entries);
    state.ResumeTiming();
    workspace.ingest(state);
    if (workspace.store->entries().size() < 50'000) state.SkipWithError("not taken in");
  }
}
BENCHMARK(FiftyThousand)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
