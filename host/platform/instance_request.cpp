/*
 * Parses and checks a request from another launch, returning either its three fields or a message
 * that says why it was refused.
 */
#include "platform/instance_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

namespace ostrel::platform {

std::variant<InstanceRequest, QString> readRequest(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  // For invalid JSON or an array this is an empty object, so the checks below can read it before
  // the error is tested.
  const QJsonObject object = document.object();
  // An absent field passes and later reads as an empty string; a null or a number does not.
  const auto text = [&](const char* key) { return object.value(key).isString() || object.value(key).isUndefined(); };
  if (error.error != QJsonParseError::NoError || !document.isObject() || !object.value("command").isString() ||
      !text("url") || !text("activationToken")) {
    return QStringLiteral("The request is not one Nuvra reads.");
  }
  const QString command = object.value("command").toString();
  static const QStringList known{"activate", "open", "quick-entry", "toggle-quick-entry"};
  if (!known.contains(command)) {
    return QStringLiteral("Nuvra knows no such command.");
  }
  return InstanceRequest{command, object.value("url").toString(), object.value("activationToken").toString()};
}

}  // namespace ostrel::platform
