// What a launch of the program asks for, read from its arguments once Qt has taken its own:
// nothing asks to bring the app forward, one link asks to open it, "--help" asks for the usage and
// "--version" for the version line.
// "-appearance.override <value>", "--screenshot-seed" and "--screenshot <file>" pass through.
#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace nuvra {

struct LaunchRequest {
  enum class Kind { activate, open, help, version };
  Kind kind = Kind::activate;
  QString url;  // open only
};

// The request, or the message for standard error when the arguments are none (an unknown option,
// a second link). `arguments` starts with the program.
std::variant<LaunchRequest, QString> parseLaunch(const QStringList& arguments);

// The text of "--help".
QString launchUsage();

}  // namespace nuvra
