// Saves pictures of the journal window's views for checking the look by eye:
//   nuvra_view_shots <out-dir>
// with the user's own defaults and data folder (point HOME at a prepared workspace). Writes
// today.png, frozen-day.png (the newest day older than a day) and activity.png.
#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTest>

#include <cstdio>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Workspace/WorkspaceStore.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: nuvra_view_shots <out-dir>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QCoreApplication::setOrganizationName(QStringLiteral("Brackwheel"));
  QCoreApplication::setApplicationName(QStringLiteral("nuvra"));
  QSettings settings;
  ostrel::platform::SettingsDefaults defaults;
  nuvra::NuvraApp app(application, {&settings, &defaults, ostrel::workspace::applicationDataLocation(), {"nuvra"}});
  app.finishLaunching();
  nuvra::JournalWindow* window = app.makeWindow(std::nullopt);
  window->show();
  nuvra::NuvraStore& store = *app.defaultSession().primaryStore;
  if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitFor([&] { return !store.readingFolder(); }, 300'000)) {
    std::fprintf(stderr, "the window did not show its journal\n");
    return 1;
  }

  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  std::optional<qint64> frozenDay;
  for (const nuvra::EntryDay& day : store.days(QTimeZone::systemTimeZone(), now)) {
    if (!day.entries.isEmpty() && now - day.entries.front().createdAt > 86'400'000) {
      frozenDay = day.date;
      break;
    }
  }
  struct Shot {
    const char* file;
    std::optional<nuvra::NuvraView> view;
  } shots[] = {
      {"today.png", nuvra::NuvraView::today()},
      {"frozen-day.png", frozenDay ? std::optional(nuvra::NuvraView::day(*frozenDay)) : std::nullopt},
      {"activity.png", nuvra::NuvraView::activity()},
  };
  for (const Shot& shot : shots) {
    if (!shot.view) continue;
    app.app().setView(*shot.view);
    QTest::qWait(400);  // layout and the lazily made rows settle
    const QString path = out + QLatin1Char('/') + QLatin1String(shot.file);
    if (!window->grab().save(path)) {
      std::fprintf(stderr, "could not save %s\n", qPrintable(path));
      return 1;
    }
    std::printf("saved %s\n", qPrintable(path));
  }
  return 0;
}
