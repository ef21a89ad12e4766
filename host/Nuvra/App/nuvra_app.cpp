#include "Nuvra/App/nuvra_app.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWindow>
#include <QSystemTrayIcon>

#include "Nuvra/App/day_link.h"
#include "Nuvra/App/settings_view.h"
#include "Nuvra/App/window_place.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/store_problem_banner.h"
#include "OstrelShell/Appearance/screenshot_mode.h"
#include "OstrelShell/Channel/channel_header.h"
#include "OstrelShell/Updater/feed_updater.h"
#include "OstrelShell/Workspace/workspace_registry.h"
#include "OstrelShell/Workspace/workspace_registry_store.h"

namespace nuvra {

using namespace ostrel::workspace;
namespace ScreenshotMode = ostrel::shell::ScreenshotMode;

namespace {

std::shared_ptr<WorkspaceRegistry> makeRegistry(const NuvraEnvironment& environment) {
  if (ScreenshotMode::isActive(environment.arguments)) {
    return std::make_shared<WorkspaceRegistry>(std::make_unique<InMemoryRegistryStore>());
  }
  return WorkspaceRegistry::makeDefault(environment.dataLocation);
}

void raise(QWidget& window) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

// Shown beside the window, which stays usable: the message is only news. A later refusal takes
// the place of one still shown, so a burst of links leaves one message.
void tell(QWidget* window, const QString& message) {
  const QString name = QStringLiteral("bwLinkRefusal");
  QMessageBox* box = window ? window->findChild<QMessageBox*>(name, Qt::FindDirectChildrenOnly) : nullptr;
  if (!box) {
    box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Nuvra"), {}, QMessageBox::Ok, window);
    box->setObjectName(name);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
  }
  box->setText(message);
  raise(*box);
}

Q_LOGGING_CATEGORY(trayLog, "com.brackwheel.nuvra.tray")

SessionEnvironment sessionEnvironment(const NuvraEnvironment& environment) {
  return {environment.defaults, environment.dataLocation, environment.arguments, environment.zone,
          environment.zoneNow, std::make_shared<ostrel::workspace::CheckedDatabases>()};
}

}  // namespace

NuvraApp::NuvraApp(QApplication& application, NuvraEnvironment environment)
    : environment_(std::move(environment)),
      delegate_(new ostrel::shell::OstrelThemeAppDelegate(application)),
      preferences_(*environment_.defaults),
      updater_(makeUpdater()),
      scopes_{std::make_shared<const NuvraSession>(makeSession(defaultWorkspaceID, sessionEnvironment(environment_))),
              sessionEnvironment(environment_)},
      workspaces_(std::make_unique<WorkspaceController>(makeRegistry(environment_), environment_.settings)),
      coordinator_(std::make_unique<AppWorkspaceCoordinator>(
          order_, [this](const WorkspaceBinding& binding) { makeWindow(binding.workspaceID)->show(); })),
      commands_(std::make_unique<NuvraCommands>(app_, *workspaces_, environment_.chooseFolder)),
      quickEntry_(std::make_unique<QuickEntryController>(scopes_.primary->primaryStore)) {
  workspaces_->setCoordinator(coordinator_.get());
  connect(commands_.get(), &NuvraCommands::settingsRequested, this, &NuvraApp::showSettings);
  commands_->setQuickEntry(quickEntry_.get());
  // Pictures are taken with no key grabbed from the desktop.
  if (!ScreenshotMode::isActive(environment_.arguments) && environment_.makeHotKey) {
    quickEntry_->useHotKey(environment_.makeHotKey(), preferences_);
  }
  commands_->setUpdater(updater_.get());
  makeTray();
  // Pictures show what their seed holds and leave the user's drafts alone.
  if (!ScreenshotMode::isActive(environment_.arguments)) keepDrafts();
}

void NuvraApp::keepDrafts() {
  composerDraft_ = std::make_unique<KeptDraft>(*environment_.defaults, kComposerDraftKey);
  app_.setDraft(composerDraft_->text());
  connect(&app_, &AppModel::draftChanged, composerDraft_.get(), [this] { composerDraft_->keep(app_.draft()); });
  quickEntry_->keepDraft(*environment_.defaults);
}

void NuvraApp::makeTray() {
  const bool available = environment_.systemTrayAvailable ? environment_.systemTrayAvailable()
                                                          : QSystemTrayIcon::isSystemTrayAvailable();
  if (!available) {
    qCInfo(trayLog) << "no system tray on this desktop: the tray icon is left out";
    return;
  }
  // A day link goes to the handler a link from another program reaches, in this process.
  tray_ = std::make_unique<TrayController>(
      scopes_.primary->primaryStore, ostrel::platform::wallClockMs,
      TrayController::Actions{[this](const QString& link) { handleRequest({QStringLiteral("open"), link, {}}); },
                              [this] { handleRequest({QStringLiteral("activate"), {}, {}}); },
                              [this] { quickEntry_->show(); }, [] { QCoreApplication::quit(); }});
}

NuvraApp::~NuvraApp() {
  // A first import or a batch of outside changes may still run: it ends first, between two files.
  if (scopes_.primary->mount) scopes_.primary->mount->shutDown();
  // Windows still open refer to the controller and the app model.
  // Collected first: deleting a window deletes its menus, which are top-level widgets too.
  QList<JournalWindow*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<JournalWindow*>(widget)) windows.append(window);
  }
  qDeleteAll(windows);
  delete settings_.data();
  // What the mounts' queues handed to the main thread holds stores: let go of it now, while the
  // application can still take their timers down, never in its own teardown.
  QCoreApplication::sendPostedEvents();
}

