// What a later launch asks of the running app, as it travels: UTF-8 JSON
// {"command", "url", "activationToken"}, read here before any handler sees it.
#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace ostrel::platform {

struct InstanceRequest {
  QString command;          // "activate", "open", "quick-entry" or "toggle-quick-entry"
  QString url;              // what "open" opens
  QString activationToken;  // the launcher's XDG_ACTIVATION_TOKEN; empty without one
};

// The request, or why it is refused: not such JSON, or an unknown command.
std::variant<InstanceRequest, QString> readRequest(const QByteArray& json);

}  // namespace ostrel::platform
