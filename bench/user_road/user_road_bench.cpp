// The user's road in the running app, offscreen, each start a new user's first on a fresh copy of
// a folder of day files (the program itself, started with "--screenshot", which reports its own
// figures; NUVRA_APP names another build of it):
// - FirstMountTenYears: 3,650 day files of 10 entries, from launch until the window shows today
//   and the database holds every entry. Target: at least 10,000 entries/s, the main thread never
//   away from its event loop over 50 ms meanwhile.
// - FirstMountAgainstFloor: the same first start against first_mount_floor on the same files, in
//   turn: a plain scan inserting every entry's row and full-text row in one transaction. Target:
//   app_over_floor at most 2.
// - FirstMountAgainstRowsFloor: the same, against first_mount_floor writing the rows the app keeps
//   for each entry (document, revision, tags, full-text row) into the app's own empty database, in
//   one transaction: how far the app is from what its schema allows. Reported, no target.
// - RewriteAgainstFloor: the same ten years spaced by hand, so that the app rewrites every file in
//   its own form, against first_mount_floor that also rewrites every file atomically (temp file,
//   fsync, rename, one folder fsync per folder), in turn. app_ms runs from launch until the app is
//   idle, checked to have left every file in its form. Target: app_over_floor at most 1.5.
// - BigDay: one day file of 50,000 entries against the same count over 5,000 day files, started
//   in turn (A B A B). Targets: big_ms within 2x spread_ms, the app idle again within 2 s after
//   the folder is taken in, a peak under 300 MB.
// - BusyDay: in this process, a window on today's day file of 20 and of 500 entries, in turn;
//   each takes saves through the composer, one a turn of 100 ms. Reported: the processor time and
//   the resident memory each save adds, which should not grow with the entries shown today.
// - TenYearsEdits: in this process, windows on a folder of 30 days and of 3,650 days of 10 entries
//   each. One day file in the middle of each journal edited by another program, in turn (A B A B):
//   the time from the store being handed the change until the window has laid out and painted it;
//   the watch's own latency is left out. Then a save through the composer of each, timed from the
//   click until the window has painted the new entry. Targets: edit_ratio under 1.5, save_36500_ms
//   under 5.
// Counters: times are medians over the runs; gaps, idle times and peaks the largest.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QDirIterator>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/tests/session_store.h"
#include "platform/defaults.h"

