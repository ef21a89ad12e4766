#include "Nuvra/Store/day_write_back.h"

#include <malloc.h>

#include <QSet>
#include <algorithm>

#include "OstrelBinding/ostrel_markdown.h"

#include "OstrelShell/Persistence/utf8_bytes.h"

namespace nuvra {
namespace {

using ostrel::shell::ConfinedRead;
using ostrel::shell::FolderMount;

// What a checked write or removal came to, of a text kept as `noted` (none: a removal); the
// ledger notes what the file now holds.
DayWritten settle(DayFileLedger& ledger, const QString& path, const std::optional<DayFileLedger::Noted>& noted,
                  const FolderMount::Checked& done) {
  if (noted) releaseAfterLargeDay(noted->size);
  if (!done) {
    using Kind = FolderMount::CheckedError::Kind;
    const FolderMount::CheckedError& why = done.error();
    if (why.kind == Kind::fileChanged) return DayWrite::unseen;
    if (why.kind == Kind::notMounted) return DayWrite::noFolder;
    if (why.made) ledger.noteKept(path, noted);
    return ostrel::err(why.failure);
  }
  ledger.noteKept(path, noted);
  return noted ? DayWrite::written : DayWrite::removed;
}

std::optional<QByteArrayView> viewOf(const std::optional<QByteArray>& bytes) {
  return bytes ? std::optional<QByteArrayView>(*bytes) : std::nullopt;
}

// What a read found at a day file's path.
struct Current {
  std::optional<QByteArray> bytes;                // none: no file
  std::optional<ostrel::shell::ReadStamp> stamp;  // where it vouches for the bytes
  // The file's text in UTF-8 as reading gives it, a leading byte order mark dropped.
  std::optional<QByteArrayView> text() const {
    return bytes ? std::optional(ostrel::shell::withoutByteOrderMark(*bytes)) : std::nullopt;
  }
};

// Replaces `current`, the bytes just read, with `bytes` (none: removes the file), only if the file
// still holds them when it is replaced: while it matches the read's stamp it is not read again.
// Taken over, so that a large day is not held twice while it is written.
DayWritten apply(FolderMount& mount, DayFileLedger& ledger, const QString& path, std::optional<QByteArrayView> bytes,
                 Current current, ostrel::shell::FolderSync sync = ostrel::shell::FolderSync::now) {
  const FolderMount::Checked done =
      bytes ? mount.writeEncodedIfUnchanged(path, *bytes, std::move(current.bytes), sync, current.stamp)
            : mount.removeEncodedIfUnchanged(path, std::move(current.bytes));
  return settle(ledger, path, bytes ? std::optional(DayFileLedger::notedUtf8(*bytes)) : std::nullopt, done);
}

// A file that could not be looked at is not written over: the write or removal fails with that reason.
ostrel::shell::FolderMountError notLooked(const ostrel::shell::FolderMountError& why, bool writing) {
  using ostrel::shell::FolderMountError;
  return writing ? FolderMountError::writeFailed(why.path, why.underlyingErrno)
                 : FolderMountError::removeFailed(why.path, why.underlyingErrno);
}

// Whether another program is still writing the file, or why that could not be told.
ostrel::Result<bool, ostrel::shell::FolderMountError> busy(const FolderMount& mount, const QString& path, bool writing) {
  auto being = mount.isBeingWritten(path);
  if (!being) return ostrel::err(notLooked(being.error(), writing));
  return *being;
}

// The file's bytes, none when there is no file; nothing at all when the file is one the app must
// leave alone: another kind of item, or one too large or still being written. Bytes that are not
// UTF-8 match no text and no digest the ledger keeps, so they are left alone as well.
// With `writing`, a path that could not be looked at (its folder gone or replaced by a file, or
// leading out of the root) counts as no file: the write then fails and is reported with its
// reason, while anything that does stand there is never replaced.
std::optional<Current> currentBytes(FolderMount& mount, const QString& path, bool writing) {
  ConfinedRead read = mount.readBytes(path);
  using Kind = ConfinedRead::Kind;
  if (read.kind == Kind::missing) return Current{};
  if (writing && (read.kind == Kind::notRegular || read.kind == Kind::failed)) return Current{};
  if (read.kind != Kind::content) return std::nullopt;
  return Current{std::move(read.bytes), read.stamp};
}

// For a file read again because it changed since the run's read: what the run read, or already the
// text written (both by their digests), may be replaced.
ostrel::shell::FolderMount::TextCheck heldAsRead(const QByteArray& written, const QByteArray& expected) {
  return [&written, &expected](const std::optional<QString>& current) {
    if (!current) return false;
    const QByteArray now = DayFileLedger::digest(*current);
    return now == written || now == expected;
  };
}

// Whether every block of the file's `text` is an entry deleted: marked so by the file's own
// tombstones, or named by `deleted`. A block without an id is words of no entry, never deleted.
bool holdsOnlyDeleted(QByteArrayView text, const Deleted& deleted) {
  const auto parsed = ostrel::binding::markdown::parseDayFile(std::string(text.begin(), text.end()));
  QSet<QString> tombstoned;
  for (const auto& tombstone : parsed.tombstones) tombstoned.insert(QString::fromStdString(tombstone.id).toLower());
  return std::all_of(parsed.blocks.begin(), parsed.blocks.end(), [&](const auto& block) {
    if (!block.id) return false;
    const QString id = QString::fromStdString(*block.id).toLower();
    return tombstoned.contains(id) || (deleted && deleted(id));
  });
}

}  // namespace

void releaseAfterLargeDay(qint64 size) {
  constexpr qint64 kLargeDay = 1 << 20;
  if (size >= kLargeDay) malloc_trim(0);
}

DayWritten writeDay(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                    const std::optional<QString>& text, const Deleted& deleted) {
  const std::optional<QByteArray> bytes = ostrel::shell::utf8BytesOf(text);
  return writeDayUtf8(mount, ledger, path, viewOf(bytes), deleted);
}

DayWritten writeDayUtf8(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                        std::optional<QByteArrayView> bytes, const Deleted& deleted) {
  // A file of a size neither the ledger nor the new text has is unseen; a large one is not read
  // for nothing on every save.
  const auto size = mount.sizeOf(path);
  if (!size) return ostrel::err(notLooked(size.error(), bytes.has_value()));
  if (*size) {
    const bool possible = *size == ledger.knownSize(path) || (bytes && **size == bytes->size());
    if (!possible) return DayWrite::unseen;
  }
  const auto writing = busy(mount, path, bytes.has_value());
  if (!writing) return ostrel::err(writing.error());
  if (*writing) return DayWrite::unseen;
  std::optional<Current> looked = currentBytes(mount, path, bytes.has_value());
  if (!looked) return DayWrite::unseen;
  const std::optional<QByteArrayView> current = looked->text();
  if (current == bytes) {
    ledger.noteKept(path, bytes ? std::optional(DayFileLedger::notedUtf8(*bytes)) : std::nullopt);
    return DayWrite::unchanged;
  }
  if (current && !ledger.knowsUtf8(path, *current)) return DayWrite::unseen;
  if (!bytes && current && !holdsOnlyDeleted(*current, deleted)) return DayWrite::kept;
  return apply(mount, ledger, path, bytes, std::move(*looked));
}

DayWritten writeDayIfStill(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                           const std::optional<QString>& text, const std::optional<QByteArray>& expected,
                           ostrel::shell::FolderSync sync, const std::optional<ostrel::shell::ReadStamp>& seen,
                           const Deleted& deleted) {
  const auto writing = busy(mount, path, text.has_value());
  if (!writing) return ostrel::err(writing.error());
  if (*writing) return DayWrite::unseen;
  if (seen && text && expected) {
    const DayFileLedger::Noted noted = DayFileLedger::noted(*text);
    return settle(ledger, path, noted, mount.writeIfStill(path, *text, *seen, heldAsRead(noted.digest, *expected), sync));
  }
  const std::optional<QByteArray> bytes = ostrel::shell::utf8BytesOf(text);
  std::optional<Current> looked = currentBytes(mount, path, false);
  if (!looked) return DayWrite::unseen;
  const std::optional<QByteArrayView> current = looked->text();
  if (current == viewOf(bytes)) {
    ledger.noteKept(path, bytes ? std::optional(DayFileLedger::notedUtf8(*bytes)) : std::nullopt);
    return DayWrite::unchanged;
  }
  if (current.has_value() != expected.has_value() || (current && DayFileLedger::digestUtf8(*current) != *expected)) {
    return DayWrite::unseen;
  }
  if (!text && current && !holdsOnlyDeleted(*current, deleted)) return DayWrite::kept;
  return apply(mount, ledger, path, viewOf(bytes), std::move(*looked), sync);
}

std::optional<ostrel::shell::ReadStamp> stampIfStill(ostrel::shell::FolderMount::Reading& reading, const QString& path,
                                                     const QByteArray& expected) {
  const auto read = reading.readUnlessWritten(path);
  if (!read || read->state != FolderMount::FileState::text || !read->stamp) return std::nullopt;
  if (DayFileLedger::digest(read->text) != expected) return std::nullopt;
  return read->stamp;
}

std::optional<DayWritten> StagedDays::stage(const QString& path, const QString& text, const QByteArray& digest,
                                            const QByteArray& expected, const ostrel::shell::ReadStamp& seen) {
  const auto writing = writing_.isBeingWritten(path);
  if (!writing) return ostrel::err(notLooked(writing.error(), true));
  if (*writing) return DayWrite::unseen;
  // Encoded once: the bytes written also give the size the ledger keeps.
  const QByteArray bytes = ostrel::shell::utf8Bytes(text);
  staged_.push_back({path, {digest, bytes.size()}, expected, seen, writing_.stage(path, bytes)});
  return std::nullopt;
}

StagedDays::Finished StagedDays::finishOldest() {
  Day day = std::move(staged_.front());
  staged_.pop_front();
  const auto done = mount_.finishIfStill(std::move(day.write), day.seen, heldAsRead(day.noted.digest, day.expected),
                                         ostrel::shell::FolderSync::byCaller);
  return {day.path, settle(ledger_, day.path, day.noted, done)};
}

void StagedDays::letGo() {
  for (Day& day : staged_) mount_.letGo(std::move(day.write));
  staged_.clear();
}

}  // namespace nuvra
