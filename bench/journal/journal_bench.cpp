// The journal store at scale: the first mount of ten years of day files (3,650 days of 10 entries,
// made here) taken in whole, saving one entry into the journal of 36,500 entries that results, and
// one day file edited outside the app taken in, in that journal and in one of 300 entries, in turn.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/nuvra_store.h"
#include "OstrelBinding/binding.h"
#include "bench/event_loop.h"
#include "OstrelShell/Workspace/workspace_store.h"
#include "platform/manual_queue.h"

namespace {

using namespace nuvra;

constexpr int kDays = 3650;
constexpr int kEntriesPerDay = 10;
const QDate kFirstDay(2016, 1, 1);

// Outside changes are handed to the store by the benchmark itself, never by a watch running
// beside it.
class NoWatch final : public ostrel::platform::FileWatcher {};

// One workspace: the day files, the database, the mount and, once mounted, the store.
struct Workspace {
  QTemporaryDir dir;
  QString root;
  ostrel::platform::MemoryDefaults defaults;
  std::unique_ptr<ostrel::platform::ManualQueue> timers;
  std::shared_ptr<ostrel::binding::records::RecordsFacade> records;
  std::shared_ptr<ostrel::binding::records::ConflictFacade> conflicts;
  std::shared_ptr<ostrel::shell::FolderMount> mount;
  std::unique_ptr<NuvraStore> store;
  double ingestSeconds = 0;

  int days;

