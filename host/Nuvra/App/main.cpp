// Starts the journal application on the default workspace, with the user's own defaults and data
// folder.
#include <QApplication>
#include <QSettings>

#include "Nuvra/App/first_paint_probe.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Workspace/WorkspaceStore.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Brackwheel"));
  QCoreApplication::setApplicationName(QStringLiteral("nuvra"));
  QSettings settings;
  ostrel::platform::SettingsDefaults defaults;

  nuvra::NuvraApp app(application, {&settings, &defaults, ostrel::workspace::applicationDataLocation(),
                                    QCoreApplication::arguments()});
  app.finishLaunching();
  nuvra::JournalWindow* window = app.makeWindow(std::nullopt);
  nuvra::watchFirstPaint(*window, *app.defaultSession().primaryStore, QCoreApplication::arguments());
  window->show();
  return application.exec();
}
