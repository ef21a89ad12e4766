/*
 * Converts the workspace list to and from its JSON bytes. Reading is all or nothing:
 * decodeWorkspaceList hands each array element to decodeInfo, and one bad entry rejects the whole
 * list, so the registry can tell damaged bytes from a list and set them aside instead of saving a
 * shortened list over them. Both directions use the same key names, which must change together.
 */
#include "OstrelShell/Workspace/workspace_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace ostrel::workspace {

namespace {

// Beyond this a date cannot be a calendar date (it is the ECMAScript limit).
constexpr double kMaxDateMs = 8.64e15;

std::optional<qint64> decodeDate(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double ms = value.toDouble();
  // The range check has to precede llround, whose result is unspecified when the value does not
  // fit; the limit lies well inside 64 bits.
  if (!std::isfinite(ms) || std::fabs(ms) > kMaxDateMs) return std::nullopt;
  return std::llround(ms);  // a fraction from another writer rounds to the nearest millisecond
}

// Absent or null is fine; anything but the expected type spoils the whole file.
template <class T, class Decode>
bool decodeOptional(const QJsonObject& object, const QString& key, std::optional<T>& out, Decode decode) {
  const QJsonValue value = object.value(key);
  // Returns with out untouched, so a field the caller left empty stays empty and still counts as
  // success.
  if (value.isUndefined() || value.isNull()) return true;
  out = decode(value);
  return out.has_value();
}

std::optional<QString> decodeText(const QJsonValue& value) {
  // Without this test toString() would turn a number or an object into an empty string and hide
  // the damage.
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

// Checks types, not contents: a colour that names no swatch passes here and is dealt with when
// resolveWorkspaceSwatch runs.
std::optional<WorkspaceInfo> decodeInfo(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const auto id = decodeText(object.value(QStringLiteral("id")));
  const auto name = decodeText(object.value(QStringLiteral("name")));
  const auto createdAt = decodeDate(object.value(QStringLiteral("createdAt")));
  if (!id || !name || !createdAt) return std::nullopt;
  WorkspaceInfo info{*id, *name, *createdAt, std::nullopt, std::nullopt, std::nullopt};
  if (!decodeOptional(object, QStringLiteral("lastOpenedAt"), info.lastOpenedAt, decodeDate) ||
      !decodeOptional(object, QStringLiteral("color"), info.color, decodeText) ||
      !decodeOptional(object, QStringLiteral("icon"), info.icon, decodeText)) {
    return std::nullopt;
  }
  return info;
}

}  // namespace

QByteArray encodeWorkspaceList(const QList<WorkspaceInfo>& list) {
  QJsonArray array;
  for (const WorkspaceInfo& info : list) {
    QJsonObject object;  // keeps its keys sorted
    object.insert(QStringLiteral("id"), info.id);
    object.insert(QStringLiteral("name"), info.name);
    object.insert(QStringLiteral("createdAt"), info.createdAt);
    if (info.lastOpenedAt) object.insert(QStringLiteral("lastOpenedAt"), *info.lastOpenedAt);
    if (info.color) object.insert(QStringLiteral("color"), *info.color);
    if (info.icon) object.insert(QStringLiteral("icon"), *info.icon);
    array.append(object);
  }
  return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<WorkspaceInfo>> decodeWorkspaceList(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  // An object at the top level is valid JSON but is refused all the same. The text "[]" is a valid
  // empty list, not a failure.
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  QList<WorkspaceInfo> list;
  for (const QJsonValue& value : document.array()) {
    auto info = decodeInfo(value);
    if (!info) return std::nullopt;
    list.append(std::move(*info));
  }
  return list;
}

}  // namespace ostrel::workspace
