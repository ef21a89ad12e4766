// Readable failure messages for Qt and workspace values.
#pragma once

#include <QString>

#include <ostream>

#include "OstrelBinding/ostrel_store.h"
#include "OstrelShell/Workspace/workspace_controller.h"

// GoogleTest finds PrintTo through the namespace of the argument's type, so this one has to be
// global, like QString, and the others sit beside their own types.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace ostrel::binding::store {
inline void PrintTo(const StoreError& e, std::ostream* os) { *os << e.errorDescription(); }
}  // namespace ostrel::binding::store

namespace ostrel::workspace {

// Fields come in the order in which they are initialised, with "-" for an absent optional.
inline void PrintTo(const WorkspaceInfo& info, std::ostream* os) {
  *os << "{" << info.id.toStdString() << ", " << info.name.toStdString() << ", " << info.createdAt << ", "
      << (info.lastOpenedAt ? QString::number(*info.lastOpenedAt) : "-").toStdString() << ", "
      << info.color.value_or("-").toStdString() << ", " << info.icon.value_or("-").toStdString() << "}";
}

inline void PrintTo(const WorkspaceBinding& b, std::ostream* os) {
  *os << b.workspaceID.toStdString() << " ";
  PrintTo(b.info, os);
}

// The kind is printed as its number. Binding and payload follow whatever the kind, so a mismatch
// in either is visible.
inline void PrintTo(const WorkspaceSwitchOutcome& o, std::ostream* os) {
  *os << "{kind " << int(o.kind) << ", ";
  PrintTo(o.binding, os);
  *os << ", " << o.payload.toStdString() << "}";
}

}  // namespace ostrel::workspace
