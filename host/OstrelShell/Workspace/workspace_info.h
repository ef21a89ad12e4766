// One entry of the workspace list, and the list's form in "workspaces.json".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "OstrelShell/Workspace/workspace_identity.h"

namespace ostrel::workspace {

inline const QString defaultWorkspaceName = QStringLiteral("Default");

// Dates are milliseconds since 1970-01-01 00:00 UTC.
struct WorkspaceInfo {
  QString id;    // fixed when made
  QString name;  // trimmed
  qint64 createdAt = 0;
  std::optional<qint64> lastOpenedAt;
  std::optional<QString> color;  // a swatch name, stored unaltered
  std::optional<QString> icon;   // a glyph drawn in place of the monogram, stored unaltered

  WorkspaceIdentity identity() const { return resolveWorkspaceIdentity(id, name, color, icon); }
  bool operator==(const WorkspaceInfo&) const = default;
};

// A JSON array of objects with sorted keys and no white space; absent optional
// fields are left out; dates are whole milliseconds.
QByteArray encodeWorkspaceList(const QList<WorkspaceInfo>& list);

// The list in that form; optional keys may also be null, other keys are ignored.
// Nothing when the bytes are anything else (a required key missing, a date that
// is not a number, not an array of objects, not UTF-8).
std::optional<QList<WorkspaceInfo>> decodeWorkspaceList(const QByteArray& bytes);

}  // namespace ostrel::workspace
