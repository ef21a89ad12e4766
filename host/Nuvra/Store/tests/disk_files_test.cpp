#include <gtest/gtest.h>

#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Nuvra/Store/day_rewrites.h"
#include "Nuvra/Store/day_write_back.h"
#include "Nuvra/Store/disk_ingest.h"
#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/tests/store_fixture.h"
#include "OstrelShell/Persistence/utf8_bytes.h"

namespace nuvra::testing {
namespace {

TEST(DiskFiles, DayKeysComeOnlyFromRealDatesInFileNames) {
  const std::pair<QString, std::optional<QString>> cases[] = {
      {"Journal/2026/03/20260305_log.md", "2026-03-05"},
      {"20260305_log.md", "2026-03-05"},
      {"a//b/20240229_log.md", "2024-02-29"},
      {"2026035_log.md", std::nullopt},
      {"+2026030_log.md", std::nullopt},
      {"20261345_log.md", std::nullopt},  // no month 13: not some day of the next year
      {"20230229_log.md", std::nullopt},
      {"20260305.md", std::nullopt},
      {"20260305_log.md/", "2026-03-05"},
      {"20260305_log.md\n", std::nullopt},
      {"2026030\n5_log.md", std::nullopt},
      {" 20260305_log.md", std::nullopt},
      {"2026-03-05_log.md", std::nullopt},
      {"\uff12\uff10\uff12\uff16\uff10\uff13\uff10\uff15_log.md", std::nullopt},  // fullwidth digits
      {"", std::nullopt},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(DiskFiles::dayKey(path), key) << path.toStdString();
}

TEST(DiskFiles, CopiesOfDayFilesAreToldByTheirNames) {
  const std::pair<QString, bool> cases[] = {
      {"Journal/2026/03/20260305_log.sync-conflict-20260305-120000-ABCDEF.md", true},
      {"Journal/2026/03/20260305_log (conflict #1 on 2026-03-05).md", true},
      {"Journal/2026/03/20260305_log.md.orig", true},
      {"Journal/2026/03/20260305_log.md~", true},
      {"Journal/20260305_log_LOCAL_42.md", true},
      {"Journal/2026/03/20260305_log.md", false},  // the day file itself
      {"Journals/work/2026/03/20260305_log.md.orig", false},  // another journal's
      {"Journal/2026/03/20260230_log.md.orig", false},        // no such day
      {"Journal/2026/03/20260305_log.txt", false},
      {"Journal/2026/03/2026-03-05_log.md.orig", false},
      {"Journal/2026/03/x20260305_log.md.orig", false},
      {"Journal/2026/03/20260305_log.md.orig/inside.md", false},
  };
  for (const auto& [path, copy] : cases) {
    EXPECT_EQ(DiskFiles::isDayFileCopy(path, "Journal/"), copy) << path.toStdString();
    EXPECT_FALSE(copy && DiskFiles::isDayFile(path, "Journal/")) << path.toStdString();
  }
}

// Whole lines, in order; the separator alone is a heading's underline.
TEST(DiskFiles, MergeMarksAreWholeLinesInOrder) {
  const std::pair<QString, bool> cases[] = {
      {"<<<<<<< HEAD\na\n=======\nb\n>>>>>>> 0123abcd (theirs)\n", true},
      {"<<<<<<<\n=======\n>>>>>>>", true},
      {"<<<<<<< ours\na\n||||||| base\nz\n=======\nb\n>>>>>>> theirs\n", true},
      {"<<<<<<< ours\r\na\r\n=======\r\nb\r\n>>>>>>> theirs\r\n", true},
      {"<<<<<<< a\n>>>>>>> b\n=======\n>>>>>>> c", true},
      {"Title\n=======\nwords", false},
      {">>>>>>> a\n=======\n<<<<<<< b\n", false},
      {" <<<<<<< a\n=======\n>>>>>>> b", false},
      {"<<<<<<<< a\n=======\n>>>>>>> b", false},
      {"<<<<<<<a\n=======\n>>>>>>> b", false},
      {"<<<<<<< a\n======= \n>>>>>>> b", false},
      {"<<<<<<< a\n=======\nb", false},
      {"x <<<<<<< a\n=======\n>>>>>>> b", false},
  };
  for (const auto& [text, marked] : cases) EXPECT_EQ(NuvraArchive::holdsMergeMarks(text), marked) << text.toStdString();
}

TEST(DiskFiles, DayStartsAreLocalMidnightOfRealDates) {
  EXPECT_EQ(DiskFiles::dayStart("2026-03-05", kBerlin), berlin("2026-03-05T00:00:00"));
  EXPECT_EQ(DiskFiles::dayStart("2026-03-29", kBerlin), berlin("2026-03-29T00:00:00"));
  for (const char* bad : {"2026-13-01", "2026-02-30", "2026-3-5", "2026--03-05", "26-03-05", "2026-03-05x", ""}) {
    EXPECT_EQ(DiskFiles::dayStart(bad, kBerlin), std::nullopt) << bad;
  }
}

TEST(DiskFiles, TextThatNoBlockCarriesIsFound) {
  const QString day = NuvraArchive::serializeDay(
      {{"6f9619ff-8b86-d011-b42d-00cf4fc964ff", berlin("2026-03-05T10:00:00"), "kept"}}, 0, kBerlin);
  const QString header = day.left(day.indexOf("<!--"));
  ASSERT_FALSE(header.isEmpty());
  const std::pair<QString, bool> cases[] = {
      {day, false},
      {header, false},
      {header + "\nA note typed above the entries.\n" + day.mid(header.size()), true},
      {"Just some words, no front matter at all.\n", true},
  };
  for (const auto& [text, uncarried] : cases) {
    EXPECT_EQ(DiskFiles::holdsUncarriedText(text), uncarried) << text.toStdString();
  }
}

// The writer refuses a day exactly when the reader would refuse the file it makes, or would read
// other entries out of it than it was written from.
TEST(DiskFiles, TheWriterRefusesWhatTheReaderWouldNotReadBack) {
  using Kind = NuvraArchive::Unwritable::Kind;
  const QString id = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
  const qint64 at = berlin("2026-03-05T10:00:00");
  const QString other = "0b8e1c2a-4d6f-4a1b-9c3e-5f7a8b9c0d1e", third = "9a7b6c5d-4e3f-4a2b-8c1d-0e9f8a7b6c5d";
  const QString marker = "<!-- nuvra:entry " + id + " -->";
  const QString astral = QString::fromUcs4(U"\U0001F600");
  const struct {
    const char* name;
    QList<JournalEntry> day;
    std::optional<Kind> refused;
  } cases[] = {
      {"a plain entry", {{id, at, "Morning pages."}}, std::nullopt},
      {"a body of exactly the limit", {{id, at, QString(200'000, 'w')}}, std::nullopt},
      {"one unit more", {{id, at, QString(200'001, 'w')}}, Kind::tooLarge},
      {"characters above U+FFFF count two", {{id, at, astral.repeated(100'001)}}, Kind::tooLarge},
      {"a blank body", {{id, at, " \n\t "}}, Kind::empty},
      {"an id that is not an id", {{"not-a-uuid", at, "words"}}, Kind::notAnId},
      {"a creation time past the year 9999", {{id, 253'402'300'800'000, "words"}}, Kind::noTime},
      {"a marker line", {{id, at, "before\n" + marker + "\nafter"}}, Kind::markerLine},
      {"a marker line first, with spaces and tabs after", {{id, at, marker + " \t\nafter"}}, Kind::markerLine},
      {"a marker line ending in CR LF, whose CR the writer keeps", {{id, at, "a\r\n" + marker + "\r\nb"}},
       std::nullopt},
      {"a creation time in the year 9999", {{id, 253'402'210'800'000, "words"}}, std::nullopt},
      {"a marker line last, with an empty id", {{id, at, "before\n<!-- nuvra:entry  -->"}}, Kind::markerLine},
      {"words after the marker", {{id, at, "before\n" + marker + " and more"}}, std::nullopt},
      {"a marker inside a line", {{id, at, "see " + marker}}, std::nullopt},
      {"a marker after a space", {{id, at, " " + marker}}, std::nullopt},
      {"an id twice", {{id, at, "one"}, {id.toUpper(), at + 1, "two"}}, Kind::idTwice},
      {"the marks of a merge", {{id, at, "a\n<<<<<<< HEAD\nb\n=======\nc\n>>>>>>> theirs"}}, Kind::mergeMarks},
      {"the marks of a merge across the day, in file order",
       {{other, at + 2, ">>>>>>> theirs"}, {id, at, "<<<<<<< HEAD"}, {third, at + 1, "Title\n======="}},
       Kind::mergeMarks},
      {"the same marks out of file order",
       {{id, at, ">>>>>>> theirs"}, {third, at + 1, "Title\n======="}, {other, at + 2, "<<<<<<< HEAD"}},
       std::nullopt},
      {"a heading's underline", {{id, at, "Title\n======="}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NuvraArchive::Unwritable> refused = NuvraArchive::unwritable(c.day, kBerlin);
    EXPECT_EQ(refused ? std::optional(refused->kind) : std::nullopt, c.refused);
    const QString text = NuvraArchive::serializeDay(c.day, at, kBerlin);
    using ostrel::shell::FolderMount;
    const DiskFiles::DayFile read = DiskFiles::dayFileOf({FolderMount::FileState::text, text}, kTodayFile);
    const bool readsBack = !read.refusal && NuvraArchive::parseDay(text) == c.day;
    EXPECT_EQ(readsBack, !c.refused);
  }
}

class DayWriteTest : public StoreFixture {
 protected:
  static std::optional<DayWrite> outcome(const DayWritten& written) {
    return written ? std::optional(*written) : std::nullopt;
  }
};

TEST_F(DayWriteTest, ScopedPathsKeepTheJournalsDayFilesOnce) {
  const QStringList changed = {"Journal/2026/03/20260305_log.md", "Journals/work/2026/03/20260305_log.md",
                               "Journal/2026/03/notes.md", "Journal/2026/03/20260305_log.md",
                               "Journal/2026/03/notes_log.md", "Journal/2026/03/20260304_log.md"};
  EXPECT_EQ(DiskFiles::scopedJournalPaths(*mount_, changed, "Journal/").paths,
            QStringList({"Journal/2026/03/20260305_log.md", "Journal/2026/03/20260304_log.md"}));
  writeOutside("Journal/2026/03/20260305_log.md", "x");
  writeOutside("Journal/.hidden/20260305_log.md", "x");
  writeOutside("Other/20260305_log.md", "x");
  EXPECT_EQ(DiskFiles::scopedJournalPaths(*mount_, std::nullopt, "Journal/").paths,
            QStringList({"Journal/2026/03/20260305_log.md"}));

  // A folder that cannot be listed is never taken for an empty one.
  fileFault_ = [](const char* call, const QString& path) {
    return std::string_view(call) == "list" && path == "Journal/2026" ? EACCES : 0;
  };
  const DiskFiles::JournalPaths listed = DiskFiles::scopedJournalPaths(*mount_, std::nullopt, "Journal/");
  EXPECT_TRUE(listed.paths.isEmpty());
  EXPECT_EQ(listed.unlisted, QList({ostrel::shell::FolderMountError::listFailed("Journal/2026", EACCES)}));
}

// A write or removal that fails says why to its caller; one whose folder could not be synced too,
// though the file was replaced, and the ledger knows its text.
TEST_F(DayWriteTest, AFailedOrUnsyncedDayWriteSaysWhy) {
  using ostrel::shell::FolderMountError;
  const QString path = "Journal/2026/03/20260305_log.md";
  const QString mine = NuvraArchive::serializeDay({{newEntryId(), now(), "mine"}}, now(), kBerlin);
  const Deleted deleted = [](const QString&) { return true; };
  const struct {
    const char* call;
    std::optional<QString> text;
    FolderMountError error;
    std::optional<QString> left;
  } cases[] = {
      {"write", QString("mine, later"), FolderMountError::writeFailed(path, EIO), mine},
      {"sync", QString("mine, later"), FolderMountError::syncFailed(path, EIO), "mine, later"},
      {"remove", std::nullopt, FolderMountError::removeFailed(path, EIO), mine},
      {"sync", std::nullopt, FolderMountError::syncFailed(path, EIO), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + (c.text ? " of a text" : " of a removal"));
    DayFileLedger ledger;
    fileFault_ = nullptr;
    ASSERT_EQ(outcome(writeDay(*mount_, ledger, path, mine)), DayWrite::written);
    fileFault_ = [&](const char* call, const QString&) { return std::string_view(call) == c.call ? EIO : 0; };
    const DayWritten written = writeDay(*mount_, ledger, path, c.text, deleted);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), c.error);
    EXPECT_EQ(fileText(path), c.left);
    fileFault_ = nullptr;
    EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, c.left, deleted)), DayWrite::unchanged) << "the ledger knows it";
    QFile::remove(root_ + '/' + path);
  }
}

TEST_F(DayWriteTest, FilesWithUnseenTextAreNeverOverwrittenOrRemoved) {
  DayFileLedger ledger;
  const QString path = "Journal/2026/03/20260305_log.md";
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, QString("mine"))), DayWrite::written);
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, QString("mine"))), DayWrite::unchanged);
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, QString("mine, later"))), DayWrite::written);

  writeOutside(path, "theirs");
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, QString("mine again"))), DayWrite::unseen);
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, std::nullopt)), DayWrite::unseen);
  EXPECT_EQ(fileText(path), "theirs");

  // Taken in, words of no entry are still no entry the app deleted.
  ledger.note(path, QString("theirs"));
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, std::nullopt, [](const QString&) { return true; })),
            DayWrite::kept);
  EXPECT_EQ(fileText(path), "theirs");
  const QString taken = NuvraArchive::serializeDay({{newEntryId(), now(), "theirs"}}, now(), kBerlin);
  writeOutside(path, taken);
  ledger.note(path, taken);
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, std::nullopt)), DayWrite::kept) << "not deleted in the app";
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, std::nullopt, [](const QString&) { return true; })),
            DayWrite::removed);
  EXPECT_EQ(fileText(path), std::nullopt);
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, std::nullopt)), DayWrite::unchanged);

  // A run that read the file writes only while it still holds what it read.
  EXPECT_EQ(outcome(writeDayIfStill(*mount_, ledger, path, QString("rewritten"), std::nullopt)), DayWrite::written);
  writeOutside(path, "changed meanwhile");
  EXPECT_EQ(outcome(writeDayIfStill(*mount_, ledger, path, QString("again"), DayFileLedger::digest("rewritten"))),
            DayWrite::unseen);
  writeOutside(path, "read by the run");
  EXPECT_EQ(outcome(writeDayIfStill(*mount_, ledger, path, QString("again"), DayFileLedger::digest("read by the run"))),
            DayWrite::written);
  EXPECT_EQ(fileText(path), "again");
  writeOutside(path, "changed meanwhile");
  EXPECT_EQ(fileText(path), "changed meanwhile");
}

