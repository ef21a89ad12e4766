// The journal application: the app-wide objects made once at start (the theme delegate, the default
// workspace's session, the one AppModel, the workspace registry and controller with its window
// coordinator, the factory of the windows' menu bars, the quick-entry panel's controller) and the windows,
// every one a journal window under its own window root. Closing the last window ends the
// application, and so does its going any other way (another program destroying it). The composer's
// draft and the quick-entry panel's text are kept in the user defaults as they are typed and come
// back at the next start (not in screenshot mode).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

#include "Nuvra/App/kept_draft.h"
#include "Nuvra/App/nuvra_commands.h"
#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/App/tray_controller.h"
#include "Nuvra/App/window_scope.h"
#include "Nuvra/State/app_model.h"
#include "OstrelShell/Appearance/theme_app_delegate.h"
#include "OstrelShell/Chrome/ostrel_settings_view.h"
#include "OstrelShell/Updater/suite_updater.h"
#include "OstrelShell/Workspace/app_workspace_coordinator.h"
#include "OstrelShell/Workspace/workspace_controller.h"
#include "platform/defaults.h"
#include "platform/destroyed_window_closer.h"
#include "platform/folder_chooser.h"
#include "platform/global_hot_key.h"
#include "platform/preferences.h"
#include "platform/single_instance.h"
#include "platform/windoworder/window_activation_order.h"

class QApplication;

namespace nuvra {

class JournalWindow;
class SettingsView;

// Where and how the application keeps its state; tests point it at temporary places.
struct NuvraEnvironment {
  QSettings* settings = nullptr;                  // the user defaults, as the shell reads them
  ostrel::platform::Defaults* defaults = nullptr;  // the same defaults, as the folder mounts read them
  QString dataLocation;                           // holds the "Brackwheel" folder
  QStringList arguments;                          // the launch arguments
  QTimeZone zone = QTimeZone::systemTimeZone();  // the zone the day files are written in
  // The zone the days are shown in, asked again every second: the system's as it changes.
  std::function<QTimeZone()> zoneNow = QTimeZone::systemTimeZone;
  // The folder chooser of "Open Folder…".
  NuvraCommands::ChooseFolder chooseFolder = [](const auto& chosen, QWidget* parent) {
    ostrel::platform::chooseFolder(chosen, parent);
  };
  // What the build says of itself: the About page's facts; a next-channel build marks its windows.
  ostrel::shell::AboutBuild build = {};
  // The desktop's global hot key of the quick-entry panel; never made in screenshot mode.
  std::function<std::unique_ptr<ostrel::platform::GlobalHotKey>()> makeHotKey = ostrel::platform::makeGlobalHotKey;
  // The updater over the app's defaults; none gives the build's own, which offers no updates
  // without the key its feeds are signed with.
  std::function<std::unique_ptr<ostrel::shell::SuiteUpdater>(ostrel::platform::Preferences&)> makeUpdater = nullptr;
  // Whether the desktop has a system tray for the app's icon; none: ask the desktop.
  std::function<bool()> systemTrayAvailable = {};
};

class NuvraApp : public QObject {
  Q_OBJECT

 public:
  // Installs the theme delegate, builds the default workspace's session, then the registry (in
  // memory in screenshot mode) and the workspace controller. Every pointer in `environment` must outlive the application object.
  NuvraApp(QApplication& application, NuvraEnvironment environment);
  ~NuvraApp() override;

  // Applies the appearance override; call once before the first window shows.
  void finishLaunching();

  // A new journal window for the workspace, or the controller's choice without one; not shown yet.
  // The window deletes itself when closed. On the next channel it carries the channel's marker.
  JournalWindow* makeWindow(const std::optional<QString>& workspaceID);

  // A request of a later launch, or of this one's own link once its window shows. "activate"
  // raises the most recently active journal window. "open" with a journal-day link shows that day
  // in every window and raises the most recent one; any other link changes nothing, and the
  // refusal is shown on that window and answered. The activation token, when there is one, lets
  // the raise take the focus. "quick-entry" shows the quick-entry panel and "toggle-quick-entry"
  // hides it when it shows, else shows it; neither raises a journal window.
  ostrel::platform::InstanceReply handleRequest(const ostrel::platform::InstanceRequest& request);

  // Opens the one settings window, or raises it when it is open; `general` shows its "General" tab.
  // It opens over `from`, the window it was asked from (none: the most recent journal window):
  // centred on it, whole on its screen, and transient for it.
  void showSettings(bool general, QWidget* from = nullptr);
  SettingsView* settingsWindow() const;

  AppModel& app() { return app_; }
  // The user's defaults that views follow as they change.
  ostrel::platform::Preferences& preferences() { return preferences_; }
  const NuvraSession& defaultSession() const { return *scopes_.primary; }
  ostrel::workspace::WorkspaceController& workspaces() { return *workspaces_; }
  NuvraCommands& commands() { return *commands_; }
  QuickEntryController& quickEntry() { return *quickEntry_; }
  ostrel::shell::SuiteUpdater& updater() { return *updater_; }
  // The tray icon and its popover; null where the desktop has no system tray.
  TrayController* tray() const { return tray_.get(); }

 private:
  void makeTray();
  void keepDrafts();
  JournalWindow* mostRecentWindow() const;
  std::unique_ptr<ostrel::shell::SuiteUpdater> makeUpdater();

  NuvraEnvironment environment_;
  ostrel::shell::OstrelThemeAppDelegate* delegate_;
  ostrel::platform::WindowActivationOrder order_;
  ostrel::platform::DestroyedWindowCloser destroyedWindows_;
  AppModel app_;
  ostrel::platform::Preferences preferences_;
  std::unique_ptr<ostrel::shell::SuiteUpdater> updater_;  // outlives the menus and the settings window
  QPointer<SettingsView> settings_;
  NuvraWorkspaceScopes scopes_;
  std::unique_ptr<ostrel::workspace::WorkspaceController> workspaces_;
  // The controller's one coordinator, whichever windows come and go.
  std::unique_ptr<ostrel::workspace::AppWorkspaceCoordinator> coordinator_;
  std::unique_ptr<NuvraCommands> commands_;
  std::unique_ptr<QuickEntryController> quickEntry_;  // over the default workspace's primary store
  std::unique_ptr<TrayController> tray_;              // over the same store
  std::unique_ptr<KeptDraft> composerDraft_;          // none in screenshot mode
};

}  // namespace nuvra
