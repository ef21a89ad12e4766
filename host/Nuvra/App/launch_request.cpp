/*
 * Turns the program's arguments into one request or one refusal message, and supplies the fixed
 * texts a launch prints. The parser walks the arguments once, keeping the request found so far and
 * the first refusal; a refusal does not stop the walk, and outweighs the request at its end. It
 * checks only the shape of the command line: a link is passed on unread, for the caller to judge.
 */
#include "Nuvra/App/launch_request.h"

#include "Nuvra/App/first_paint_probe.h"
#include "Nuvra/App/shown_text.h"
#include "OstrelShell/Appearance/screenshot_mode.h"

namespace nuvra {

namespace ScreenshotMode = ostrel::shell::ScreenshotMode;

namespace {

const QString kTryHelp = QStringLiteral("\nTry 'nuvra --help'.");

}  // namespace

std::variant<LaunchRequest, QString> parseLaunch(const QStringList& arguments) {
  LaunchRequest request;
  QString refusal;  // the first; "--help" or "--version" later on still answers
  // Keeps the first reason only: "--bad a b" reports the unknown option, not the second link.
  const auto refuse = [&refusal](const QString& why) {
    if (refusal.isEmpty()) refusal = QStringLiteral("nuvra: ") + why + kTryHelp;
  };
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--help")) return LaunchRequest{LaunchRequest::Kind::help, {}};
    if (argument == QLatin1String("--version")) return LaunchRequest{LaunchRequest::Kind::version, {}};
    if (argument == QLatin1String(ScreenshotMode::seedFlag)) continue;
    if (argument == QLatin1String(ScreenshotMode::appearanceOverrideArg) ||
        argument == QLatin1String(kScreenshotArgument)) {
      // When the flag comes last, this moves past the end and the loop stops without a refusal.
      ++i;  // its value
      continue;
    }
    if (argument == QLatin1String("--quick-entry") || argument == QLatin1String("--toggle-quick-entry")) {
      // Any earlier request counts, so a link before the option, or the same option twice, is
      // refused too.
      if (request.kind != LaunchRequest::Kind::activate) refuse(QStringLiteral("one request at a time"));
      request.kind = argument == QLatin1String("--quick-entry") ? LaunchRequest::Kind::quickEntry
                                                                : LaunchRequest::Kind::toggleQuickEntry;
    } else if (argument.startsWith(QLatin1Char('-'))) {
      refuse(QStringLiteral("unknown option ") + escapedControls(argument));
    } else if (request.kind == LaunchRequest::Kind::open) {
      // Reached by a second argument without a leading dash; a link after a quick-entry option
      // gets the more general message below.
      refuse(QStringLiteral("one link at a time"));
    } else if (request.kind != LaunchRequest::Kind::activate) {
      refuse(QStringLiteral("one request at a time"));
    } else {
      // Any text without a leading dash lands here, whether or not it is a well-formed link.
      request = {LaunchRequest::Kind::open, argument};
    }
  }
  if (!refusal.isEmpty()) return refusal;
  return request;
}

QString instanceCommand(LaunchRequest::Kind kind) {
  switch (kind) {
    case LaunchRequest::Kind::open: return QStringLiteral("open");
    case LaunchRequest::Kind::quickEntry: return QStringLiteral("quick-entry");
    case LaunchRequest::Kind::toggleQuickEntry: return QStringLiteral("toggle-quick-entry");
    // These kinds share the fallback below; with no default label, a compiler can warn when a new
    // kind is not handled.
    case LaunchRequest::Kind::activate:
    case LaunchRequest::Kind::help:
    case LaunchRequest::Kind::version: break;
  }
  return QStringLiteral("activate");
}

QString launchUsage() {
  return QStringLiteral(
      "Usage: nuvra [LINK | --quick-entry | --toggle-quick-entry | --version]\n"
      "Opens the Nuvra journal, or the day a link names: bwnuvra://date/YYYY-MM-DD.\n"
      "When Nuvra is already running, the running app takes the request and this launch ends.\n"
      "\n"
      "  --quick-entry         show the quick-entry panel, which saves to today's page\n"
      "  --toggle-quick-entry  hide the quick-entry panel when it shows, else show it\n"
      "  --help                show this text and end\n"
      "  --version             show the version, the build and the release channel, and end\n");
}

QString noDisplayLine() {
  return QStringLiteral("nuvra: no display could be opened; run it in a desktop session, or with a virtual one: "
                        "xvfb-run nuvra");
}

}  // namespace nuvra