// A save compares the day file with its text as bytes: the ledger's digest of a text is that of its
// UTF-8, and bytes that only decode to a text the ledger knows are another writer's.
TEST_F(DayWriteTest, DayFilesAreToldByTheirBytes) {
  const QString straddling = QString(ostrel::shell::kUtf8Piece - 1, 'a') +
                             QString::fromUtf8("\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E") + QString(5000, QChar(0xE9));
  for (const QString& text : {QString(), QString("a"), straddling, QString(QChar(0xD800)) + "lone"}) {
    EXPECT_EQ(DayFileLedger::digest(text), DayFileLedger::digestUtf8(text.toUtf8())) << text.size();
  }
  EXPECT_NE(DayFileLedger::digest(QString(4096, 'x')), DayFileLedger::digest(QString(4097, 'x')));

  const QString path = "Journal/2026/03/20260305_log.md";
  const struct {
    const char* name;
    QString noted;
    QByteArray file;
    DayWrite outcome;
  } cases[] = {
      {"the text noted", straddling, straddling.toUtf8(), DayWrite::written},
      {"bytes not UTF-8 that read as the text noted", QString::fromUtf8("ol\xFF"), "ol\xFF", DayWrite::unseen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(root_ + '/' + path);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(c.file), c.file.size());
    file.close();
    DayFileLedger ledger;
    ledger.note(path, c.noted);
    EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, QString("mine"))), c.outcome);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.outcome == DayWrite::written ? QByteArray("mine") : c.file);
  }
}

