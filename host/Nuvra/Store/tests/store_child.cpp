// A separate process for the fault tests.
//   store_child save <database> <folder> <first>: a journal store that saves entries in a loop,
//     one every two hours of entry time from entry <first>, printing "saved <id> <createdAt>"
//     once each is in its day file and in the database.
//   store_child edit <folder> <day file> <count>: another program's editor: <count> times, at
//     random moments a few milliseconds apart, it adds an entry to the day file and rewrites the
//     body of the newest entry the store saved there, printing "added <id> <body>" and
//     "edited <id> <body>", then "done".
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <cstdio>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/nuvra_store.h"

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
  bool recorded = false;
  QObject::connect(&ostrel::platform::NotificationCenter::defaultCenter(),
                   &ostrel::platform::NotificationCenter::posted, [&] { recorded = true; });
  std::printf("ready\n");
  for (qint64 i = first;; ++i) {
    recorded = false;
    const auto entry = store.save(QStringLiteral("entry %1 #crash").arg(i), kBaseMs + i * kTwoHours);
    if (entry && recorded) std::printf("saved %s %lld\n", qPrintable(entry->id), static_cast<long long>(entry->createdAt));
  }
}

int edit(const QString& folder, const QString& dayFile, int count) {
  const QString path = folder + '/' + dayFile;
  for (int round = 0; round < count; ++round) {
    QThread::msleep(QRandomGenerator::global()->bounded(1, 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 2;
    QString text = QString::fromUtf8(file.readAll());
    file.close();

    // The newest entry the store saved gets a new body; its block keeps its revision line, as a
    // person's edit would.
    const QList<JournalEntry> entries = NuvraArchive::parseDay(text);
    const auto mine = std::find_if(entries.rbegin(), entries.rend(), [](const JournalEntry& e) {
      return e.body.startsWith("saved ") && !e.body.contains("edited");
    });
    if (mine != entries.rend()) {
      const QString edited = mine->body + QStringLiteral(", edited outside %1").arg(round);
      text.replace(QRegularExpression("^" + QRegularExpression::escape(mine->body) + "$",
                                      QRegularExpression::MultilineOption),
                   edited);
      std::printf("edited %s %s\n", qPrintable(mine->id), qPrintable(edited));
    }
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const QStringList args = app.arguments();
  if (args.size() == 5 && args[1] == "save") return save(args[2], args[3], args[4].toLongLong());
  if (args.size() == 5 && args[1] == "edit") return edit(args[2], args[3], args[4].toInt());
  std::fprintf(stderr, "usage: store_child save <database> <folder> <first> | edit <folder> <day file> <count>\n");
  return 64;
}
