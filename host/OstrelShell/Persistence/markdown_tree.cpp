/*
 * Lists a folder tree with readdir and writes arbitrary name bytes as printable text. One Walk
 * gathers the whole result: list() calls itself for each subfolder and adds to the shared listing,
 * then take() sorts the files and moves the listing out, so it comes last and once. A failing
 * folder becomes an entry in the listing, and the walk goes on with its siblings.
 */
#include "OstrelShell/Persistence/markdown_tree.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

#include "OstrelShell/Persistence/mount_paths.h"

namespace ostrel::shell {
namespace {

// Stateless makes a sequence cut off at the end an error instead of a state kept for a next call;
// shownName relies on this when it tries runs that are too short.
std::optional<QString> decodedName(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

bool isFolder(DIR* dir, const dirent& item) {
  if (item.d_type != DT_UNKNOWN) return item.d_type == DT_DIR;
  // Some file systems leave the type unknown. Not following links here matches DT_LNK above: a
  // link to a folder is no folder, which also keeps link cycles out of the walk.
  struct stat st {};
  return ::fstatat(::dirfd(dir), item.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

QString joined(const QString& folder, const QString& name) { return folder.isEmpty() ? name : folder + '/' + name; }

QString shownPath(const QString& relative) { return shownName(relative.toUtf8()); }

class Walk {
 public:
  Walk(const ListFault& fault, const NameFilter& alsoKeep) : fault_(fault), alsoKeep_(alsoKeep) {}

  // Depth first, each folder's items before the folders below it; a folder read only in part
  // counts as not listed, so that none of its files is taken for missing.
  void list(const QString& folder, const QString& relative) {
    int err = fault_ ? fault_(relative) : 0;
    DIR* dir = err ? nullptr : ::opendir(QFile::encodeName(folder).constData());
    if (!dir && !err) err = errno;
    if (err) return out_.unlisted.append(FolderMountError::listFailed(shownPath(relative), err));
    QStringList files, folders;
    QList<FolderMountError> unnamed;
    for (;;) {
      // readdir returns null both at the end and on failure, and leaves errno alone at the end, so
      // only an errno cleared before each call tells the two apart.
      errno = 0;
      const dirent* item = ::readdir(dir);
      if (!item) {
        err = errno;
        break;
      }
      const QByteArrayView raw(item->d_name);
      if (raw.startsWith('.')) continue;  // hidden, "." and ".." among them
      const std::optional<QString> name = decodedName(raw);
      if (!name) {
        // No path the app can give reaches into it; a file so named is no day file.
        if (isFolder(dir, *item)) unnamed.append(FolderMountError::listFailed(joined(shownPath(relative), shownName(raw)), EILSEQ));
        continue;
      }
      const QString path = folder + '/' + *name;
      // The two tests are independent: a folder named "a.md" is listed and also entered. The
      // comparison is case-sensitive, so "a.MD" needs the filter to be kept.
      if (pathExtension(*name) == QLatin1String("md") || (alsoKeep_ && alsoKeep_(*name))) files.append(path);
      if (isFolder(dir, *item)) folders.append(*name);
    }
    ::closedir(dir);
    if (err) return out_.unlisted.append(FolderMountError::listFailed(shownPath(relative), err));
    out_.files.append(files);
    out_.unlisted.append(unnamed);
    // Runs after closedir, so however deep the tree is, the walk holds one directory open at a
    // time.
    for (const QString& name : std::as_const(folders)) list(folder + '/' + name, joined(relative, name));
  }

  MarkdownListing take() {
    std::stable_sort(out_.files.begin(), out_.files.end());
    return std::move(out_);
  }

 private:
  const ListFault& fault_;
  const NameFilter& alsoKeep_;
  MarkdownListing out_;
};

}  // namespace

MarkdownListing listMarkdownTree(const QString& folder, const QString& relative, const ListFault& fault,
                                 const NameFilter& alsoKeep) {
  Walk walk(fault, alsoKeep);
  walk.list(folder, relative);
  return walk.take();
}

QString shownName(QByteArrayView name) {
  QString shown;
  for (qsizetype at = 0; at < name.size();) {
    // The shortest run from here that is one whole character, if any is.
    std::optional<QString> character;
    qsizetype length = 1;
    // UTF-8 characters take one to four bytes: for C3 A9 the first byte alone fails to decode and
    // length 2 gives "é".
    for (; length <= 4 && at + length <= name.size(); ++length) {
      if ((character = decodedName(name.sliced(at, length)))) break;
    }
    // A run that decodes to no text leaves 0 here and is escaped like a control character.
    const char16_t first = character && !character->isEmpty() ? character->front().unicode() : 0;
    if (!character || first < 0x20 || first == 0x7F || first == u'\\') {
      // Escapes one byte and tries again from the next, so a bad byte does not swallow the text
      // after it: 61 FF 62 becomes "a\xffb".
      shown += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(name[at]), 2, 16, QLatin1Char('0'));
      ++at;
      continue;
    }
    shown += *character;
    at += length;
  }
  return shown;
}

}  // namespace ostrel::shell
