// A separate process for the fault tests.
//   store_child save <database> <folder> <first>: a journal store that saves entries in a loop,
//     one every two hours of entry time from entry <first>, printing "saved <id> <createdAt>"
//     once each is in its day file and in the database.
//   store_child edit <folder> <day file> <count>: another program's editor: <count> times, at
//     random moments a few milliseconds apart, it adds an entry to the day file and rewrites the
//     body of the newest entry the store saved there, printing "added <id> <body>" and
//     "edited <id> <body>", then "done".
//   store_child malformed <folder> <day file> <count>: another program adding texts the app can and
//     cannot read (see malformed()).
//   store_child slow <folder> <day file> <count>: the editor of `edit`, writing in place slowly.
//   store_child resolve <database> <folder> <way>: a journal engine that finds an entry in conflict
//     (its text changed in the database and, differently, in its day file), prints "resolving" and
//     resolves it the way named (keepMine, keepTheirs, keepBoth, merge), killing itself between the
//     resolution's day file and its database step.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <deque>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Store/tests/spy_records.h"

namespace {

using namespace nuvra;

constexpr qint64 kBaseMs = 1'767'225'600'000;  // 2026-01-01T00:00:00Z
constexpr qint64 kTwoHours = 7'200'000;

int save(const QString& database, const QString& folder, qint64 first) {
  auto records = ostrel::binding::records::RecordsFacade::open(database.toStdString(), "CHILD", journalRecordTable());
  auto conflicts = ostrel::binding::records::ConflictFacade::open(database.toStdString());
  ostrel::platform::MemoryDefaults defaults;
  auto mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
  if (!mount->set(folder)) return 2;
  NuvraStore store(records, conflicts, mount, QTimeZone::utc(), kRootJournalId, std::nullopt);
  bool recorded = false, givenBack = false;
  QObject::connect(&ostrel::platform::NotificationCenter::defaultCenter(),
                   &ostrel::platform::NotificationCenter::posted, [&] { recorded = true; });
  QObject::connect(&store, &NuvraStore::unsaved, [&] { givenBack = true; });
  std::printf("ready\n");
  for (qint64 i = first;; ++i) {
    recorded = givenBack = false;
    const auto entry = store.save(QStringLiteral("entry %1 #crash").arg(i), kBaseMs + i * kTwoHours);
    // Reported saved once the engine has taken it and the database told the journal.
    while (entry && !givenBack && (!recorded || store.pendingIds().contains(entry->id))) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (entry && recorded && !givenBack) std::printf("saved %s %lld\n", qPrintable(entry->id), static_cast<long long>(entry->createdAt));
  }
}

// Gives the newest entry the store saved a new body in the file's text; its block keeps its
// revision line, as a person's edit would.
void editNewestSaved(QString& text, const QList<JournalEntry>& entries, int round) {
  const auto mine = std::find_if(entries.rbegin(), entries.rend(), [](const JournalEntry& e) {
    return e.body.startsWith("saved ") && !e.body.contains("edited");
  });
  if (mine == entries.rend()) return;
  const QString edited = mine->body + QStringLiteral(", edited outside %1").arg(round);
  text.replace(QRegularExpression("^" + QRegularExpression::escape(mine->body) + "$",
                                  QRegularExpression::MultilineOption),
               edited);
  std::printf("edited %s %s\n", qPrintable(mine->id), qPrintable(edited));
}

int edit(const QString& folder, const QString& dayFile, int count) {
  const QString path = folder + '/' + dayFile;
  for (int round = 0; round < count; ++round) {
    QThread::msleep(QRandomGenerator::global()->bounded(1, 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 2;
    QString text = QString::fromUtf8(file.readAll());
    file.close();

    const QList<JournalEntry> entries = NuvraArchive::parseDay(text);
    editNewestSaved(text, entries, round);
    // And a new entry, as a block of its own.
    const JournalEntry added{newEntryId(), entries.isEmpty() ? kBaseMs : entries.first().createdAt + round + 1,
                             QStringLiteral("added outside %1").arg(round)};
    const QString day = NuvraArchive::serializeDay({added}, added.createdAt, QTimeZone::utc());
    text += '\n' + day.mid(day.indexOf("<!--"));
    std::printf("added %s %s\n", qPrintable(added.id), qPrintable(added.body));

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return 2;
    out.write(text.toUtf8());
    if (!out.commit()) return 2;
  }
  std::printf("done\n");
  return 0;
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A block of a new entry at `at`, as the app writes one.
QByteArray blockOf(const QString& body, qint64 at) {
  const JournalEntry added{newEntryId(), at, body};
  const QString day = NuvraArchive::serializeDay({added}, added.createdAt, QTimeZone::utc());
  return ('\n' + day.mid(day.indexOf("<!--"))).toUtf8();
}

// Writes in place: truncated, the first half, a pause, the rest; as some editors and sync tools do.
bool writeSlowly(const QString& path, const QByteArray& bytes, int pauseMs) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const qsizetype half = bytes.size() / 2;
  if (file.write(bytes.left(half)) != half || !file.flush()) return false;
  QThread::msleep(static_cast<unsigned long>(pauseMs));
  return file.write(bytes.mid(half)) == bytes.size() - half;
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// <count> times, at random moments, adds to the day file something the app can or cannot read: a
// valid entry, a paragraph with a byte that is not UTF-8, marker lines of ids that are not ids, or
// an entry past the body limit; now and then it takes its unreadable additions out again. It
// prints "wrote <text>" for each text it adds and "withdrew <text>" for each it takes out.
int malformed(const QString& folder, const QString& dayFile, int count) {
  const QString path = folder + '/' + dayFile;
  auto* random = QRandomGenerator::global();
  QList<QPair<QByteArray, QString>> broken;  // what it added that the app cannot read, with its text
  for (int round = 0; round < count; ++round) {
    QThread::msleep(random->bounded(1, 25));
    QByteArray bytes = readBytes(path);
    const QString text = QStringLiteral("outside %1;").arg(round);
    QByteArray added;
    bool unreadable = true;
    switch (random->bounded(5)) {
      case 0:
        added = blockOf(text, kBaseMs + round);
        unreadable = false;
        break;
      case 1: added = "\n" + text.toUtf8() + " caf\xe9\n"; break;
      case 2: added = "\n<!-- nuvra:entry not-a-uuid -->\n" + text.toUtf8() + "\n<!-- nuvra:entry ../../x -->\n"; break;
      case 3: added = blockOf(text + ' ' + QString(200'001, 'h'), kBaseMs + round); break;
      default:
        for (const auto& [fragment, withdrawn] : broken) {
          bytes.replace(fragment, "");
          std::printf("withdrew %s\n", qPrintable(withdrawn));
        }
        broken.clear();
        added = blockOf(text, kBaseMs + round);
        unreadable = false;
    }
    if (unreadable) broken.append({added, text});
    bytes += added;
    std::printf("wrote %s\n", qPrintable(text));
    const bool written = round % 2 ? writeAtomically(path, bytes) : writeSlowly(path, bytes, 0);
    if (!written) return 2;
  }
  std::printf("done\n");
  return 0;
}

// <count> times, adds an entry to the day file and rewrites the body of the newest entry the store
// saved there, as `edit` does, but writes the file in place slowly, pausing up to a second halfway.
int slow(const QString& folder, const QString& dayFile, int count) {
  const QString path = folder + '/' + dayFile;
  for (int round = 0; round < count; ++round) {
    QThread::msleep(QRandomGenerator::global()->bounded(1, 50));
    const QByteArray before = readBytes(path);
    QString text = QString::fromUtf8(before);
    const QList<JournalEntry> entries = NuvraArchive::parseDay(text);
    editNewestSaved(text, entries, round);
    const QString body = QStringLiteral("added slowly outside %1").arg(round);
    const QByteArray bytes = text.toUtf8() + blockOf(body, entries.isEmpty() ? kBaseMs : entries.first().createdAt + round + 1);
    std::printf("added - %s\n", qPrintable(body));
    if (!writeSlowly(path, bytes, QRandomGenerator::global()->bounded(0, 1000))) return 2;
  }
  std::printf("done\n");
  return 0;
}

// The engine alone, on this thread: what it posts runs once the call that posted it is done.
int resolve(const QString& database, const QString& folder, const QString& wayName) {
  using Way = JournalEngine::Way;
  const QHash<QString, Way> ways{{"keepMine", Way::keepMine}, {"keepTheirs", Way::keepTheirs},
                                 {"keepBoth", Way::keepBoth}, {"merge", Way::merge}};
  if (!ways.contains(wayName)) return 64;
  auto real = ostrel::binding::records::RecordsFacade::open(database.toStdString(), "CHILD", journalRecordTable());
  auto records = std::make_shared<spies::SpyRecords>(real);
  auto conflicts = ostrel::binding::records::ConflictFacade::open(database.toStdString());
  ostrel::platform::MemoryDefaults defaults;
  const JournalEntry mine{newEntryId(), kBaseMs + kTwoHours, "mine"};
  const QString day = NuvraArchive::dayFilePath(mine.createdAt, QTimeZone::utc(), "Journal/");
  if (!QDir(folder).mkpath(QFileInfo(day).path())) return 2;
  const QString text = NuvraArchive::serializeDay({mine}, mine.createdAt, QTimeZone::utc());
  if (!writeAtomically(folder + '/' + day, text.toUtf8())) return 2;
  ostrel::shell::FolderMount mount("nuvra.folderMount", defaults);
  if (!mount.set(folder)) return 2;

  std::deque<std::function<void()>> posted;
  JournalSnapshot shown;
  JournalEngine::Output output{[&](const JournalSnapshot& s) { shown = s; }, [](auto&&...) {},
                               [&](std::function<void()> task) { posted.push_back(std::move(task)); }, nullptr,
                               nullptr, nullptr};
  auto engine = std::make_shared<JournalEngine>(JournalEngine::Sink{records, conflicts}, &mount, kRootJournalId,
                                                "Journal/", QTimeZone::utc(), [] { return ostrel::platform::wallClockMs(); }, output);
  const auto drain = [&] {
    for (; !posted.empty(); posted.pop_front()) posted.front()();
  };
  engine->start({});
  engine->readFolder(1, false);
  drain();
  real->update(mine.id.toStdString(), "database side", kBaseMs, kBaseMs);
  if (!writeAtomically(folder + '/' + day, QString(text).replace("mine", "their side").toUtf8())) return 2;
  // Read once its writer is done, as the watch would report it.
  for (int wait = 0; mount.isBeingWritten(day).value_or(false) && wait < 100; ++wait) QThread::msleep(50);
  engine->folderChanged(QStringList{day});
  drain();
  if (shown.openConflicts.size() != 1) return 3;

  const auto kill = [] { std::raise(SIGKILL); };
  const Way way = ways.value(wayName);
  if (way == Way::keepMine) records->beforeResolve = kill;
  if (way == Way::keepBoth) records->beforeCreate = [&](std::string_view) { kill(); };
  if (way == Way::keepTheirs || way == Way::merge) records->afterResolve = kill;
  std::printf("resolving\n");
  const JournalEngine::Resolution done = engine->resolve(way, shown.openConflicts.first(), "merged words");
  std::printf("not killed: %s\n", done ? "resolved" : qPrintable(done.error()));
  return 4;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const QStringList args = app.arguments();
  if (args.size() == 5 && args[1] == "save") return save(args[2], args[3], args[4].toLongLong());
  if (args.size() == 5 && args[1] == "edit") return edit(args[2], args[3], args[4].toInt());
  if (args.size() == 5 && args[1] == "malformed") return malformed(args[2], args[3], args[4].toInt());
  if (args.size() == 5 && args[1] == "resolve") return resolve(args[2], args[3], args[4]);
  if (args.size() == 5 && args[1] == "slow") return slow(args[2], args[3], args[4].toInt());
  std::fprintf(stderr, "usage: store_child save <database> <folder> <first> | edit <folder> <day file> <count>\n");
  return 64;
}
