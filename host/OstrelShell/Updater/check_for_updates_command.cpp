/*
 * Turns a menu action into an update check; the menu is the connection's context object, so
 * destroying it ends calls through the captured updater reference.
 */
#include "OstrelShell/Updater/check_for_updates_command.h"

#include <QMenu>

#include "OstrelShell/Updater/suite_updater.h"

namespace ostrel::shell {

void addCheckForUpdatesCommand(QMenu& menu, SuiteUpdater& updater) {
  if (!updater.supportsUpdates()) return;
  QAction* item = menu.addAction(QObject::tr("Check for Updates…"));
  QObject::connect(item, &QAction::triggered, &menu, [&updater] { updater.checkForUpdates(); });
}

}  // namespace ostrel::shell