// A save trusts the stamp of its read of the day file only while the file still matches it: a
// change made in place, to the same size, while the save writes is left as it is.
TEST_F(DayWriteTest, ASaveNeverGoesOverAChangeMadeWhileItWrites) {
  DayFileLedger ledger;
  const QString path = "Journal/2026/03/20260305_log.md";
  ASSERT_EQ(outcome(writeDay(*mount_, ledger, path, QString("mine"))), DayWrite::written);
  QThread::msleep(120);  // past a read's margin: the save's read stamps the file
  fileFault_ = [&](const char* call, const QString&) {
    if (std::string_view(call) != "write") return 0;
    const int fd = ::open(QFile::encodeName(root_ + '/' + path).constData(), O_WRONLY);
    EXPECT_EQ(::pwrite(fd, "MINE", 4, 0), 4);
    ::close(fd);
    return 0;
  };
  EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, QString("mine, later"))), DayWrite::unseen);
  EXPECT_EQ(fileText(path), "MINE");
}

// A run that kept the stamp of its read replaces the file unread while it is as read; a file
// changed since, even in place and to the same size, is read and left as it is.
TEST_F(DayWriteTest, AStampedRunStillFindsAFileChangedSinceItsRead) {
  DayFileLedger ledger;
  const QString path = "Journal/2026/03/20260305_log.md";
  const QByteArray absolute = QFile::encodeName(root_ + '/' + path);
  const auto stamp = [&] {
    struct stat st{};
    EXPECT_EQ(::stat(absolute.constData(), &st), 0);
    return ostrel::shell::ReadStamp{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), st.st_size,
                                    st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                                    st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  };
  const QByteArray read = DayFileLedger::digest("read by the run");
  const auto rewrite = [&](const ostrel::shell::ReadStamp& seen) {
    return outcome(writeDayIfStill(*mount_, ledger, path, QString("rewritten"), read, ostrel::shell::FolderSync::now, seen));
  };
  writeOutside(path, "read by the run");
  ostrel::shell::ReadStamp seen = stamp();
  QThread::msleep(20);  // past the file system clock's step, which a read's margin covers
  const int fd = ::open(absolute.constData(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "READ", 4, 0), 4);
  ::close(fd);
  EXPECT_EQ(rewrite(seen), DayWrite::unseen);
  EXPECT_EQ(fileText(path), "READ by the run");

  writeOutside(path, "read by the run");
  EXPECT_EQ(rewrite(seen), DayWrite::written) << "another file, holding what was read";
  writeOutside(path, "read by the run");
  seen = stamp();
  EXPECT_EQ(rewrite(seen), DayWrite::written);
  EXPECT_EQ(fileText(path), "rewritten");
}