namespace {

using namespace nuvra;

constexpr int kRunLimitMs = 10 * 60 * 1000;

QString appBinary() { return qEnvironmentVariable("NUVRA_APP", QStringLiteral(NUVRA_BINARY)); }

// A folder of `days` day files ending yesterday, `perDay` entries each, made once per shape.
QString madeFolder(int days, int perDay) {
  static QTemporaryDir dir;
  static QHash<QString, QString> made;
  const QString key = QStringLiteral("%1x%2").arg(days).arg(perDay);
  if (!made.contains(key)) {
    const QString path = dir.filePath(key);
    if (QProcess::execute(MAKE_DAY_FILES, {path, QString::number(days), QString::number(perDay)}) != 0) {
      qFatal("make_day_files failed");
    }
    made.insert(key, path);
  }
  return made.value(key);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Processor time of the waited-for child processes so far, user and system.
double childrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double largest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// One first start of the program on a copy of `source`, as a new user whose folder it is.
struct Start {
  double doneMs = 0;       // launch to the folder taken in
  double idleAfterMs = 0;  // the folder taken in to the process idle
  double gapMs = 0;        // the main thread's longest stretch away from its event loop, wall time
  double gapCpuMs = 0;     // the same in its own processor time
  double peakMb = 0;
  double cpuMs = 0;  // the program's processor time, launch to exit
};

// `check`, when given, looks at the folder once the program has quit: an answer is what is wrong.
std::optional<Start> firstStart(const QString& source, QString& error,
                                const std::function<QString(const QString& folder)>& check = {}) {
  QTemporaryDir home;
  const QString folder = home.filePath("journal");
  if (QProcess::execute("cp", {"-a", source, folder}) != 0 || !QDir().mkpath(home.filePath(".config/Brackwheel")) ||
      !QDir().mkpath(home.filePath("run"))) {
    error = QStringLiteral("the home cannot be laid out");
    return std::nullopt;
  }
  QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QSettings(home.filePath(".config/Brackwheel/nuvra.conf"), QSettings::IniFormat).setValue("nuvra.folderMount", folder);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home.path());
  environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"}) {
    environment.remove(name);
  }
  QProcess program;
  program.setProcessEnvironment(environment);
  const double cpuBeforeMs = childrenCpuMs();
  const qint64 launchedMs = QDateTime::currentMSecsSinceEpoch();
  program.start(appBinary(), {"--screenshot", home.filePath("window.png")});
  if (!program.waitForFinished(kRunLimitMs) || program.exitCode() != 0) {
    error = QStringLiteral("the program did not take the folder in");
    return std::nullopt;
  }
  Start start;
  start.cpuMs = childrenCpuMs() - cpuBeforeMs;
  qint64 doneMs = 0;
  for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() == 2 && words[0] == "read-done-ms") doneMs = words[1].toLongLong();
    if (words.size() == 2 && words[0] == "idle-after-ms") start.idleAfterMs = words[1].toDouble();
    if (words.size() == 3 && words[0] == "longest-gap-ms") {
      start.gapMs = words[1].toDouble();
      start.gapCpuMs = words[2].toDouble();
    }
    if (words.size() == 2 && words[0] == "peak-rss-kb") start.peakMb = words[1].toDouble() / 1024;
  }
  if (doneMs == 0 || start.peakMb == 0) {
    error = QStringLiteral("the program printed no figures");
    return std::nullopt;
  }
  start.doneMs = static_cast<double>(doneMs - launchedMs);
  if (check && !(error = check(folder)).isEmpty()) return std::nullopt;
  return start;
}

// The starts of one kind of folder, reported under `prefix`.
struct Starts {
  std::vector<double> doneMs, idleAfterMs, gapMs, gapCpuMs, peakMb;

  void add(const Start& start) {
    doneMs.push_back(start.doneMs);
    idleAfterMs.push_back(start.idleAfterMs);
    gapMs.push_back(start.gapMs);
    gapCpuMs.push_back(start.gapCpuMs);
    peakMb.push_back(start.peakMb);
  }

  void report(benchmark::State& state, const std::string& prefix) const {
    state.counters[prefix + "ms"] = median(doneMs);
    state.counters[prefix + "idle_after_ms"] = largest(idleAfterMs);
    state.counters[prefix + "longest_gap_ms"] = largest(gapMs);
    state.counters[prefix + "longest_gap_cpu_ms"] = largest(gapCpuMs);
    state.counters[prefix + "peak_rss_mb"] = largest(peakMb);
  }
};

