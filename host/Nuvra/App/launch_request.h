// What a launch of the program asks for, read from its arguments (before Qt takes its own options,
// and again once it has): nothing asks to bring the app forward, one link asks to open it,
// "--quick-entry" and "--toggle-quick-entry" ask for the quick-entry panel, "--help" asks for the
// usage and "--version" for the version line.
// "-appearance.override <value>", "--screenshot-seed" and "--screenshot <file>" pass through.
#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace nuvra {

struct LaunchRequest {
  enum class Kind { activate, open, quickEntry, toggleQuickEntry, help, version };
  Kind kind = Kind::activate;
  QString url;  // open only
};

// The request, or the message for standard error when the arguments are none (an unknown option,
// a second link). "--help" or "--version" answers whatever else the arguments hold, so an option
// only Qt knows (read here before Qt takes it) never hides them. `arguments` starts with the program.
std::variant<LaunchRequest, QString> parseLaunch(const QStringList& arguments);

// The command that hands the request to the running app: "activate", "open", "quick-entry" or
// "toggle-quick-entry" (help is never handed over).
QString instanceCommand(LaunchRequest::Kind kind);

// The text of "--help".
QString launchUsage();

// The line of a launch that finds no display to open its window on.
QString noDisplayLine();

}  // namespace nuvra
