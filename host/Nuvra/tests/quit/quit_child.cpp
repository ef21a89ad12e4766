// The app as a user runs it, closed at a chosen moment, for the quit tests:
//   nuvra_quit_child <data-location> <folder> <import|save|batch> <delay-ms>
// After `delay-ms` it saves (printing "ack <id> <body>" for every entry the store took), makes an
// outside change in batch mode, prints "closing" ("closing during the import" while its folder
// is still being taken in) and closes its only window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <cstdio>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/journal_window.h"

namespace {

void acknowledge(const std::optional<nuvra::JournalEntry>& entry) {
  if (!entry) return;
  std::printf("ack %s %s\n", qPrintable(entry->id), qPrintable(entry->body));
  std::fflush(stdout);
}

// Another program's new day file, for the watch to report.
void writeOutside(const QString& folder, qint64 at) {
  const QString path = folder + '/' + nuvra::NuvraArchive::dayFilePath(at, QTimeZone::utc(), "Journal/");
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(nuvra::NuvraArchive::serializeDay({{nuvra::newEntryId(), at, "written outside"}}, at, QTimeZone::utc())
                 .toUtf8());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: nuvra_quit_child <data-location> <folder> <import|save|batch> <delay-ms>\n");
    return 2;
  }
  const QString data = QString::fromLocal8Bit(argv[1]);
  const QString folder = QString::fromLocal8Bit(argv[2]);
  const QByteArray mode = argv[3];
  QSettings settings(data + "/nuvra.conf", QSettings::IniFormat);
  ostrel::platform::MemoryDefaults defaults;
  defaults.setValue("nuvra.folderMount", folder);

  nuvra::NuvraApp app(application, {&settings, &defaults, data, {"nuvra"}, QTimeZone::utc()});
  app.finishLaunching();
  nuvra::JournalWindow* window = app.makeWindow(std::nullopt);
  window->show();
  nuvra::JournalFace& store = *app.defaultSession().primaryStore;
  const auto close = [window, &store] {
    std::printf(store.readingFolder() ? "closing during the import\n" : "closing\n");
    std::fflush(stdout);
    window->close();
  };
  QTimer::singleShot(std::atoi(argv[4]), window, [&, close] {
    const qint64 now = store.nowMs();
    if (mode == "save") {
      for (int i = 0; i < 5; ++i) acknowledge(store.save(QString("saved %1").arg(i), now + i));
      close();
    } else if (mode == "batch") {
      acknowledge(store.save("saved before the batch", now));
      writeOutside(folder, now - 86'400'000);
      // The watch has handed the change over by then, and its delivery is still waiting.
      QTimer::singleShot(int(ostrel::shell::FolderMount::kStreamLatencyMs + 150), window, close);
    } else {
      acknowledge(store.save("saved during the import", now));
      close();
    }
  });
  return application.exec();
}
