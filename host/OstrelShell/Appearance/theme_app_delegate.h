// The application delegate of the shell: applies the appearance override as
// launching finishes and ends the application when its last window closes.
#pragma once

#include <QObject>
#include <QStringList>

class QApplication;
class QSettings;

namespace ostrel::shell {

class OstrelThemeAppDelegate : public QObject {
  Q_OBJECT

 public:
  // Owned by `application`; from now on closing the last window quits it.
  explicit OstrelThemeAppDelegate(QApplication& application);

  // Call once, before the first window shows: applies the stored override, or
  // the launch argument's value, and stores what it applied (so a stored text
  // other than "light" or "dark" is removed).
  void applicationWillFinishLaunching(QSettings& defaults, const QStringList& arguments);

  static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

 private:
  QApplication& application_;
};

}  // namespace ostrel::shell