// What a read would stamp a file with now.
ostrel::shell::ReadStamp stampOf(const QString& absolute) {
  struct stat st{};
  EXPECT_EQ(::stat(QFile::encodeName(absolute).constData(), &st), 0);
  return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), st.st_size, st.st_mtim.tv_sec,
          st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// A day written ahead is put in place only while its file still holds what the run read; one let
// go before that leaves the file and no hidden file behind.
TEST_F(DayWriteTest, AStagedDayIsPutInPlaceOnlyOverWhatTheRunRead) {
  const QString path = "Journal/2026/03/20260305_log.md";
  const struct {
    const char* name;
    std::function<void()> meanwhile;  // between the stage and the finish
    bool finish;
    std::optional<DayWrite> written;
    QString left;
  } cases[] = {
      {"as read", [] {}, true, DayWrite::written, "rewritten über"},
      {"saved elsewhere meanwhile", [&] { writeOutside(path, "theirs"); }, true, DayWrite::unseen, "theirs"},
      {"let go", [] {}, false, std::nullopt, "read by the run"},
  };
  // The mount as the app has it stages through the folders it holds open; one that plays faults
  // goes the long way.
  const std::shared_ptr<ostrel::shell::FolderMount> mounts[] = {mount_, makeMount(false)};
  for (const auto& c : cases) {
    for (const auto& mount : mounts) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(mount == mount_ ? "the long way" : "folders held");
      DayFileLedger ledger;
      writeOutside(path, "read by the run");
      {
        StagedDays staged(*mount, ledger);
        const QByteArray read = DayFileLedger::digest("read by the run");
        const QString text = "rewritten über";  // more bytes than code units
        ASSERT_EQ(staged.stage(path, text, DayFileLedger::digest(text), read, stampOf(root_ + '/' + path)), std::nullopt);
        EXPECT_EQ(fileText(path), "read by the run") << "untouched until put in place";
        c.meanwhile();
        if (c.finish) {
          EXPECT_EQ(outcome(staged.finishOldest().written), c.written);
        }
      }
      EXPECT_EQ(fileText(path), c.left);
      // The ledger knows the text put in place, by its digest and its size in bytes.
      if (c.written == DayWrite::written) {
        EXPECT_TRUE(ledger.knowsUtf8(path, c.left.toUtf8()));
        EXPECT_EQ(ledger.knownSize(path), c.left.toUtf8().size());
      }
      EXPECT_EQ(QDir(root_ + "/Journal/2026/03").entryList(QDir::Files | QDir::Hidden), QStringList{"20260305_log.md"});
    }
  }
}

