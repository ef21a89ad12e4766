// Starts the journal application on the default workspace, with the user's own defaults and data
// folder, unless it already runs: then this launch hands its request to the running app and ends.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

#include "Nuvra/App/day_link.h"
#include "Nuvra/App/first_paint_probe.h"
#include "Nuvra/App/launch_request.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/version_line.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Appearance/screenshot_mode.h"
#include "OstrelShell/Workspace/workspace_store.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"
#include "platform/startup_answer.h"

namespace {

using ostrel::platform::InstanceRequest;
using ostrel::platform::SingleInstance;

constexpr int kUsageExit = 2;
constexpr int kNoDisplayExit = 1;
constexpr int kHandOverMs = 2000;

void printLine(std::FILE* stream, const QString& text) { std::fprintf(stream, "%s\n", qPrintable(text)); }

// A link longer than any the app reads is refused for its length alone, which one character past
// the longest still shows; the rest would only push the request past its limit.
InstanceRequest instanceRequest(const nuvra::LaunchRequest& launch, const QByteArray& activationToken) {
  return {nuvra::instanceCommand(launch.kind), launch.url.left(nuvra::kMaxLinkLength + 1),
          QString::fromUtf8(activationToken)};
}

// A launch while Nuvra runs hands over before it makes an application object, which is most of
// its time. Arguments only Qt knows wait for the application object to take them.
std::optional<int> handOverEarly(const nuvra::LaunchRequest& launch, const QStringList& arguments,
                                 const QByteArray& activationToken) {
  if (ostrel::shell::ScreenshotMode::isActive(arguments)) return std::nullopt;
  const QString socket =
      ostrel::platform::instanceSocketPath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
  const std::optional<ostrel::platform::InstanceReply> reply =
      ostrel::platform::handOver(socket, instanceRequest(launch, activationToken), kHandOverMs);
  if (!reply) return std::nullopt;
  if (reply->ok) return 0;
  printLine(stderr, reply->message);
  return kUsageExit;
}

// What the arguments alone refuse, read before Qt takes its own options: the answer of a launch
// that cannot make its application object.
std::optional<QString> refusalOf(const std::variant<nuvra::LaunchRequest, QString>& parsed) {
  if (const QString* error = std::get_if<QString>(&parsed)) return *error;
  const nuvra::LaunchRequest& launch = std::get<nuvra::LaunchRequest>(parsed);
  if (launch.kind != nuvra::LaunchRequest::Kind::open) return std::nullopt;
  const std::variant<qint64, QString> day = nuvra::readDayLink(launch.url, QTimeZone::systemTimeZone());
  if (const QString* refusal = std::get_if<QString>(&day)) return *refusal;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  // "--help" and "--version" need no display: they are answered before the application object is made.
  const auto early = nuvra::parseLaunch(arguments);
  const auto* earlyLaunch = std::get_if<nuvra::LaunchRequest>(&early);
  if (earlyLaunch && earlyLaunch->kind == nuvra::LaunchRequest::Kind::help) {
    std::fputs(qPrintable(nuvra::launchUsage()), stdout);
    return 0;
  }
  if (earlyLaunch && earlyLaunch->kind == nuvra::LaunchRequest::Kind::version) {
    printLine(stdout, nuvra::versionLine());
    return 0;
  }
  // Taken before Qt reads and clears it: the running app needs it to take the focus.
  const QByteArray activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
  if (earlyLaunch) {
    if (const std::optional<int> code = handOverEarly(*earlyLaunch, arguments, activationToken)) return *code;
  }
  std::optional<ostrel::platform::StartupAnswer> answerWithoutDisplay;
  if (const std::optional<QString> refusal = refusalOf(early)) {
    answerWithoutDisplay.emplace(*refusal, kUsageExit);
  } else {
    answerWithoutDisplay.emplace(nuvra::noDisplayLine(), kNoDisplayExit);
  }
  QApplication application(argc, argv);
  answerWithoutDisplay.reset();
  QCoreApplication::setOrganizationName(QStringLiteral("Brackwheel"));
  QCoreApplication::setApplicationName(QStringLiteral("nuvra"));

  const auto parsed = nuvra::parseLaunch(QCoreApplication::arguments());
  if (const QString* error = std::get_if<QString>(&parsed)) {
    printLine(stderr, *error);
    return kUsageExit;
  }
  const nuvra::LaunchRequest& launch = std::get<nuvra::LaunchRequest>(parsed);
  const InstanceRequest request = instanceRequest(launch, activationToken);

  std::unique_ptr<SingleInstance> instance;
  if (!ostrel::shell::ScreenshotMode::isActive()) {
    instance = std::make_unique<SingleInstance>(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    const SingleInstance::Claim claim = instance->claim(request, kHandOverMs);
    if (claim.outcome == SingleInstance::Outcome::handedOver) {
      if (claim.reply.ok) return 0;
      printLine(stderr, claim.reply.message);
      return kUsageExit;
    }
    if (claim.outcome == SingleInstance::Outcome::unavailable) {
      printLine(stderr, QStringLiteral("nuvra: %1; later launches will not find this one").arg(claim.reply.message));
      instance.reset();
    }
  }

  // A desktop's logout or shutdown, a closed terminal and Ctrl+C in it end the app as its "Quit"
  // does, keeping the drafts and the saves on their way; caught before a window can take typing,
  // and for good, so that one coming while the app ends does not cut that short.
  ostrel::platform::QuitSignals quitSignals;
  if (!quitSignals.listening()) printLine(stderr, QStringLiteral("nuvra: a logout will end the app without its quit"));
  QObject::connect(&quitSignals, &ostrel::platform::QuitSignals::requested, &application, &QCoreApplication::quit);

  QSettings settings;
  ostrel::platform::SettingsDefaults defaults;
  nuvra::NuvraApp app(application, {&settings, &defaults, ostrel::workspace::applicationDataLocation(),
                                    QCoreApplication::arguments()});
  app.finishLaunching();
  nuvra::JournalWindow* window = app.makeWindow(std::nullopt);
  nuvra::watchFirstPaint(*window, *app.defaultSession().primaryStore, QCoreApplication::arguments());
  window->show();
  if (instance) instance->setHandler([&app](const InstanceRequest& later) { return app.handleRequest(later); });
  // A link shows its day, a quick-entry command the panel over the new window.
  if (launch.kind != nuvra::LaunchRequest::Kind::activate) {
    QTimer::singleShot(0, &app, [&app, request] {
      const ostrel::platform::InstanceReply reply = app.handleRequest(request);
      if (!reply.ok) printLine(stderr, reply.message);
    });
  }
  const int code = application.exec();
  instance.reset();  // no request reaches the app while it is taken down
  return code;
}
