// The markdown files of a folder's tree, listed folder by folder: a folder that cannot be listed
// is named with why, and the rest of the tree is listed all the same. Any thread; sees only its
// arguments.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "OstrelShell/Persistence/folder_mount_error.h"

namespace ostrel::shell {

struct MarkdownListing {
  // Absolute paths of the items named *.md (and those the caller's NameFilter keeps), folders among
  // them, hidden items skipped, by full path.
  QStringList files;
  // The folders not entered, each a listFailed with its errno; none of their files is among
  // `files`, so none may be taken for a missing one. A folder whose name is not UTF-8 cannot be
  // addressed at all: it is named with EILSEQ.
  QList<FolderMountError> unlisted;
};

// The errno with which the folder at a relative path fails before it is listed; 0: it is listed.
using ListFault = std::function<int(const QString& relativeFolder)>;

// Whether an item of another name than *.md is listed all the same, told by its name alone.
using NameFilter = std::function<bool(const QString& name)>;

// Lists the tree of `folder` (absolute), whose path relative to the mount's root is `relative`
// (empty for the root itself). Links to folders are not followed. The path of an unlisted folder
// is its path relative to the root, each name as shownName writes it.
MarkdownListing listMarkdownTree(const QString& folder, const QString& relative, const ListFault& fault = {},
                                 const NameFilter& alsoKeep = {});

// A file name's bytes as a message shows them: each byte that is not part of UTF-8 text, each
// control character and the backslash written "\xHH", so that the name reads back unambiguously
// and drives nothing where it is shown.
QString shownName(QByteArrayView name);

}  // namespace ostrel::shell