// A rewrite cut into slices syncs each folder once, after its last file, whichever slice that is,
// even when the slice that ends the folder writes nothing there itself.
TEST_F(DayWriteTest, ASlicedRewriteSyncsEachFolderOnce) {
  QList<DayRewrite> days;
  for (const char* at : {"2026-03-03T09:00:00", "2026-03-04T09:00:00", "2026-03-05T09:00:00", "2026-04-01T09:00:00"}) {
    const qint64 ms = berlin(at);
    const QString path = NuvraArchive::dayFilePath(ms, kBerlin, "Journal/");
    const QList<JournalEntry> entries{{newEntryId(), ms, "An entry."}};
    // The third day is in the app's form already.
    const QString text = days.size() == 2 ? NuvraArchive::serializeDay(entries, ms, kBerlin) : "spaced by hand\n\n";
    writeOutside(path, text);
    days.append({path, entries, DayFileLedger::digest(text), {}, stampOf(root_ + '/' + path)});
  }
  QStringList synced;
  fileFault_ = [&](const char* call, const QString& folder) {
    if (std::string_view(call) == "sync") synced.append(folder);
    return 0;
  };
  DayFileLedger ledger;
  DiskIngest::Rewritten done;
  int slices = 0;
  for (done.left = days; !done.left.isEmpty(); ++slices) {
    auto rest = DiskIngest::rewriteDays(*mount_, ledger, kBerlin, done.left, [] { return true; }, done.unsynced);
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->failed.isEmpty());
    done = std::move(*rest);
  }
  EXPECT_EQ(slices, 4);
  EXPECT_EQ(synced, QStringList({"Journal/2026/03", "Journal/2026/04"}));
  for (const DayRewrite& day : days) EXPECT_FALSE(fileText(day.path).value_or("").endsWith("\n\n")) << day.path.toStdString();
}

