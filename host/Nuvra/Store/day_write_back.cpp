#include "Nuvra/Store/day_write_back.h"

namespace nuvra {
namespace {

using ostrel::shell::FolderMount;

// Replaces `current`, the text just read, only if the file still holds it when it is replaced.
DayWrite apply(FolderMount& mount, DayFileLedger& ledger, const QString& path, const std::optional<QString>& text,
               const std::optional<QString>& current) {
  const FolderMount::Checked done =
      text ? mount.writeIfUnchanged(path, *text, current) : mount.removeIfUnchanged(path, current);
  if (!done) return done.error() == FolderMount::CheckedError::fileChanged ? DayWrite::unseen : DayWrite::failed;
  ledger.note(path, text);
  return text ? DayWrite::written : DayWrite::removed;
}

}  // namespace

DayWrite writeDay(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                  const std::optional<QString>& text) {
  const std::optional<QString> current = mount.read(path);
  if (current == text) {
    ledger.note(path, current);
    return DayWrite::unchanged;
  }
  if (current && !ledger.knows(path, *current)) return DayWrite::unseen;
  return apply(mount, ledger, path, text, current);
}

DayWrite writeDayIfStill(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                         const std::optional<QString>& text, const std::optional<QString>& expected) {
  const std::optional<QString> current = mount.read(path);
  if (current == text) {
    ledger.note(path, current);
    return DayWrite::unchanged;
  }
  if (current != expected) return DayWrite::unseen;
  return apply(mount, ledger, path, text, current);
}

}  // namespace nuvra
