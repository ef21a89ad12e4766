// Saves pictures of the journal window's views for checking the look by eye:
//   nuvra_view_shots <out-dir> [-appearance.override light|dark|system]
// with the user's own defaults and data folder (point HOME at a prepared workspace). Writes, at the
// default window size and at the smallest (suffixes -1100x720 and -720x480): reading (while a
// first read of the folder runs), today, frozen-day (the newest day older than a day) and activity;
// then, with two disk versions recorded against the newest entries, conflict-banner.png (the
// window), conflict-sheet.png and revision-history.png; then, with a second workspace "Work",
// workspace-menu.png (the switcher's menu), new-workspace.png and manage-workspaces.png.
// Last, with a second journal "Field notes": journal-menu.png, new-journal.png (a name whose
// folder is taken) and manage-journals.png. Before the conflicts, quick-entry-empty.png and
// quick-entry.png (the quick-entry panel empty and with a note) and quick-entry-screen.png (the
// screen with the panel over the window).
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <cstdio>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/tray_controller.h"
#include "OstrelShell/Chrome/menu_bar_popover.h"
#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "Nuvra/App/window_root.h"
#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/conflict_recovery.h"
#include "Nuvra/Views/journal_switcher.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/manage_journals_sheet.h"
#include "Nuvra/Views/new_journal_sheet.h"
#include "Nuvra/Views/revision_history.h"
#include "Nuvra/Views/workspace_sheets.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Workspace/workspace_switcher.h"
#include "OstrelShell/Workspace/workspace_store.h"
#include "Nuvra/tests/session_store.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: nuvra_view_shots <out-dir> [-appearance.override light|dark|system]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QCoreApplication::setOrganizationName(QStringLiteral("Brackwheel"));
  QCoreApplication::setApplicationName(QStringLiteral("nuvra"));
  QSettings settings;
  ostrel::platform::SettingsDefaults defaults;
  nuvra::NuvraEnvironment environment{&settings, &defaults, ostrel::workspace::applicationDataLocation(),
                                      QCoreApplication::arguments()};
  environment.systemTrayAvailable = [] { return true; };  // the tray popover is pictured without a tray too
  nuvra::NuvraApp app(application, environment);
  app.finishLaunching();
  nuvra::JournalWindow* window = app.makeWindow(std::nullopt);
  window->show();
  // The pictures put conflicts in the database itself, past what a window may do.
  nuvra::NuvraStore& store = nuvra::primaryStoreOf(app.defaultSession());
  const QSize sizes[] = {{1100, 720}, {720, 480}};
  const auto save = [&](QWidget* widget, const QString& file) {
    QTest::qWait(400);  // layout and the lazily made rows settle
    const QString path = out + QLatin1Char('/') + file;
    if (!widget || !widget->grab().save(path)) {
      std::fprintf(stderr, "could not save %s\n", qPrintable(path));
      return false;
    }
    std::printf("saved %s\n", qPrintable(path));
    return true;
  };
  const auto saveAtEverySize = [&](const char* name) {
    for (const QSize size : sizes) {
      window->resize(size);
      if (!save(window, QStringLiteral("%1-%2x%3.png").arg(QLatin1String(name)).arg(size.width()).arg(size.height()))) {
        return false;
      }
    }
    window->resize(sizes[0]);
    return true;
  };
  if (!QTest::qWaitForWindowExposed(window)) return 1;
  if (QTest::qWaitFor([&] { return !store.readingFolder() || store.readProgress().done > 0; }, 60'000) &&
      store.readingFolder() && !saveAtEverySize("reading")) {
    return 1;
  }
  if (!QTest::qWaitFor([&] { return !store.readingFolder(); }, 300'000)) {
    std::fprintf(stderr, "the window did not show its journal\n");
    return 1;
  }

  // The quick-entry panel empty, then with a note typed; the whole screen too, where the panel floats over the window.
  app.quickEntry().show();
  if (!save(app.quickEntry().window(), QStringLiteral("quick-entry-empty.png"))) return 1;
  QTest::keyClicks(app.quickEntry().panel()->field()->editor(), QStringLiteral("Between two meetings: call Ana back"));
  if (!save(app.quickEntry().window(), QStringLiteral("quick-entry.png"))) return 1;
  QTest::qWait(400);
  if (!window->screen()->grabWindow(0).save(out + QStringLiteral("/quick-entry-screen.png"))) return 1;
  app.quickEntry().hide();

  // The tray popover over today's entries, a note being typed.
  app.tray()->showPopover();
  QTest::keyClicks(app.tray()->view().popover()->captureField()->editor(), QStringLiteral("A thought between two things"));
  if (!save(&app.tray()->view(), QStringLiteral("tray-popover.png"))) return 1;
  app.tray()->view().hide();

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
      {"today", nuvra::NuvraView::today()},
      {"frozen-day", frozenDay ? std::optional(nuvra::NuvraView::day(*frozenDay)) : std::nullopt},
      {"activity", nuvra::NuvraView::activity()},
  };
  for (const Shot& shot : shots) {
    if (!shot.view) continue;
    app.app().setView(*shot.view);
    if (!saveAtEverySize(shot.file)) return 1;
  }

  // Disk versions of the two newest entries, as an outside edit of their day file would leave them;
  // the newest was edited outside twice before its conflict was settled.
  nuvra::NuvraStore::ConflictFacade* conflicts = store.conflictsFacade();
  if (!conflicts || store.entries().size() < 2) {
    std::fprintf(stderr, "the journal has no database or too few entries for conflicts\n");
    return 1;
  }
  {
    const nuvra::JournalEntry& entry = store.entries().front();
    conflicts->record(entry.id.toStdString(), std::nullopt, "sha256:shot-earlier",
                      (entry.body + QStringLiteral("\n\nAdded on the laptop.")).toStdString(), entry.createdAt,
                      now - 3'600'000);
  }
  for (int i = 0; i < 2; ++i) {
    const nuvra::JournalEntry& entry = store.entries()[i];
    conflicts->record(entry.id.toStdString(), std::nullopt, QStringLiteral("sha256:shot-%1").arg(i).toStdString(),
                      (entry.body + QStringLiteral("\n\nAdded on the laptop, later that evening.")).toStdString(),
                      entry.createdAt, now - i);  // the newest entry's row first
  }
  store.refreshConflicts();
  app.app().setView(nuvra::NuvraView::today());
  if (!save(window, QStringLiteral("conflict-banner.png"))) return 1;
  app.app().setShowingConflictRecovery(true);
  if (!save(window->conflictSheet(), QStringLiteral("conflict-sheet.png"))) return 1;
  window->conflictSheet()->row(store.entries().front().id)->showEarlierButton()->click();
  if (!save(window->conflictSheet(), QStringLiteral("conflict-sheet-earlier.png"))) return 1;
  app.app().setShowingConflictRecovery(false);
  app.app().setRevisionHistoryEntry(store.entries().first());
  if (!save(window->historySheet(), QStringLiteral("revision-history.png"))) return 1;
  app.app().setRevisionHistoryEntry(std::nullopt);

  if (!app.workspaces().registry().add(QStringLiteral("Work")).ok()) {
    std::fprintf(stderr, "could not add a workspace\n");
    return 1;
  }
  nuvra::WorkspaceWindowRoot& root = *window->findChild<nuvra::WorkspaceWindowRoot*>();
  QMenu* menu = root.switcher().buildMenu();
  menu->popup(root.switcher().mapToGlobal(QPoint(0, root.switcher().height() + 4)));
  if (!save(menu, QStringLiteral("workspace-menu.png"))) return 1;
  menu->close();
  root.scope().actions().createWorkspace();
  if (!save(root.newWorkspaceSheet(), QStringLiteral("new-workspace.png"))) return 1;
  root.newWorkspaceSheet()->close();
  root.scope().actions().manageWorkspaces();
  if (!save(root.manageWorkspacesSheet(), QStringLiteral("manage-workspaces.png"))) return 1;
  root.manageWorkspacesSheet()->close();

  nuvra::JournalStore& journals = *app.defaultSession().journals;
  const nuvra::CoreResult<nuvra::Journal> notes = journals.create(QStringLiteral("Field notes"));
  QMenu* journalMenu = window->journalSwitcher()->journalMenu();
  journalMenu->popup(window->journalSwitcher()->mapToGlobal(QPoint(0, window->journalSwitcher()->height())));
  if (!save(journalMenu, QStringLiteral("journal-menu.png"))) return 1;
  const auto choose = [&](const QString& text) {
    journalMenu->hide();
    for (QAction* action : journalMenu->actions()) {
      if (action->text() == text) action->trigger();
    }
  };
  choose(QStringLiteral("New Journal…"));
  if (nuvra::NewJournalSheet* sheet = window->newJournalSheet()) sheet->nameField()->setText(QStringLiteral("Field Notes"));
  if (!save(window->newJournalSheet(), QStringLiteral("new-journal.png"))) return 1;
  window->newJournalSheet()->close();
  choose(QStringLiteral("Manage Journals…"));
  if (nuvra::ManageJournalsSheet* sheet = window->manageJournalsSheet(); sheet && notes) sheet->startEditing(*notes);
  if (!save(window->manageJournalsSheet(), QStringLiteral("manage-journals.png"))) return 1;

  // Last, as it writes today's page: the tray popover over seven entries of today.
  const QStringList bodies = {
      "**Standup** moved to 10:30\nask about the #release date", "Lunch with Ana #people", "a  quiet  hour",
      "Long thought that goes on and on about the garden, the fence, the neighbours and the #weather, longer than a row",
      "<b>not bold</b> & #tag", "#focus block done", "coffee"};
  for (qsizetype i = 0; i < bodies.size(); ++i) store.save(bodies[i], now - (bodies.size() - i) * 60'000);
  app.tray()->showPopover();
  return save(&app.tray()->view(), QStringLiteral("tray-popover-today.png")) ? 0 : 1;
}
