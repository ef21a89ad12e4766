// Journals over a real workspace database and mounted folder: switching a window to a journal of
// ten years (36,500 entries) to its first painted stream, its newest rows shown (counter "read_ms":
// until its folder is read too), and renaming and deleting a journal of a
// year (3,650 entries over 365 days) until its day files stand where they belong, with the longest
// pause of the main thread meanwhile. Runs headless unless a platform is named.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/today_stream.h"

namespace {

using namespace nuvra;

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kNow = 1'765'290'000'000;  // 2025-12-09, mid-afternoon in Europe

struct Workspace {
  QTemporaryDir data, folder;
  ostrel::platform::MemoryDefaults defaults;
  NuvraSession session;

  Workspace() {
    defaults.setValue("nuvra.folderMount", folder.path());
    session = makeSession("default", {&defaults, data.path(), {"nuvra"}, QTimeZone::systemTimeZone()});
  }

  // A journal whose folder holds `days` day files of `perDay` entries, taken into the database.
  Journal journalOf(const QString& name, int days, int perDay) {
    const Journal journal = *session.journals->create(name);
    const QString prefix = Journals::archivePrefix(journal.id, journal.name);
    for (int d = 0; d < days; ++d) {
      QList<JournalEntry> entries;
      for (int i = 0; i < perDay; ++i) {
        entries.append({newEntryId(), kNow - kDay * d - 3'600'000LL * i - 60'000,
                        QStringLiteral("**Notes %1**\nA line of the day with a #tag and `code`.").arg(i)});
      }
      const qint64 at = entries.first().createdAt;
      const QString path = folder.filePath(NuvraArchive::dayFilePath(at, QTimeZone::systemTimeZone(), prefix));
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write(NuvraArchive::serializeDay(entries, at, QTimeZone::systemTimeZone()).toUtf8());
    }
    const auto store = session.makeScoped(journal.id, journal.name);
    while (store->readingFolder()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The watch reports the files written here as outside changes a little later; they settle first.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return journal;
  }
};

// Runs the event loop until `done`; the longest single turn of it in milliseconds.
template <class Done>
qint64 runUntil(Done&& done) {
  qint64 longest = 0;
  QElapsedTimer turn;
  while (!done()) {
    turn.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, turn.elapsed());
  }
  return longest;
}

std::unique_ptr<WindowSession> selectionOn(const NuvraSession& session) {
  auto selection = std::make_unique<WindowSession>(
      session.primaryStore, session.makeScoped,
      [journals = session.journals](const QString& id) { return journals->archiveName(id); });
  followJournals(*selection, session);
  return selection;
}

void BM_SwitchToTenYearJournal(benchmark::State& state) {
  Workspace workspace;
  const Journal big = workspace.journalOf("Ten years", 3650, 10);
  AppModel app;
  JournalWindow window(app);
  window.resize(1100, 720);
  window.show();
  auto selection = selectionOn(workspace.session);
  // As the window root does: the window shows the selection's store and follows its changes.
  QMetaObject::Connection storeChanged;
  const auto showDays = [&] { window.setDays(selection->store().days(QTimeZone::systemTimeZone(), kNow)); };
  const auto show = [&] {
    QObject::disconnect(storeChanged);
    storeChanged = QObject::connect(&selection->store(), &NuvraStore::changed, &window, showDays);
    window.setStore(&selection->store(), nullptr, QTimeZone::systemTimeZone());
    showDays();
  };
  QObject::connect(selection.get(), &WindowSession::storeChanged, &window, show);
  show();
  const EntryStream& stream = *window.todayStream()->entryStream();
  double readMs = 0;
  qint64 longest = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    selection->switchTo(big.id);
    // To the stream painted with the journal's newest rows; the rest of the read goes on behind.
    longest = std::max(longest, runUntil([&] { return !stream.dayViews().isEmpty(); }));
    window.repaint();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    longest = std::max(longest, runUntil([&] { return !selection->store().readingFolder(); }));
    readMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (selection->store().entries().size() != 36'500) state.SkipWithError("entries missing after the read");
    selection->switchTo("root-journal");
    runUntil([&] { return stream.dayViews().isEmpty(); });
  }
  state.counters["read_ms"] = readMs / static_cast<double>(state.iterations());
  state.counters["longest_pause_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_SwitchToTenYearJournal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_RenameYearJournal(benchmark::State& state) {
  Workspace workspace;
  const Journal year = workspace.journalOf("Year", 365, 10);
  auto selection = selectionOn(workspace.session);
  selection->switchTo(year.id);
  int round = 0;
  qint64 longest = 0;
  for (auto _ : state) {
    const QString name = QStringLiteral("Year %1").arg(++round);
    bool moved = false;
    const auto c = QObject::connect(workspace.session.folderWork.get(), &JournalFolderWork::folderMoved,
                                    [&] { moved = true; });
    workspace.session.journals->rename(year.id, name);
    longest = std::max(longest, runUntil([&] { return moved && !selection->store().readingFolder(); }));
    QObject::disconnect(c);
    if (selection->store().entries().size() != 3650) state.SkipWithError("entries lost in the move");
  }
  state.counters["longest_pause_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_RenameYearJournal)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

void BM_DeleteYearJournal(benchmark::State& state) {
  Workspace workspace;
  auto selection = selectionOn(workspace.session);
  int round = 0;
  qint64 longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Journal year = workspace.journalOf(QStringLiteral("Gone %1").arg(++round), 365, 10);
    selection->switchTo(year.id);
    runUntil([&] { return !selection->store().readingFolder(); });
    const QString folder = workspace.folder.filePath(Journals::archivePrefix(year.id, year.name));
    bool cleared = false;
    const auto c = QObject::connect(workspace.session.folderWork.get(), &JournalFolderWork::folderCleared,
                                    [&] { cleared = true; });
    state.ResumeTiming();
    workspace.session.journals->deleteJournal(year.id);
    longest = std::max(longest, runUntil([&] { return cleared; }));
    QObject::disconnect(c);
    if (QFileInfo::exists(folder)) state.SkipWithError("the old folder stayed");
  }
  state.counters["longest_pause_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_DeleteYearJournal)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

}  // namespace
