#include "Nuvra/Store/day_write_back.h"

namespace nuvra {
namespace {

DayWrite apply(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
               const std::optional<QString>& text) {
  if (text) {
    mount.write(path, *text);
  } else {
    mount.remove(path);
  }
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
  return apply(mount, ledger, path, text);
}

DayWrite writeDayIfStill(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                         const std::optional<QString>& text, const std::optional<QString>& expected) {
  const std::optional<QString> current = mount.read(path);
  if (current == text) {
    ledger.note(path, current);
    return DayWrite::unchanged;
  }
  if (current != expected) return DayWrite::unseen;
  return apply(mount, ledger, path, text);
}

}  // namespace nuvra
