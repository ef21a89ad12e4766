/*
 * Ties the appearance choice to the start of the application: the constructor sets the quit rule,
 * and the launch step works out the override and hands it on to be applied and stored.
 */
#include "OstrelShell/Appearance/theme_app_delegate.h"

#include "OstrelShell/Appearance/theme_override.h"

#include <QApplication>
#include <QSettings>

namespace ostrel::shell {

OstrelThemeAppDelegate::OstrelThemeAppDelegate(QApplication& application)
    : QObject(&application), application_(application) {
  QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

void OstrelThemeAppDelegate::applicationWillFinishLaunching(QSettings& defaults,
                                                            const QStringList& arguments) {
  // Reads and writes the same settings, so a valid launch argument also holds for later launches
  // without one.
  activate(restoreThemeOverride(defaults, arguments), defaults, &application_);
}

}  // namespace ostrel::shell

#include "moc_theme_app_delegate.cpp"