  explicit Workspace(int dayCount = kDays) : days(dayCount) {
    root = QDir(dir.path()).canonicalPath() + "/folder";
    const QTimeZone utc = QTimeZone::utc();
    for (int d = 0; d < days; ++d) {
      const QDate date = kFirstDay.addDays(d);
      QList<JournalEntry> entries;
      for (int e = 0; e < kEntriesPerDay; ++e) {
        const qint64 at = QDateTime(date, QTime(8 + e, 15), utc).toMSecsSinceEpoch();
        entries.append({newEntryId(), at,
                        QStringLiteral("**Note %1**\nBetween meetings on day %2 I wrote a few lines about the "
                                       "build and the walk home. #day%3 #work")
                            .arg(e)
                            .arg(d)
                            .arg(d % 30)});
      }
      const QString path = root + '/' + NuvraArchive::dayFilePath(entries.first().createdAt, utc, "Journal/");
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly)) std::abort();
      file.write(NuvraArchive::serializeDay(entries, entries.first().createdAt, utc).toUtf8());
    }
    const QString database = dir.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(database);
    records = ostrel::binding::records::RecordsFacade::open(database.toStdString(), "BENCH", journalRecordTable());
    conflicts = ostrel::binding::records::ConflictFacade::open(database.toStdString());
    ostrel::shell::FolderMountServices services;
    services.startWatcher = [](const QString&, ostrel::platform::SerialQueue&, ostrel::platform::FileBatchHandler) {
      return std::make_unique<NoWatch>();
    };
    mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults, std::move(services));
    if (!mount->set(root)) std::abort();
  }

  void mountStore() {
    timers = std::make_unique<ostrel::platform::ManualQueue>(
        QDateTime(kFirstDay.addDays(days), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    QElapsedTimer clock;
    clock.start();
    store = std::make_unique<NuvraStore>(records, conflicts, mount, QTimeZone::utc(), kRootJournalId, std::nullopt,
                                         NuvraStoreServices{[this] { return timers->nowMs(); }, timers.get(), nullptr});
    bench::loopUntil([this] { return !store->readingFolder() && store->entries().size() >= days * kEntriesPerDay; },
                    600'000);
    ingestSeconds = clock.nsecsElapsed() / 1e9;
  }

  // Waits until the first mount is behind the store and the disk, as it is long before a person
  // edits a day of it. Once the read shows, every day file is compared with its day on the mount's
  // event queue, 3,650 of them here, and an edit meanwhile waits for the days at hand: the queue's
  // thread is quiet once it spends almost nothing of a tenth of a second. Then what the mount and
  // this workspace wrote is flushed, which the edit's sync would otherwise wait behind.
  void settle() {
    auto clock = std::make_shared<std::optional<clockid_t>>();
    mount->post([clock] {
      clockid_t id = CLOCK_THREAD_CPUTIME_ID;  // unknown: the main thread's, and the wait ends at once
      pthread_getcpuclockid(pthread_self(), &id);
      // Kept on the main thread, through its queue, which wakes its loop.
      QMetaObject::invokeMethod(QCoreApplication::instance(), [clock, id] { *clock = id; }, Qt::QueuedConnection);
    });
    if (!bench::loopUntil([&] { return clock->has_value(); }, 60'000)) return;
    const auto busyMs = [id = **clock] {
      timespec t{};
      clock_gettime(id, &t);
      return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    for (int i = 0; i < 600; ++i) {
      const double before = busyMs();
      bench::loopFor(100);
      if (busyMs() - before < 2) break;
    }
    ::sync();
  }
};

// Calls made so far across the C interface of the records and markdown libraries, the two a save uses.
uint64_t coreCalls() {
  using ostrel::binding::bindingOf;
  return bindingOf<ostrel::abi::records::Library>().calls.load() +
         bindingOf<ostrel::abi::markdown::Library>().calls.load();
}

// The mounted workspaces the benchmarks share, by day count; main empties it before the
// application ends, so no workspace is left in the temporary folder.
std::map<int, std::unique_ptr<Workspace>>& sharedWorkspaces() {
  static std::map<int, std::unique_ptr<Workspace>> workspaces;
  return workspaces;
}

Workspace& mounted(int days = kDays) {
  std::unique_ptr<Workspace>& slot = sharedWorkspaces()[days];
  if (!slot) {
    slot = std::make_unique<Workspace>(days);
    slot->mountStore();
  }
  return *slot;
}

void BM_FirstMountIngest(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Workspace workspace;
    state.ResumeTiming();
    workspace.mountStore();
    state.SetIterationTime(workspace.ingestSeconds);
    if (workspace.store->entries().size() != kDays * kEntriesPerDay) state.SkipWithError("not every entry came in");
    state.counters["entries"] = static_cast<double>(workspace.store->entries().size());
    state.counters["entries_per_s"] = workspace.store->entries().size() / workspace.ingestSeconds;
  }
}
BENCHMARK(BM_FirstMountIngest)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SaveIntoTenYears(benchmark::State& state) {
  Workspace& w = mounted();
  if (w.store->entries().size() < kDays * kEntriesPerDay) state.SkipWithError("the journal did not load");
  std::vector<double> ms, calls;
  qint64 at = w.timers->nowMs();
  for (auto _ : state) {
    const uint64_t callsBefore = coreCalls();
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(w.store->save(QStringLiteral("A new thought at %1 #bench").arg(at), at));
    if (!bench::loopUntil([&] { return w.store->pendingIds().isEmpty(); }, 10'000)) return state.SkipWithError("not stored");
    const double seconds = clock.nsecsElapsed() / 1e9;
    calls.push_back(static_cast<double>(coreCalls() - callsBefore));
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
    at += 60'000;
  }
  // The day saved into grows by one entry a save: the calls of the first and the last save tell
  // whether a save costs more calls in a fuller day.
  state.counters["core_calls_first"] = calls.front();
  state.counters["core_calls_last"] = calls.back();
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["journal_entries"] = static_cast<double>(w.store->entries().size());
}
BENCHMARK(BM_SaveIntoTenYears)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// Another program changes the body of one entry in a day file in the middle of the journal; the
// milliseconds from the store being told until its entries hold the new body, none when they do not.
std::optional<double> outsideEdit(Workspace& w, int round) {
  const QTimeZone utc = QTimeZone::utc();
  const qint64 at = QDateTime(kFirstDay.addDays(w.days / 2), QTime(12, 0), utc).toMSecsSinceEpoch();
  const QString path = NuvraArchive::dayFilePath(at, utc, "Journal/");
  // As a person edits it: the body changes, the block keeps the revision it was written with.
  const auto firstBody = [&] {
    const QList<JournalEntry> day = w.store->entriesOn(at, utc);
    return day.isEmpty() ? QString() : day.first().body;
  };
  const QString old = firstBody();
  if (old.isEmpty()) return std::nullopt;
  const QString body = QStringLiteral("Edited elsewhere, round %1 #outside").arg(round);
  QFile current(w.root + '/' + path);
  if (!current.open(QIODevice::ReadOnly)) std::abort();
  const QString text = QString::fromUtf8(current.readAll()).replace(old, body);
  QSaveFile file(w.root + '/' + path);
  if (!file.open(QIODevice::WriteOnly)) std::abort();
  file.write(text.toUtf8());
  if (!file.commit()) std::abort();

  QElapsedTimer clock;
  clock.start();
  w.store->takeOutsideChanges({path});
  if (!bench::loopUntil([&] { return firstBody() == body; }, 10'000)) return std::nullopt;
  return clock.nsecsElapsed() / 1e6;
}

// The same edit in a journal of 300 entries and in one of 36,500, in turn, each settled first.
void BM_OutsideEditOfOneDay(benchmark::State& state) {
  const std::vector<int> days{30, kDays};
  for (const int d : days) mounted(d).settle();
  std::vector<std::vector<double>> ms(days.size());
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (size_t i = 0; i < days.size(); ++i) {
      const std::optional<double> edit = outsideEdit(mounted(days[i]), round);
      if (!edit) return state.SkipWithError("the edit was not taken in");
      ms[i].push_back(*edit);
    }
    state.SetIterationTime(ms.back().back() / 1e3);
  }
  std::vector<double> medians;
  for (size_t i = 0; i < days.size(); ++i) {
    std::sort(ms[i].begin(), ms[i].end());
    medians.push_back(ms[i][ms[i].size() / 2]);
    state.counters["median_ms_" + std::to_string(days[i] * kEntriesPerDay)] = medians.back();
  }
  state.counters["ratio"] = medians.back() / medians.front();
}
BENCHMARK(BM_OutsideEditOfOneDay)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sharedWorkspaces().clear();
  return 0;
}
