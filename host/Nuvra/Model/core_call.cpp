/*
 * Turns exceptions from the core's bindings into failures that carry words for the window, and
 * holds the translated texts for them. coreFailure picks the words by the exception's type, going
 * from the two typed errors to the plain description.
 */
#include "Nuvra/Model/core_call.h"

#include <QCoreApplication>

#include "OstrelBinding/ostrel_records.h"

namespace nuvra {
namespace {

using ostrel::binding::records::DocumentsRepoError;
using ostrel::binding::records::RecordsError;

// The window's texts for the core's failures are the store's: one context for translators.
QString problemText(const char* text) { return QCoreApplication::translate("StoreProblem", text); }

QString recordsRefusal(const RecordsError& error) {
  switch (error.kind) {
    case RecordsError::Kind::BodyEmpty: return problemText("the entry is empty");
    case RecordsError::Kind::TooLarge: return entryTooLarge(error.size, error.limit);
    // For a missing entry or a bad identifier the words are the bare id or name, with no sentence
    // around it.
    case RecordsError::Kind::NotFound: return QString::fromStdString(error.id);
    case RecordsError::Kind::InvalidIdentifier: return QString::fromStdString(error.name);
    case RecordsError::Kind::JournalDeleted: return journalDeleted();
    default: return QString::fromStdString(error.message);
  }
}

}  // namespace

CoreFailure coreFailure(const std::exception& error) {
  if (const auto* refused = dynamic_cast<const RecordsError*>(&error)) {
    // The kind comes from the typed error, so callers can recognise a deleted journal whatever the
    // language of the text.
    const bool deleted = refused->kind == RecordsError::Kind::JournalDeleted;
    return CoreFailure(recordsRefusal(*refused), deleted ? CoreFailure::Kind::journalDeleted : CoreFailure::Kind::other);
  }
  // Its description names the binding's type; the window wants the core's own words, as a clause
  // that the sentence around it ends.
  if (const auto* failed = dynamic_cast<const DocumentsRepoError*>(&error)) {
    QString words = QString::fromStdString(failed->message);
    // "disk full." becomes "disk full"; just one full stop is removed.
    if (words.endsWith(QLatin1Char('.'))) words.chop(1);
    return CoreFailure(words);
  }
  return CoreFailure(QString::fromUtf8(error.what()));
}

QString journalDeleted() { return problemText("its journal was deleted"); }

QString unknownCoreFailure() { return problemText("an unknown failure in the core"); }

// With 120 units and a limit of 100 the untranslated text reads "the entry is too large (120
// characters, at most 100)".
QString entryTooLarge(qint64 units, qint64 limit) {
  return problemText("the entry is too large (%1 characters, at most %2)").arg(units).arg(limit);
}

QString unreadableAnswer(const WireError& error) {
  return problemText("its answer cannot be read (%1)").arg(error.message());
}

}  // namespace nuvra