void BM_FirstMountTenYears(benchmark::State& state) {
  constexpr int kDays = 3650;
  constexpr int kPerDay = 10;
  const QString source = madeFolder(kDays, kPerDay);
  Starts starts;
  for (auto _ : state) {
    QString error;
    const std::optional<Start> start = firstStart(source, error);
    if (!start) return state.SkipWithError(error.toStdString().c_str());
    state.SetIterationTime(start->doneMs / 1e3);
    starts.add(*start);
  }
  starts.report(state, "");
  state.counters["entries_per_s"] = kDays * kPerDay / (median(starts.doneMs) / 1e3);
}
BENCHMARK(BM_FirstMountTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor program's run on a fresh copy of `source`: from launch to exit, wall and processor time.
struct FloorRun {
  double ms = 0, cpuMs = 0;
};
// `database`, when given, is copied for the program to write into.
std::optional<FloorRun> floorRun(const QString& source, QString& error, const QStringList& mode = {},
                                 const QString& database = {}) {
  QTemporaryDir home;
  const QString folder = home.filePath("journal");
  if (QProcess::execute("cp", {"-a", source, folder}) != 0 ||
      (!database.isEmpty() && !QFile::copy(database, home.filePath("floor.sqlite")))) {
    error = QStringLiteral("the folder cannot be copied");
    return std::nullopt;
  }
  QProcess program;
  const double cpuBeforeMs = childrenCpuMs();
  QElapsedTimer clock;
  clock.start();
  program.start(FIRST_MOUNT_FLOOR, QStringList{folder, home.filePath("floor.sqlite")} + mode);
  if (!program.waitForFinished(kRunLimitMs) || program.exitCode() != 0) {
    error = QStringLiteral("the floor program failed");
    return std::nullopt;
  }
  return FloorRun{static_cast<double>(clock.nsecsElapsed()) / 1e6, childrenCpuMs() - cpuBeforeMs};
}

// The first start on ten years against the floor program on the same files, in turn (A B B A):
// floor_ms, app_ms (launch until the database holds every entry) and app_over_floor, medians; also
// each one's processor time (the app's up to its exit, after the window went idle), which a busy
// machine disturbs less.
// The app on `source` and the floor program (`mode`) in turn, floor first every other time; the
// app's time runs to the folder taken in, or with `untilIdle` on to the process idle.
void againstFloor(benchmark::State& state, const QString& source, const QStringList& mode, bool untilIdle,
                  const std::function<QString(const QString& folder)>& check = {}, const QString& database = {}) {
  std::vector<double> floorMs, appMs, floorCpuMs, appCpuMs;
  for (auto _ : state) {
    QString error;
    std::optional<FloorRun> floor;
    std::optional<Start> app;
    const bool floorFirst = floorMs.size() % 2 == 0;
    if (floorFirst) floor = floorRun(source, error, mode, database);
    if (!floorFirst || floor) app = firstStart(source, error, check);
    if (!floorFirst && app) floor = floorRun(source, error, mode, database);
    if (!floor || !app) return state.SkipWithError(error.toStdString().c_str());
    const double ms = app->doneMs + (untilIdle ? app->idleAfterMs : 0);
    state.SetIterationTime(ms / 1e3);
    floorMs.push_back(floor->ms);
    floorCpuMs.push_back(floor->cpuMs);
    appMs.push_back(ms);
    appCpuMs.push_back(app->cpuMs);
  }
  state.counters["floor_ms"] = median(floorMs);
  state.counters["app_ms"] = median(appMs);
  state.counters["app_over_floor"] = median(appMs) / median(floorMs);
  state.counters["floor_cpu_ms"] = median(floorCpuMs);
  state.counters["app_cpu_ms"] = median(appCpuMs);
}

void BM_FirstMountAgainstFloor(benchmark::State& state) { againstFloor(state, madeFolder(3650, 10), {}, false); }
BENCHMARK(BM_FirstMountAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The database the app makes on a first start over an empty folder: its schema, no entries.
QString emptyAppDatabase() {
  static QTemporaryDir dir;
  const QString made = dir.filePath("empty.wheel");
  if (QFileInfo::exists(made)) return made;
  QTemporaryDir empty;
  QString error;
  const auto kept = [&](const QString& folder) {
    const QString database = QDir(folder).filePath("../.local/share/Brackwheel/workspace.wheel");
    return QFile::copy(database, made) ? QString() : QStringLiteral("no database at ") + database;
  };
  if (!firstStart(empty.path(), error, kept)) qFatal("cannot make an empty database: %s", qPrintable(error));
  return made;
}

void BM_FirstMountAgainstRowsFloor(benchmark::State& state) {
  againstFloor(state, madeFolder(3650, 10), {"rows"}, false, {}, emptyAppDatabase());
}
BENCHMARK(BM_FirstMountAgainstRowsFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_BigDay(benchmark::State& state) {
  const QString big = madeFolder(1, 50'000);
  const QString spread = madeFolder(5'000, 10);
  Starts bigStarts, spreadStarts;
  for (auto _ : state) {
    QString error;
    const std::optional<Start> one = firstStart(big, error);
    if (!one) return state.SkipWithError(("one day: " + error).toStdString().c_str());
    const std::optional<Start> many = firstStart(spread, error);
    if (!many) return state.SkipWithError(("5,000 days: " + error).toStdString().c_str());
    state.SetIterationTime(one->doneMs / 1e3);
    bigStarts.add(*one);
    spreadStarts.add(*many);
  }
  bigStarts.report(state, "big_");
  spreadStarts.report(state, "spread_");
  state.counters["big_over_spread"] = median(bigStarts.doneMs) / median(spreadStarts.doneMs);
}
BENCHMARK(BM_BigDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The day files of `source` spaced by hand: two blank lines more at the end of each, which the app
// takes in as they are and then rewrites in its own form.
QString spacedByHand(const QString& source) {
  const QString spaced = source + "-spaced";
  if (QFileInfo::exists(spaced)) return spaced;
  if (QProcess::execute("cp", {"-a", source, spaced}) != 0) qFatal("cannot copy %s", qPrintable(source));
  QDirIterator it(spaced, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::Append) || file.write("\n\n") != 2) qFatal("cannot space %s", qPrintable(file.fileName()));
  }
  return spaced;
}

// What a folder spaced by hand still holds after the app went idle: an answer names a file not in
// the app's form.
QString notRewritten(const QString& folder) {
  QDirIterator it(folder, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly) || file.readAll().endsWith("\n\n\n")) return "not rewritten: " + file.fileName();
  }
  return {};
}

void BM_RewriteAgainstFloor(benchmark::State& state) {
  againstFloor(state, spacedByHand(madeFolder(3650, 10)), {"rewrite"}, true, notRewritten);
}
BENCHMARK(BM_RewriteAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The same against a floor that writes the app's rows before it rewrites the files.
void BM_RewriteAgainstRowsFloor(benchmark::State& state) {
  againstFloor(state, spacedByHand(madeFolder(3650, 10)), {"rows-rewrite"}, true, notRewritten, emptyAppDatabase());
}
BENCHMARK(BM_RewriteAgainstRowsFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double residentKb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> pages = statm.readAll().split(' ');
  return pages.value(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
}

// Today's day file in `folder` holding `count` entries written since the day began.
bool writeToday(const QString& folder, int count) {
  const QTimeZone zone = QTimeZone::systemTimeZone();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const qint64 dayStart = QDate::currentDate().startOfDay(zone).toMSecsSinceEpoch();
  QList<JournalEntry> entries;
  for (int i = count - 1; i >= 0; --i) {
    entries.append({newEntryId(), dayStart + (now - 60'000 - dayStart) * i / count,
                    QStringLiteral("Earlier today, entry %1, with a #tag and some *words*.").arg(i)});
  }
  const QString path = folder + QLatin1Char('/') + NuvraArchive::dayFilePath(now, zone, "Journal/");
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(NuvraArchive::serializeDay(entries, now, zone).toUtf8()) > 0;
}

struct Busy {
  double cpuMsPerSave = 0;
  double residentKbPerSave = 0;
};

// `saves` saves through the composer of a window on today's `todayEntries` entries, one a turn of
// `kTurnMs`; the same wait without saves is taken off the processor time.
std::optional<Busy> busyDay(int todayEntries, int saves, QString& error) {
  constexpr int kTurnMs = 100;
  QTemporaryDir home;
  const QString folder = home.filePath("journal");
  if (!writeToday(folder, todayEntries)) {
    error = QStringLiteral("today's day file cannot be written");
    return std::nullopt;
  }
  QSettings settings(home.filePath("nuvra.ini"), QSettings::IniFormat);
  ostrel::platform::MemoryDefaults defaults;
  defaults.setValue(QStringLiteral("nuvra.folderMount"), folder);
  auto app = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{&settings, &defaults, home.filePath("data"), {"nuvra"}});
  app->finishLaunching();
  JournalWindow* window = app->makeWindow(std::nullopt);
  window->resize(1100, 720);
  window->show();
  const JournalFace& store = *app->defaultSession().primaryStore;
  if (!QTest::qWaitForWindowExposed(window) ||
      !QTest::qWaitFor([&] { return !store.readingFolder() && store.entries().size() == todayEntries; }, kRunLimitMs)) {
    error = QStringLiteral("today's entries were not taken in");
    return std::nullopt;
  }
  QTest::qWait(1000);  // the first layouts and paints

  const double idleStart = processCpuMs();
  QTest::qWait(kTurnMs * 10);
  const double idlePerTurn = (processCpuMs() - idleStart) / 10;

  const double residentBefore = residentKb();
  const double cpuBefore = processCpuMs();
  for (int i = 0; i < saves; ++i) {
    app->app().setDraft(QStringLiteral("A busy day, save %1, with a #tag and *words*.").arg(i));
    window->composer()->saveButton()->click();
    QTest::qWait(kTurnMs);
  }
  const double cpu = processCpuMs() - cpuBefore - idlePerTurn * saves;
  const double resident = residentKb() - residentBefore;
  if (store.entries().size() != todayEntries + saves) {
    error = QStringLiteral("not every save was made");
    return std::nullopt;
  }
  delete window;
  return Busy{cpu / saves, resident / saves};
}

void BM_BusyDay(benchmark::State& state) {
  constexpr int kSaves = 100;
  const std::vector<int> sizes{20, 500};
  std::vector<std::vector<double>> cpu(sizes.size()), resident(sizes.size());
  for (auto _ : state) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      QString error;
      const std::optional<Busy> busy = busyDay(sizes[i], kSaves, error);
      if (!busy) return state.SkipWithError(error.toStdString().c_str());
      cpu[i].push_back(busy->cpuMsPerSave);
      resident[i].push_back(busy->residentKbPerSave);
    }
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string today = "today_" + std::to_string(sizes[i]) + "_";
    state.counters[today + "cpu_ms_per_save"] = median(cpu[i]);
    state.counters[today + "rss_kb_per_save"] = median(resident[i]);
  }
}
BENCHMARK(BM_BusyDay)->Unit(benchmark::kMillisecond)->Iterations(2);


// A window of the app on a copy of `source`, shown at 1100x720 once every entry is taken in and the
// first layouts and paints are done.
struct WindowOnFolder {
  QTemporaryDir home;
  QString folder;
  QSettings settings{home.filePath("nuvra.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults;
  std::unique_ptr<NuvraApp> app;
  QPointer<JournalWindow> window;  // an app let go first may close the windows of the others
  NuvraStore* store = nullptr;

  ~WindowOnFolder() { delete window.data(); }

  bool open(const QString& source, qsizetype entries) {
    folder = home.filePath("journal");
    if (QProcess::execute("cp", {"-a", source, folder}) != 0) return false;
    defaults.setValue(QStringLiteral("nuvra.folderMount"), folder);
    app = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{&settings, &defaults, home.filePath("data"), {"nuvra"}});
    app->finishLaunching();
    window = app->makeWindow(std::nullopt);
    window->resize(1100, 720);
    window->show();
    store = &primaryStoreOf(app->defaultSession());  // the outside edit is handed to it
    const bool read = store && QTest::qWaitForWindowExposed(window) &&
                      QTest::qWaitFor([&] { return !store->readingFolder() && store->entries().size() == entries; },
                                      kRunLimitMs);
    QTest::qWait(1000);
    return read;
  }
};

// Milliseconds until `done` holds, the events it takes running meanwhile, and then the layouts and
// paints they left pending.
template <class Done>
double msUntilShown(QElapsedTimer& clock, Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
  return clock.nsecsElapsed() / 1e6;
}

// Another program changes the body of the newest entry of the day in the middle of the journal, the
// block keeping the revision it was written with; empty when the edit was not taken in.
std::optional<double> outsideEdit(WindowOnFolder& w, int round) {
  const QTimeZone zone = QTimeZone::systemTimeZone();
  const qint64 at = w.store->entries().at(w.store->entries().size() / 2).createdAt;
  const QString path = NuvraArchive::dayFilePath(at, zone, "Journal/");
  const QString old = w.store->entriesOn(at, zone).first().body;
  const QString body = QStringLiteral("Edited elsewhere, round %1 #outside").arg(round);
  QFile current(w.folder + '/' + path);
  if (!current.open(QIODevice::ReadOnly)) return std::nullopt;
  QString text = QString::fromUtf8(current.readAll());
  const qsizetype from = text.indexOf(old);
  if (from < 0) return std::nullopt;
  text.replace(from, old.size(), body);
  QSaveFile file(w.folder + '/' + path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) return std::nullopt;

  QElapsedTimer clock;
  clock.start();
  w.store->takeOutsideChanges({path});
  const double ms = msUntilShown(clock, [&] { return w.store->entriesOn(at, zone).first().body == body; });
  // The watch reports the same file a little later; its read settles before the next edit.
  QTest::qWait(2 * ostrel::shell::FolderMount::kStreamLatencyMs);
  return ms;
}

void BM_TenYearsEdits(benchmark::State& state) {
  constexpr int kPerDay = 10;
  constexpr int kSaves = 40;
  const std::vector<int> days{30, 3650};
  std::vector<std::unique_ptr<WindowOnFolder>> windows(days.size());
  const auto open = [&](size_t i) {
    windows[i] = std::make_unique<WindowOnFolder>();
    return windows[i]->open(madeFolder(days[i], kPerDay), days[i] * kPerDay);
  };
  // The saves before the other app starts: the stores of one process hear each other's saves,
  // which two running apps never do. Letting an app go closes the windows of the others.
  if (!open(1)) return state.SkipWithError("the ten years were not read");
  WindowOnFolder& tenYears = *windows[1];
  std::vector<double> saves;
  for (int i = 0; i < kSaves; ++i) {
    const qsizetype before = tenYears.store->entries().size();
    tenYears.app->app().setDraft(QStringLiteral("A new thought, save %1, with a #tag.").arg(i));
    QElapsedTimer clock;
    clock.start();
    tenYears.window->composer()->saveButton()->click();
    saves.push_back(msUntilShown(clock, [&] { return tenYears.store->entries().size() > before; }));
    QTest::qWait(100);
  }
  if (!open(0)) return state.SkipWithError("the 30 days were not read");
  std::vector<std::vector<double>> edits(days.size());
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (size_t i = 0; i < days.size(); ++i) {
      const std::optional<double> ms = outsideEdit(*windows[i], round);
      if (!ms) return state.SkipWithError("an outside edit was not taken in");
      edits[i].push_back(*ms);
    }
    state.SetIterationTime(edits.back().back() / 1e3);
  }
  for (size_t i = 0; i < days.size(); ++i) {
    const std::string entries = std::to_string(days[i] * kPerDay);
    state.counters["edit_" + entries + "_ms"] = median(edits[i]);
    state.counters["edit_" + entries + "_max_ms"] = largest(edits[i]);
  }
  state.counters["edit_ratio"] = median(edits.back()) / median(edits.front());
  state.counters["save_36500_ms"] = median(saves);
  state.counters["save_36500_max_ms"] = largest(saves);
}
BENCHMARK(BM_TenYearsEdits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
