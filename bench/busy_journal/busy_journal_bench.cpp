// The busy journal: a first start over ten years of day files the app did not write (its blocks,
// spaced by hand, so that every file is rewritten behind the window), with a save every 300 ms and
// an outside edit of an older day every second until the journal is idle. It times what the user
// waits on: a save from its commit to its words in its day file on disk, and an outside edit from
// its write to its words in the database; and the first mount, until the window shows the read.
// Interleaved with it, the reference: the same saves and edits over the same folder once it is
// taken in and quiet.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/disk_ingest.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/nuvra_store.h"
#include "OstrelShell/Workspace/workspace_store.h"
#include "bench/ten_years.h"

namespace {

using namespace nuvra;
using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;

constexpr qint64 kSaveEveryMs = 300;
constexpr qint64 kEditEveryMs = 1000;
constexpr qint64 kDayMs = 86'400'000;

struct Folder {
  QTemporaryDir dir;
  qint64 now = QDateTime::currentMSecsSinceEpoch();
  QHash<QString, QList<JournalEntry>> days;  // path -> its entries, as another program wrote them
  QString newest;                            // the newest day's file: the last one rewritten
  QHash<QString, QString> edited;            // entry id -> the words the last outside edit gave it

  Folder() {
    QHash<QString, QList<JournalEntry>> byPath;
    for (const JournalEntry& e : bench::tenYearsOfEntries(now - kDayMs)) {
      byPath[NuvraArchive::dayFilePath(e.createdAt, QTimeZone::systemTimeZone(), "Journal/")].append(e);
    }
    days = byPath;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
      write(it.key(), NuvraArchive::serializeDay(*it, it->first().createdAt, QTimeZone::systemTimeZone()) + "\n\n");
      newest = std::max(newest, it.key());
    }
  }
  QString text(const QString& path) const {
    QFile file(dir.path() + '/' + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  void write(const QString& path, const QString& text) const {
    QDir().mkpath(QFileInfo(dir.path() + '/' + path).path());
    QFile file(dir.path() + '/' + path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
  }
};

struct Waits {
  qint64 longestSave = 0, longestEdit = 0, firstMount = 0, idle = 0;
  int saves = 0, edits = 0, editsTimed = 0;
};

// One run over a fresh database (`busy`) or over the database a busy run left (the reference).
Waits run(Folder& folder, const QString& database, bool busy) {
  ostrel::platform::MemoryDefaults defaults;
  auto mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
  mount->set(folder.dir.path());
  auto records = RecordsFacade::open(database.toStdString(), "BENCH", journalRecordTable());
  auto conflicts = ConflictFacade::open(database.toStdString());
  // The bench looks at the database on a connection of its own: on the store's, it would wait for
  // the store's commits, and a save's day file would be seen late.
  auto observer = RecordsFacade::open(database.toStdString(), "BENCH", journalRecordTable());
  NuvraStoreServices services;
  QElapsedTimer clock;
  clock.start();
  auto store = std::make_unique<NuvraStore>(records, conflicts, mount, QTimeZone::systemTimeZone(),
                                            QString::fromLatin1(kRootJournalId), std::nullopt, services);
  Waits waits;
  struct Pending {
    qint64 since;
    QString path, words, id;  // a save: its day file; an edit: the entry's id
  };
  QList<Pending> saves, edits;
  qint64 nextSave = 0, nextEdit = 0;
  QStringList editable = folder.days.keys();
  std::sort(editable.begin(), editable.end());
  const auto idle = [&] { return !store->readingFolder() && !folder.text(folder.newest).endsWith("\n\n\n"); };
  // Until idle, and at least two edits' time after it for the reference.
  qint64 idleAt = -1;
  while (clock.elapsed() < 120'000) {
    const qint64 t = clock.elapsed();
    if (!store->readingFolder() && waits.firstMount == 0) waits.firstMount = t;
    if (idleAt < 0 && idle()) idleAt = t;
    if (idleAt >= 0 && t > idleAt + (busy ? 0 : 3000) && saves.isEmpty() && edits.isEmpty()) break;
    if (t >= nextSave && (idleAt < 0 || !busy)) {
      nextSave = t + kSaveEveryMs;
      const QString words = QStringLiteral("busy save %1").arg(++waits.saves);
      if (const auto saved = store->save(words, QDateTime::currentMSecsSinceEpoch())) {
        saves.append({t, NuvraArchive::dayFilePath(saved->createdAt, QTimeZone::systemTimeZone(), "Journal/"), words, {}});
      }
    }
    if (t >= nextEdit && (idleAt < 0 || !busy)) {
      nextEdit = t + kEditEveryMs;
      const QString path = editable[(editable.size() / 2 + 7 * waits.edits) % editable.size()];
      const JournalEntry& entry = folder.days[path].first();
      const QString words = QStringLiteral("outside edit %1 %2").arg(busy).arg(++waits.edits);
      QString text = folder.text(path);
      // An editor's change of one entry's words, its revision line kept; the reference edits the
      // days the busy run edited, whose words that run replaced.
      const QString was = folder.edited.value(entry.id, entry.body);
      const int at = text.indexOf(was);
      if (at >= 0) {
        text.replace(at, was.size(), words);
        folder.write(path, text);
        folder.edited.insert(entry.id, words);
        edits.append({t, path, words, entry.id});
        ++waits.editsTimed;
      }
    }
    QCoreApplication::processEvents();
    QThread::msleep(2);
    QCoreApplication::processEvents();
    const qint64 now = clock.elapsed();
    saves.removeIf([&](const Pending& p) {
      if (!folder.text(p.path).contains(p.words)) return false;
      waits.longestSave = std::max(waits.longestSave, now - p.since);
      return true;
    });
    edits.removeIf([&](const Pending& p) {
      const auto live = JournalRows::loadEntry(*observer, p.id);
      if (!live || !*live || (*live)->body != p.words) return false;
      waits.longestEdit = std::max(waits.longestEdit, now - p.since);
      return true;
    });
  }
  waits.idle = idleAt;
  store.reset();
  mount->shutDown();
  return waits;
}

void BM_BusyJournal(benchmark::State& state) {
  const bool busy = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    Folder folder;
    QTemporaryDir db;
    const QString database = db.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(database);
    state.ResumeTiming();
    Waits waits = run(folder, database, true);
    if (!busy) waits = run(folder, database, false);  // the same folder, taken in and quiet
    state.counters["longest_save_ms"] = double(waits.longestSave);
    state.counters["longest_edit_ms"] = double(waits.longestEdit);
    state.counters["first_mount_ms"] = double(waits.firstMount);
    state.counters["idle_ms"] = double(waits.idle);
    state.counters["saves"] = waits.saves;
    state.counters["edits"] = waits.edits;
    state.counters["edits_timed"] = waits.editsTimed;
  }
}
// 1: the busy first start; 0: the reference, the same road once the folder is taken in.
BENCHMARK(BM_BusyJournal)->Arg(1)->Arg(0)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond);

}  // namespace
