/*
 * Builds the log text of a FolderMountError: a prefix chosen by kind, the path and, for every kind
 * but accessDenied, the reason behind the failure.
 */
#include "OstrelShell/Persistence/folder_mount_error.h"

#include <cstring>

namespace ostrel::shell {
namespace {

QString underlyingDescription(const FolderMountError& e) {
  // Errno 0 stands for a path leaving the root, so strerror is not asked; errno 13 gives "POSIX
  // error 13 (Permission denied)" in an English locale.
  if (e.underlyingErrno == 0) return QStringLiteral("pathEscapesMount(\"%1\")").arg(e.path);
  return QStringLiteral("POSIX error %1 (%2)").arg(e.underlyingErrno).arg(QString::fromLocal8Bit(std::strerror(e.underlyingErrno)));
}

}  // namespace

QString FolderMountError::logDescription() const {
  switch (kind) {
    case Kind::accessDenied:
      return "access denied: " + path;
    case Kind::writeFailed:
      return "write failed (" + path + "): " + underlyingDescription(*this);
    case Kind::removeFailed:
      return "remove failed (" + path + "): " + underlyingDescription(*this);
    case Kind::syncFailed:
      return "sync failed (" + path + "): " + underlyingDescription(*this);
    case Kind::listFailed:
      return "listing failed (" + path + "): " + underlyingDescription(*this);
    case Kind::lookFailed:
      return "look failed (" + path + "): " + underlyingDescription(*this);
  }
  // Reached only with a value outside the enumeration.
  return {};
}

}  // namespace ostrel::shell