// A day staged as one slice of a rewrite ends is put in place by a later one, and only while its
// file still holds what the read found: a save made between the two, the app's or another
// program's, stands and is listed as changed meanwhile.
TEST_F(DayWriteTest, ADayStagedAcrossSlicesNeverGoesOverASaveMadeBetweenThem) {
  QList<DayRewrite> days;
  for (const char* at : {"2026-03-04T09:00:00", "2026-03-05T09:00:00"}) {
    const qint64 ms = berlin(at);
    const QList<JournalEntry> entries{{newEntryId(), ms, "An entry."}};
    const QString spaced = NuvraArchive::serializeDay(entries, ms, kBerlin) + "\n\n";
    days.append({NuvraArchive::dayFilePath(ms, kBerlin, "Journal/"), entries, DayFileLedger::digest(spaced), {}});
  }
  const QString path = days[0].path;
  const QString inForm = NuvraArchive::serializeDay(days[0].entries, days[0].entries.first().createdAt, kBerlin);
  const struct {
    const char* name;
    std::function<void(DayFileLedger&)> meanwhile;
    QString left;
  } cases[] = {
      {"nothing", [](DayFileLedger&) {}, inForm},
      {"the app's save",
       [&](DayFileLedger& ledger) {
         EXPECT_EQ(outcome(writeDay(*mount_, ledger, path, QString("saved"))), DayWrite::written);
       },
       "saved"},
      {"another program's save", [&](DayFileLedger&) { writeOutside(path, "theirs"); }, "theirs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DayFileLedger ledger;
    for (DayRewrite& day : days) {
      const QString spaced = NuvraArchive::serializeDay(day.entries, day.entries.first().createdAt, kBerlin) + "\n\n";
      writeOutside(day.path, spaced);
      ledger.note(day.path, spaced);
      day.seen = stampOf(root_ + '/' + day.path);
    }
    DiskIngest::DayRewrites run(*mount_, ledger, kBerlin, days);
    const auto first = run.next([] { return true; });
    ASSERT_TRUE(first);
    ASSERT_FALSE(run.finished());
    EXPECT_TRUE(fileText(path).value_or("").endsWith("\n\n")) << "staged, not yet in place";
    c.meanwhile(ledger);
    QStringList changed;
    while (!run.finished()) {
      const auto done = run.next([] { return true; });
      ASSERT_TRUE(done);
      EXPECT_TRUE(done->failed.isEmpty());
      changed += done->changedMeanwhile;
    }
    EXPECT_EQ(fileText(path), c.left);
    EXPECT_EQ(changed, c.left == inForm ? QStringList() : QStringList{path});
    EXPECT_FALSE(fileText(days[1].path).value_or("").endsWith("\n\n"));
  }
}

// A run whose read came too soon after a file's last change to stamp it stamps the file when it
// rewrites it: the file is replaced while it holds what the run read, and left when it changed
// before or after that look.
TEST_F(DayWriteTest, AnUnstampedRewriteReplacesOnlyWhatTheRunRead) {
  const struct {
    const char* name;
    const char* at;
    const char* onDisk;  // what the file holds when the rewrite begins
    bool changedAfterLook;
    bool written;
  } cases[] = {
      {"as read", "2026-03-03T09:00:00", "read by the run", false, true},
      {"changed before the rewrite", "2026-03-04T09:00:00", "theirs", false, false},
      {"changed after its look", "2026-03-05T09:00:00", "read by the run", true, false},
  };
  QList<DayRewrite> days;
  for (const auto& c : cases) {
    const qint64 ms = berlin(c.at);
    const QString path = NuvraArchive::dayFilePath(ms, kBerlin, "Journal/");
    writeOutside(path, c.onDisk);
    days.append({path, {{newEntryId(), ms, "An entry."}}, DayFileLedger::digest("read by the run"), {}});
  }
  const time_t changed = ::time(nullptr);
  while (::time(nullptr) <= changed + ostrel::shell::kStampMarginSecs) QThread::msleep(100);  // stamps vouch now
  fileFault_ = [&](const char* call, const QString& path) {
    if (std::string_view(call) == "write" && path == days[2].path) writeOutside(path, "theirs, later");
    return 0;
  };
  DayFileLedger ledger;
  const auto done = DiskIngest::rewriteDays(*mount_, ledger, kBerlin, days);
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->failed.isEmpty());
  for (qsizetype i = 0; i < days.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const QString left = fileText(days[i].path).value_or("");
    EXPECT_EQ(left.startsWith("read by the run") || left.startsWith("theirs"), !cases[i].written) << left.toStdString();
    EXPECT_EQ(done->changedMeanwhile.contains(days[i].path), !cases[i].written);
  }
}

}  // namespace
}  // namespace nuvra::testing
