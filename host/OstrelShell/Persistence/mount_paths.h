// Path arithmetic of a mounted folder: canonical forms and containment.
#pragma once

#include <QString>
#include <optional>

namespace ostrel::shell {

// The canonical form of a path (made absolute first): "." and ".." folded and repeated separators
// removed, then every symbolic link resolved, dangling ones included. The part of the path that does
// not exist is kept as written, so a file about to be created has a canonical form too.
QString canonicalPath(const QString& path);

// Whether the kernel reaches every component of an absolute path without meeting a symbolic link:
// then the path, and each path it begins with, is its own canonical form. False where the kernel
// has no openat2, or the path is not there.
bool reachedWithoutLinks(const QString& absolute);

// `target`'s components below `root` joined with "/", comparing canonical forms component by
// component; nothing unless `target` lies strictly inside `root`.
std::optional<QString> pathInside(const QString& canonicalRoot, const QString& canonicalTarget);

// The extension of a file name as the listings compare it: the text after the last ".", empty for
// a name without one or whose only "." comes first (".md").
QString pathExtension(const QString& name);

}  // namespace ostrel::shell
