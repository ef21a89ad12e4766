#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "OstrelShell/Persistence/markdown_tree.h"

namespace ostrel::shell {
namespace {

// Byte for byte: a name need not be UTF-8.
void makeFile(const QByteArray& path) {
  FILE* file = std::fopen(path.constData(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
}

// A folder that refuses its listing, or whose name no path reaches, is named; everything else of
// the tree is listed around it.
TEST(MarkdownTree, FoldersThatCannotBeListedAreNamedAndTheRestIsListed) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString root = QDir(tmp.path()).canonicalPath();
  const QByteArray raw = QFile::encodeName(root);
  ASSERT_TRUE(QDir().mkpath(root + "/sub/deeper"));
  ASSERT_TRUE(QDir().mkpath(root + "/locked"));
  ASSERT_EQ(::mkdir((raw + "/\xff").constData(), 0755), 0);
  // Qt cannot name what is in it: it goes by its bytes.
  const auto removeRaw = qScopeGuard([&] {
    ::unlink((raw + "/\xff/e.md").constData());
    ::rmdir((raw + "/\xff").constData());
    ::unlink((raw + "/f\xfe.md").constData());
  });
  for (const char* file : {"/a.md", "/sub/b.md", "/sub/deeper/c.md", "/locked/d.md", "/\xff/e.md", "/f\xfe.md"}) {
    makeFile(raw + file);
  }
  const MarkdownListing listed =
      listMarkdownTree(root, QString(), [](const QString& folder) { return folder == "locked" ? EACCES : 0; });

  EXPECT_EQ(listed.files, QStringList({root + "/a.md", root + "/sub/b.md", root + "/sub/deeper/c.md"}));
  QList<FolderMountError> unlisted = listed.unlisted;
  std::sort(unlisted.begin(), unlisted.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  EXPECT_EQ(unlisted, (QList<FolderMountError>{FolderMountError::listFailed("\\xff", EILSEQ),
                                               FolderMountError::listFailed("locked", EACCES)}));
}

TEST(MarkdownTree, NamesShowEveryByteUnambiguously) {
  const std::pair<QByteArray, QString> cases[] = {
      {"plain name", "plain name"},
      {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
      {"\xf0\x9f\x98\x80", QString::fromUtf8("\xf0\x9f\x98\x80")},
      {"\xff", "\\xff"},
      {"a\xe2\x82", "a\\xe2\\x82"},  // a character cut short
      {"line\nbreak", "line\\x0abreak"},
      {"back\\slash", "back\\x5cslash"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(shownName(name), shown) << name.toStdString();
}

}  // namespace
}  // namespace ostrel::shell
