// A long run of the app in this process, offscreen, as a busy user has it: one window on two
// workspaces of two journals each, taking a save every second, typed key by key into the composer
// (every fourth into the quick-entry panel instead), three outside writes a second from eight
// writers in another process, each with a past day file of its own in the journal shown (in place
// and by rename, in turn), a journal switch every 10 s and a workspace switch every 25 s. Every 5 s the
// process's resident memory (VmRSS), open files (/proc/self/fd) and threads (/proc/self/task) are
// sampled and printed on standard error. The window shows another workspace or journal for parts of
// each cycle, whose files and threads come and go with it: the counters compare the samples taken
// every 100 turns, when the window is back on the default workspace's root journal. Counters: those
// figures at the start, at the end of the warm-up (the first five minutes, or a third of a shorter
// run) and at the end, and the largest after the warm-up; what memory grows by after the warm-up
// should be only the saved entries' share, given per save after the warm-up. Beside resident
// memory, the heap the allocator has handed out (mallinfo2), and every arena's held and handed-out
// memory (malloc_info): resident memory growing above what is handed out is memory freed and kept,
// not memory held. --soak_minutes=N (default 30) sets the length; --soak_load= any of "s" (saves),
// "w" (outside writes), "j" (journal and workspace switches), all by default, splits the load;
// --soak_home=DIR keeps the home, so a later run starts on the journals an earlier one grew. Runs
// headless unless a platform is named.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/journal_switcher.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_field.h"

namespace {

using namespace nuvra;

int& soakMinutes() {
  static int minutes = 30;
  return minutes;
}

// Which loads run: "s" saves, "w" outside writes, "j" journal and workspace switches.
std::string& soakLoad() {
  static std::string load = "swj";
  return load;
}
bool loads(char kind) { return soakLoad().find(kind) != std::string::npos; }

// A kept home instead of a temporary one: a later run starts on the journals an earlier one grew.
QString& soakHome() {
  static QString home;
  return home;
}

struct Sample {
  double seconds = 0;
  double rssMb = 0;
  double anonMb = 0;  // of rssMb, what no file backs: the rest is mostly the libraries' and fonts' pages
  double heapMb = 0;  // what the allocator has handed out and not had back: RSS above it is kept free memory
  double sqliteMb = 0;  // of heapMb, SQLite's: mostly the page caches of the open connections
  int files = 0;
  int threads = 0;
  int saves = 0;
  // Every arena's (malloc_info; mallinfo2 counts the main one only): what they hold from the
  // system, and of it what is handed out.
  double arenasMb = 0, arenasUsedMb = 0;
  int arenas = 0;
};

int entriesIn(const QString& folder) {
  return static_cast<int>(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// The figure `size="N"` of the first `<tag` in `xml`, 0 without one.
double sizeAfter(std::string_view xml, std::string_view tag) {
  const size_t at = xml.find(tag);
  if (at == std::string_view::npos) return 0;
  const size_t size = xml.find("size=\"", at);
  return size == std::string_view::npos ? 0 : std::strtod(xml.data() + size + 6, nullptr);
}

// Sums malloc_info's per-arena figures: "system current" and the free "fast" and "rest" chunks.
// Written into a buffer of its own and read in place: the sampling allocates nothing that would
// stay in the arenas it measures.
void sampleArenas(Sample& sample) {
  static char text[1 << 20];
  FILE* out = fmemopen(text, sizeof text - 1, "w");
  if (!out) return;
  malloc_info(0, out);
  const long size = std::ftell(out);
  std::fclose(out);
  std::string_view xml(text, size > 0 ? static_cast<size_t>(size) : 0);
  double held = 0, spare = 0;
  for (size_t at = xml.find("<heap nr="); at != std::string_view::npos; at = xml.find("<heap nr=", at + 1)) {
    const size_t end = xml.find("</heap>", at);
    if (end == std::string_view::npos) break;
    const std::string_view arena = xml.substr(at, end - at);
    ++sample.arenas;
    held += sizeAfter(arena, "<system type=\"current\"");
    spare += sizeAfter(arena, "<total type=\"fast\"") + sizeAfter(arena, "<total type=\"rest\"");
  }
  sample.arenasMb = held / (1024 * 1024);
  sample.arenasUsedMb = (held - spare) / (1024 * 1024);
}

Sample sampleNow(double seconds, int saves) {
  const struct mallinfo2 heap = mallinfo2();
  Sample sample{seconds, 0, 0, double(heap.uordblks + heap.hblkhd) / (1024 * 1024),
                double(sqlite3_memory_used()) / (1024 * 1024), entriesIn("/proc/self/fd"), entriesIn("/proc/self/task"),
                saves};
  sampleArenas(sample);
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) sample.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
      if (line.startsWith("RssAnon:")) sample.anonMb = line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024;
    }
  }
  return sample;
}