std::unique_ptr<ostrel::shell::SuiteUpdater> NuvraApp::makeUpdater() {
  if (environment_.makeUpdater) return environment_.makeUpdater(preferences_);
  ostrel::shell::UpdaterSetup setup{&preferences_, SettingsView::kAppName, QStringLiteral("Nuvra"),
                                    environment_.build.info};
  // Through the tray's message when the app shows a tray icon.
  setup.announce = [this](const QString& text, const QUrl&) {
    if (!tray_ || !tray_->icon().isVisible()) return false;
    tray_->icon().showMessage(SettingsView::kAppName, text);
    return true;
  };
  return ostrel::shell::makeUpdater(environment_.build.channel, QStringLiteral("nuvra"), std::move(setup));
}

void NuvraApp::finishLaunching() {
  delegate_->applicationWillFinishLaunching(*environment_.settings, environment_.arguments);
}

JournalWindow* NuvraApp::makeWindow(const std::optional<QString>& workspaceID) {
  auto* window = new JournalWindow(app_);
  placeCascaded(*window, mostRecentWindow());
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setPreferences(preferences_);
  connect(window, &JournalWindow::settingsRequested, this, [this, window] { showSettings(false, window); });
  if (environment_.build.channel == ostrel::shell::Channel::next) {
    ostrel::shell::installChannelMarker(*window, *window->toolBar(), window->problemBanner(), preferences_,
                                        webAddress(ostrel::platform::buildAddresses().changelogURL));
  }
  new WorkspaceWindowRoot(*window, scopes_, *workspaces_, workspaceID, environment_.settings, *commands_);
  return window;
}

void NuvraApp::showSettings(bool general, QWidget* from) {
  if (!settings_) {
    settings_ = new SettingsView(preferences_, *environment_.settings, *quickEntry_, environment_.build,
                                 webAddress(ostrel::platform::buildAddresses().sourceURL), updater_.get());
    settings_->setAttribute(Qt::WA_DeleteOnClose);
    // Left open, it does not keep the app running once the last journal window closes.
    settings_->setAttribute(Qt::WA_QuitOnClose, false);
    placeOver(*settings_, from ? from->window() : mostRecentWindow());
  }
  if (general) settings_->showGeneral();
  raise(*settings_);
}

SettingsView* NuvraApp::settingsWindow() const { return settings_.data(); }

JournalWindow* NuvraApp::mostRecentWindow() const {
  const QWidgetList widgets = QApplication::topLevelWidgets();
  for (QWindow* window : order_.windows()) {
    for (QWidget* widget : widgets) {
      auto* journal = qobject_cast<JournalWindow*>(widget);
      if (journal && journal->windowHandle() == window) return journal;
    }
  }
  return nullptr;
}

ostrel::platform::InstanceReply NuvraApp::handleRequest(const ostrel::platform::InstanceRequest& request) {
  // Read by the window system's plug-in when a window asks for the focus.
  if (!request.activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", request.activationToken.toUtf8());
  if (request.command == QLatin1String("quick-entry") || request.command == QLatin1String("toggle-quick-entry")) {
    if (request.command == QLatin1String("quick-entry")) quickEntry_->show();
    else quickEntry_->toggle();
    return {true, {}};
  }
  JournalWindow* window = mostRecentWindow();
  if (request.command == QLatin1String("open")) {
    const std::variant<qint64, QString> day = readDayLink(request.url, environment_.zoneNow());
    if (const QString* refusal = std::get_if<QString>(&day)) {
      tell(window, *refusal);
      return {false, *refusal};
    }
    app_.setView(NuvraView::day(std::get<qint64>(day)));
  }
  if (window) raise(*window);
  return {true, {}};
}

}  // namespace nuvra

#include "moc_nuvra_app.cpp"
