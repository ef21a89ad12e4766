// The failures a folder mount reports.
#pragma once

#include <QString>

namespace ostrel::shell {

// A path that would leave the root is never reported alone: it is the underlying error (errno 0) of
// the writeFailed or removeFailed it caused.
struct FolderMountError {
  // syncFailed: the file or folder at `path` was changed, but its folder could not be synced, so the
  // change may not outlast a crash. listFailed: the folder at `path` could not be listed.
  // lookFailed: the size or the state of the file at `path` could not be told.
  enum class Kind { accessDenied, writeFailed, removeFailed, syncFailed, listFailed, lookFailed };

  Kind kind = Kind::accessDenied;
  // accessDenied: the folder that failed to mount; every other kind: the relative path as the caller gave it.
  QString path;
  // Every kind but accessDenied: the errno of the failing call, or 0 when the underlying error is
  // pathEscapesMount with the same path.
  int underlyingErrno = 0;

  static FolderMountError accessDenied(const QString& folder) { return {Kind::accessDenied, folder, 0}; }
  static FolderMountError writeFailed(const QString& path, int err) { return {Kind::writeFailed, path, err}; }
  static FolderMountError removeFailed(const QString& path, int err) { return {Kind::removeFailed, path, err}; }
  static FolderMountError syncFailed(const QString& path, int err) { return {Kind::syncFailed, path, err}; }
  static FolderMountError listFailed(const QString& path, int err) { return {Kind::listFailed, path, err}; }
  static FolderMountError lookFailed(const QString& path, int err) { return {Kind::lookFailed, path, err}; }

  // True when the underlying error is pathEscapesMount.
  bool escapesMount() const { return kind != Kind::accessDenied && underlyingErrno == 0; }

  // The text written to the log.
  QString logDescription() const;

  friend bool operator==(const FolderMountError&, const FolderMountError&) = default;
};

}  // namespace ostrel::shell
