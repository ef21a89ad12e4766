// Saves pictures of the journal window's views for checking the look by eye:
//   nuvra_view_shots <out-dir>
// with the user's own defaults and data folder (point HOME at a prepared workspace). Writes
// today.png, frozen-day.png (the newest day older than a day) and activity.png; then, with two
// disk versions recorded against the newest entries, conflict-banner.png (the window),
// conflict-sheet.png and revision-history.png; last, with a second journal "Field notes",
// journal-menu.png, new-journal.png (a name whose folder is taken) and manage-journals.png.
#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTest>

#include <cstdio>

#include "Nuvra/App/nuvra_app.h"
#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "Nuvra/Views/conflict_recovery.h"
#include "Nuvra/Views/journal_switcher.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/manage_journals_sheet.h"
#include "Nuvra/Views/new_journal_sheet.h"
#include "Nuvra/Views/revision_history.h"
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
  const auto save = [&](QWidget* widget, const char* file) {
    QTest::qWait(400);  // layout and the lazily made rows settle
    const QString path = out + QLatin1Char('/') + QLatin1String(file);
    if (!widget || !widget->grab().save(path)) {
      std::fprintf(stderr, "could not save %s\n", qPrintable(path));
      return false;
    }
    std::printf("saved %s\n", qPrintable(path));
    return true;
  };
  for (const Shot& shot : shots) {
    if (!shot.view) continue;
    app.app().setView(*shot.view);
    if (!save(window, shot.file)) return 1;
  }

  // Disk versions of the two newest entries, as an outside edit of their day file would leave them.
  nuvra::NuvraStore::ConflictFacade* conflicts = store.conflictsFacade();
  if (!conflicts || store.entries().size() < 2) {
    std::fprintf(stderr, "the journal has no database or too few entries for conflicts\n");
    return 1;
  }
  for (int i = 0; i < 2; ++i) {
    const nuvra::JournalEntry& entry = store.entries()[i];
    conflicts->record(entry.id.toStdString(), std::nullopt, QStringLiteral("sha256:shot-%1").arg(i).toStdString(),
                      (entry.body + QStringLiteral("\n\nAdded on the laptop, later that evening.")).toStdString(),
                      entry.createdAt, now);
  }
  store.refreshConflicts();
  app.app().setView(nuvra::NuvraView::today());
  if (!save(window, "conflict-banner.png")) return 1;
  app.app().setShowingConflictRecovery(true);
  if (!save(window->conflictSheet(), "conflict-sheet.png")) return 1;
  app.app().setShowingConflictRecovery(false);
  app.app().setRevisionHistoryEntry(store.entries().first());
  if (!save(window->historySheet(), "revision-history.png")) return 1;
  app.app().setRevisionHistoryEntry(std::nullopt);

  nuvra::JournalStore& journals = *app.defaultSession().journals;
  const std::optional<nuvra::Journal> notes = journals.create(QStringLiteral("Field notes"));
  QMenu* menu = window->journalSwitcher()->journalMenu();
  menu->popup(window->journalSwitcher()->mapToGlobal(QPoint(0, window->journalSwitcher()->height())));
  if (!save(menu, "journal-menu.png")) return 1;
  const auto choose = [&](const QString& text) {
    menu->hide();
    for (QAction* action : menu->actions()) {
      if (action->text() == text) action->trigger();
    }
  };
  choose(QStringLiteral("New Journal…"));
  if (nuvra::NewJournalSheet* sheet = window->newJournalSheet()) sheet->nameField()->setText(QStringLiteral("Field Notes"));
  if (!save(window->newJournalSheet(), "new-journal.png")) return 1;
  window->newJournalSheet()->close();
  choose(QStringLiteral("Manage Journals…"));
  if (nuvra::ManageJournalsSheet* sheet = window->manageJournalsSheet(); sheet && notes) sheet->startEditing(*notes);
  if (!save(window->manageJournalsSheet(), "manage-journals.png")) return 1;
  return 0;
}