// The eight writers are other programs, as they are for the user: one process, forked before the
// app starts, so that what they read and write is not counted in the app's memory. Each edit
// replaces the number of an entry's "Outside edit N" with `number`: in place when it is odd, by a
// renamed copy when it is even.
class OutsideWriters {
 public:
  OutsideWriters() {
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    child_ = ::fork();
    if (child_ < 0) std::abort();
    if (child_ == 0) {
      ::close(ends[1]);
      serve(ends[0]);
    }
    ::close(ends[0]);
    requests_ = ends[1];
  }
  ~OutsideWriters() {
    ::close(requests_);
    ::waitpid(child_, nullptr, 0);
  }
  OutsideWriters(const OutsideWriters&) = delete;
  OutsideWriters& operator=(const OutsideWriters&) = delete;

  void edit(const QString& path, int number) const {
    const std::string request = std::to_string(number) + ' ' + path.toStdString() + '\n';
    if (::write(requests_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) std::abort();
  }

 private:
  [[noreturn]] static void serve(int requests) {
    FILE* in = ::fdopen(requests, "r");
    char line[4096];
    while (in && std::fgets(line, sizeof line, in)) {
      char* space = std::strchr(line, ' ');
      char* end = std::strchr(line, '\n');
      if (!space || !end) continue;
      *end = '\0';
      editFile(space + 1, std::atoi(line));
    }
    ::_exit(0);
  }

  static void editFile(const std::string& path, int number) {
    std::ifstream current(path, std::ios::binary);
    if (!current) return;
    std::string text((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
    const std::string mark = "Outside edit ";
    const size_t at = text.find(mark);
    if (at == std::string::npos) return;
    const size_t digits = at + mark.size();
    const size_t after = text.find_first_not_of("0123456789", digits);
    text.replace(digits, (after == std::string::npos ? text.size() : after) - digits, std::to_string(number));
    const std::string target = number % 2 ? path : path + ".writer";
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out << text;
    }
    if (target != path) std::rename(target.c_str(), path.c_str());
  }

  pid_t child_ = -1;
  int requests_ = -1;
};

// Made in main, before the application: forked while the process has one thread.
const OutsideWriters*& outsideWriters() {
  static const OutsideWriters* writers = nullptr;
  return writers;
}

// The app with one window, on the default workspace and on "Other", each with its root journal and
// a journal "Side", their folders in a temporary home.
struct SoakHome {
  QTemporaryDir temporary;
  QDir dir{soakHome().isEmpty() ? temporary.path() : soakHome()};
  QSettings settings{dir.filePath("nuvra.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults;
  std::unique_ptr<NuvraApp> app;
  QPointer<JournalWindow> window;
  QTimeZone zone = QTimeZone::systemTimeZone();
  int saves = 0, writes = 0, journalSwitches = 0, workspaceSwitches = 0;

  SoakHome() {
    for (const char* name : {"default", "other"}) QDir().mkpath(dir.filePath(name));
    defaults.setValue("nuvra.folderMount", dir.filePath("default"));
    defaults.setValue("nuvra.folderMount.other", dir.filePath("other"));
    app = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{&settings, &defaults, dir.filePath("data"), {"nuvra"}});
    app->finishLaunching();
    if (!app->workspaces().registry().get("other") && !app->workspaces().registry().add("Other").ok()) qFatal("cannot add a workspace");
    window = app->makeWindow(std::nullopt);
    window->resize(1100, 720);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) qFatal("the window does not show");
    for (const char* id : {"other", "default"}) {
      switchWorkspace(id);
      if (journals().journals().size() < 2 && !journals().create("Side")) qFatal("cannot add a journal");
      for (const Journal& journal : journals().journals()) {
        if (!QFile::exists(pastFile(journal, 1))) seedYesterday(journal);
      }
    }
    workspaceSwitches = 0;
  }

  ~SoakHome() { delete window.data(); }

  WorkspaceWindowRoot& root() const { return *window->findChild<WorkspaceWindowRoot*>(); }
  JournalStore& journals() const { return *root().scope().nuvraSession().journals; }
  QString workspace() const { return root().scope().binding().workspaceID; }
  QString folder() const { return dir.filePath(workspace() == "default" ? "default" : "other"); }
  QString journalId() const { return root().windowSession().activeJournalId(); }

  void switchWorkspace(const QString& id) {
    root().scope().actions().switchInPlace(id);
    if (!QTest::qWaitFor([&] { return !root().scope().opening(); }, 60'000)) qFatal("the workspace does not open");
    ++workspaceSwitches;
  }

  // As the user does: the other journal's item in the window's journal menu.
  void switchJournal() {
    for (QAction* item : window->journalSwitcher()->journalMenu()->actions()) {
      const QString id = item->data().toString();
      if (!id.isEmpty() && id != journalId()) {
        item->trigger();
        ++journalSwitches;
        return;
      }
    }
    qFatal("no other journal in the menu");
  }

  // Typed key by key, as the user writes, then saved by the button.
  void save() {
    window->composer()->field()->editor()->setFocus();
    QTest::keyClicks(window->composer()->field()->editor(),
                     QStringLiteral("Soak save %1 in %2 #soak").arg(++saves).arg(workspace()));
    window->composer()->saveButton()->click();
  }

  // Into the default workspace's root journal, whatever the window shows: the panel shown, typed
  // into and committed, which hides it.
  void quickSave() {
    QuickEntryController& quick = app->quickEntry();
    quick.show();
    QTest::keyClicks(quick.panel()->field()->editor(), QStringLiteral("Quick save %1 #quick").arg(++saves));
    quick.panel()->commit();
  }

  static constexpr int kWriters = 8;

  // The day file of `journal`, `daysBack` days ago, in the shown workspace's folder.
  QString pastFile(const Journal& journal, int daysBack) const {
    const QString prefix = Journals::archivePrefix(journal.id, journal.name);
    return QDir(folder()).filePath(
        NuvraArchive::dayFilePath(QDateTime::currentMSecsSinceEpoch() - daysBack * 86'400'000LL, zone, prefix));
  }

  // A day file for each writer, one to kWriters days ago.
  void seedYesterday(const Journal& journal) {
    for (int back = 1; back <= kWriters; ++back) {
      const qint64 at = QDateTime::currentMSecsSinceEpoch() - back * 86'400'000LL;
      QList<JournalEntry> entries;
      for (int i = 0; i < 3; ++i) entries.append({newEntryId(), at - i * 60'000, QStringLiteral("Outside edit 0 #outside")});
      const QString path = pastFile(journal, back);
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly) || file.write(NuvraArchive::serializeDay(entries, at, zone).toUtf8()) < 0) {
        qFatal("cannot write a day file");
      }
    }
  }

  // The next of the eight writers edits an entry of its day file in the shown journal, which the
  // app does not write meanwhile, so the file keeps its size; in place and by rename, in turn.
  void writeOutside(const OutsideWriters& writers) {
    const Journal* journal = nullptr;
    for (const Journal& j : journals().journals()) {
      if (j.id == journalId()) journal = &j;
    }
    if (!journal) return;
    const QString path = pastFile(*journal, 1 + writes % kWriters);
    writers.edit(path, ++writes);
  }
};

constexpr int kTurnMs = 1000;
constexpr int kSampleEvery = 5;
constexpr int kCycle = 100;  // turns until the window is back where it started

void report(benchmark::State& state, const std::vector<Sample>& samples, double warmSeconds) {
  Sample warm = samples.front(), most = samples.front();
  for (const Sample& s : samples) {
    if (s.seconds <= warmSeconds) warm = s;
    if (s.seconds <= warmSeconds) continue;
    most.rssMb = std::max(most.rssMb, s.rssMb);
    most.heapMb = std::max(most.heapMb, s.heapMb);
    most.files = std::max(most.files, s.files);
    most.threads = std::max(most.threads, s.threads);
  }
  const Sample& end = samples.back();
  state.counters["rss_mb_start"] = samples.front().rssMb;
  state.counters["rss_mb_warm"] = warm.rssMb;
  state.counters["rss_mb_end"] = end.rssMb;
  state.counters["rss_mb_max"] = most.rssMb;
  state.counters["heap_mb_start"] = samples.front().heapMb;
  state.counters["heap_mb_warm"] = warm.heapMb;
  state.counters["heap_mb_end"] = end.heapMb;
  state.counters["heap_mb_max"] = most.heapMb;
  // The entries saved after the warm-up stay in the journal, its database and their caches.
  const double savedAfter = std::max(1, end.saves - warm.saves);
  state.counters["rss_kb_per_save"] = (end.rssMb - warm.rssMb) * 1024 / savedAfter;
  state.counters["heap_kb_per_save"] = (end.heapMb - warm.heapMb) * 1024 / savedAfter;
  state.counters["sqlite_kb_per_save"] = (end.sqliteMb - warm.sqliteMb) * 1024 / savedAfter;
  // Resident memory per minute after the warm-up: flat is 0 beyond the saved entries' share.
  const double minutesAfter = std::max(1.0, end.seconds - warm.seconds) / 60;
  state.counters["rss_mb_per_min"] = (end.rssMb - warm.rssMb) / minutesAfter;
  state.counters["heap_mb_per_min"] = (end.heapMb - warm.heapMb) / minutesAfter;
  state.counters["files_start"] = samples.front().files;
  state.counters["files_warm"] = warm.files;
  state.counters["files_end"] = end.files;
  state.counters["files_max"] = most.files;
  state.counters["threads_start"] = samples.front().threads;
  state.counters["threads_warm"] = warm.threads;
  state.counters["threads_end"] = end.threads;
  state.counters["threads_max"] = most.threads;
}

void BM_Soak(benchmark::State& state) {
  const int turns = soakMinutes() * 60'000 / kTurnMs;
  const double warmSeconds = std::min(300.0, soakMinutes() * 60.0 / 3);
  for (auto _ : state) {
    SoakHome home;
    std::vector<Sample> samples;  // every kCycle turns
    QElapsedTimer clock;
    clock.start();
    for (int turn = 0; turn <= turns; ++turn) {
      if (turn % kSampleEvery == 0) {
        const Sample s = sampleNow(static_cast<double>(clock.elapsed()) / 1e3, home.saves);
        if (turn % kCycle == 0) samples.push_back(s);
        std::fprintf(stderr, "soak%s %6.0f s  rss %6.1f MB  anon %6.1f MB  heap %6.1f MB  sqlite %5.1f MB  arenas %d %6.1f MB used %6.1f MB  files %3d  threads %2d  saves %d  writes %d  journals %d  workspaces %d\n",
                     turn % kCycle == 0 ? "*" : " ", s.seconds, s.rssMb, s.anonMb, s.heapMb, s.sqliteMb, s.arenas, s.arenasMb, s.arenasUsedMb, s.files, s.threads, home.saves, home.writes, home.journalSwitches,
                     home.workspaceSwitches);
      }
      if (loads('j') && turn % 25 == 24) home.switchWorkspace(home.workspace() == "default" ? "other" : "default");
      if (loads('j') && turn % 10 == 9) home.switchJournal();
      if (loads('s')) turn % 4 == 3 ? home.quickSave() : home.save();
      for (int write = 0; write < 3; ++write) {
        QTest::qWait(kTurnMs / 3);
        if (loads('w')) home.writeOutside(*outsideWriters());
      }
    }
    report(state, samples, warmSeconds);
    state.counters["saves"] = home.saves;
    state.counters["outside_writes"] = home.writes;
    state.counters["journal_switches"] = home.journalSwitches;
    state.counters["workspace_switches"] = home.workspaceSwitches;
  }
}
BENCHMARK(BM_Soak)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--soak_minutes=", 15) == 0) {
      soakMinutes() = std::max(1, std::atoi(argv[i] + 15));
    } else if (std::strncmp(argv[i], "--soak_load=", 12) == 0) {
      soakLoad() = argv[i] + 12;
    } else if (std::strncmp(argv[i], "--soak_home=", 12) == 0) {
      soakHome() = QString::fromLocal8Bit(argv[i] + 12);
    } else {
      args.push_back(argv[i]);
    }
  }
  const OutsideWriters writers;
  outsideWriters() = &writers;
  int count = static_cast<int>(args.size());
  QApplication application(count, args.data());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
