#include "Nuvra/Store/store_problem.h"

#include <QCoreApplication>
#include <cstring>

namespace nuvra::StoreProblem {
namespace {

using ostrel::shell::FolderMountError;

QString tr(const char* text) { return QCoreApplication::translate("StoreProblem", text); }

QString folderName(const std::optional<QString>& folder) { return folder.value_or(tr("(no folder)")); }

QString tooLarge(qint64 units, qint64 limit) {
  // Counted in UTF-16 code units, as the limit is.
  return tr("the entry is too large (%1 characters, at most %2)").arg(units).arg(limit);
}

}  // namespace

QString folderFailure(const FolderMountError& error, const std::optional<QString>& folder) {
  if (error.kind == FolderMountError::Kind::accessDenied) {
    return tr("The folder \"%1\" cannot be reached: day files are neither read nor written until it is back.")
        .arg(error.path);
  }
  const bool write = error.kind == FolderMountError::Kind::writeFailed;
  if (error.escapesMount()) {
    return (write ? tr("The day file \"%1\" was not written: its path leads out of the folder \"%2\".")
                  : tr("The day file \"%1\" was not removed: its path leads out of the folder \"%2\"."))
        .arg(error.path, folderName(folder));
  }
  const QString reason = QString::fromLocal8Bit(std::strerror(error.underlyingErrno));
  return (write ? tr("The day file \"%1\" was not written in the folder \"%2\": %3.")
                : tr("The day file \"%1\" was not removed from the folder \"%2\": %3."))
      .arg(error.path, folderName(folder), reason);
}

QString refusal(const ostrel::binding::records::RecordsError& error) {
  using Kind = ostrel::binding::records::RecordsError::Kind;
  switch (error.kind) {
    case Kind::BodyEmpty: return tr("the entry is empty");
    case Kind::TooLarge: return tooLarge(error.size, error.limit);
    case Kind::NotFound: return QString::fromStdString(error.id);
    case Kind::InvalidIdentifier: return QString::fromStdString(error.name);
    default: return QString::fromStdString(error.message);
  }
}

QString unwritable(const NuvraArchive::Unwritable& why) {
  using Kind = NuvraArchive::Unwritable::Kind;
  switch (why.kind) {
    case Kind::notAnId: return tr("the entry id \"%1\" is not an id").arg(why.id);
    case Kind::idTwice: return tr("two entries share the id \"%1\"").arg(why.id);
    case Kind::noTime: return tr("the creation time of the entry cannot be written as a date");
    case Kind::empty: return tr("the entry is empty");
    case Kind::tooLarge: return tooLarge(why.units, NuvraArchive::kMaxBodyUnits);
    case Kind::markerLine:
      return tr("a line of the entry reads as an entry marker (\"<!-- nuvra:entry … -->\"), which would cut it in "
                "two in its day file");
  }
  return {};
}

QString dayFileRefused(const QString& path, const NuvraArchive::Unwritable& why, const std::optional<QString>& folder) {
  return tr("The day file \"%1\" in the folder \"%2\" was left as it is, since it would not read back: %3.")
      .arg(path, folderName(folder), unwritable(why));
}

QString keptInDayFileOnly(const QString& reason, const QString& folder) {
  return tr("The journal database refused the entry (%1). It is kept in its day file in the folder \"%2\".")
      .arg(reason, folder);
}

QString notSaved(const QString& reason) {
  return tr("The entry was not saved: %1. Your text is still where you wrote it.").arg(reason);
}

QString noFolderAndNoDatabase() { return tr("no folder is chosen and the journal database cannot be used"); }

QString journalDeleted() { return tr("its journal was deleted"); }

QString dayFileNotWritten(const QString& path, const std::optional<QString>& folder) {
  return tr("its day file \"%1\" could not be written in the folder \"%2\"").arg(path, folderName(folder));
}

QString databaseUnusable(const QString& problem, const std::optional<QString>& folder) {
  if (folder) {
    return tr("%1 It is left as it is. New entries go only to the day files in the folder \"%2\", which still "
              "hold the journal.")
        .arg(problem, *folder);
  }
  return tr("%1 It is left as it is. New entries cannot be kept until a folder for the day files is chosen.")
      .arg(problem);
}

}  // namespace nuvra::StoreProblem
