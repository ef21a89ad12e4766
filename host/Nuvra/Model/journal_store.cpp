/*
 * Turns each change to the journals into a checked call on the core and keeps a local copy of the
 * list that is replaced only by a fresh read. A change trims the name, passes the refusal checks,
 * calls the facade through callCore and, once that succeeds, reloads the list before any signal
 * about the change goes out. Folder prefixes are derived from id and name, so the old prefix has
 * to be worked out while the list still holds the old name. Core failures become full sentences
 * through the small helpers at the top.
 */
#include "Nuvra/Model/journal_store.h"

#include <QUuid>

#include <algorithm>
#include <limits>

namespace nuvra {

namespace {

// Why a call failed, in the sentence the window shows: what was not done, then the core's reason.
QString defaultNotSetUp(const QString& reason) {
  // Free functions call JournalStore::tr so that the text stays in that class's translation
  // context. The sentence supplies the full stop after the reason.
  return JournalStore::tr("The default journal could not be set up in the journal database: %1.").arg(reason);
}
QString listNotRead(const QString& reason) {
  return JournalStore::tr("The list of journals could not be read from the journal database: %1.").arg(reason);
}
QString notCreated(const QString& reason) {
  return JournalStore::tr("The journal could not be created in the journal database: %1.").arg(reason);
}
QString notRenamed(const QString& reason) {
  return JournalStore::tr("The journal could not be renamed in the journal database: %1.").arg(reason);
}
QString notDeleted(const QString& reason) {
  return JournalStore::tr("The journal could not be deleted from the journal database: %1.").arg(reason);
}
QString notCounted(const QString& reason) {
  return JournalStore::tr("How many entries the journal holds could not be read from the journal database: %1.")
      .arg(reason);
}
QString noDatabase() { return JournalStore::tr("The journal database cannot be used."); }

// No journal holds more entries than a signed count can say; a larger figure is capped, not fatal.
qint64 asCount(uint64_t count) {
  // The comparison is made unsigned, before the cast: 12 stays 12, while 9223372036854775808
  // becomes 9223372036854775807 instead of turning negative.
  return static_cast<qint64>(std::min<uint64_t>(count, std::numeric_limits<qint64>::max()));
}

bool isRoot(const QString& journalId) { return journalId == QLatin1StringView(kRootJournalId); }

}  // namespace

JournalStore::JournalStore(std::shared_ptr<const Facade> facade, QString deviceId, ostrel::platform::NowMs now,
                           QObject* parent)
    : QObject(parent), facade_(std::move(facade)), deviceId_(std::move(deviceId)), now_(std::move(now)) {
  if (!facade_) return;  // the list stays empty
  // A failure here does not end the constructor: the list is still read, so the two steps can
  // leave two problems. They are stored because nothing can be connected to a signal of this
  // object yet.
  if (const CoreResult<void> ensured = callCore([&] { facade_->ensureDefault(); }); !ensured) {
    openingProblems_ << defaultNotSetUp(ensured.error());
  }
  CoreResult<QList<Journal>> list = listed();
  if (list) {
    journals_ = std::move(*list);
  } else {
    openingProblems_ << list.error();
  }
}

// Dereferences the facade unchecked, so callers test it first. A failed call and undecodable JSON
// both come back under the same sentence, each with its own reason.
CoreResult<QList<Journal>> JournalStore::listed() const {
  const CoreResult<std::string> json = callCore([&] { return facade_->list(); });
  if (!json) return ostrel::err(listNotRead(json.error()));
  CoreResult<QList<Journal>> list = decoded(decodeJournals(*json));
  if (!list) return ostrel::err(listNotRead(list.error()));
  return list;
}

void JournalStore::reload() {
  if (!facade_) return;
  CoreResult<QList<Journal>> list = listed();
  if (!list) {
    emit listFailed(list.error());
    return;
  }
  // An unchanged list emits nothing, so views are not refreshed for no reason.
  if (*list == journals_) return;
  journals_ = std::move(*list);
  emit journalsChanged();
}

// The pointer leads into journals_ and must not be kept across reload(), which may replace the
// list.
const Journal* JournalStore::find(const QString& journalId) const {
  for (const Journal& journal : journals_) {
    if (journal.id == journalId) return &journal;
  }
  return nullptr;
}

QString JournalStore::name(const QString& journalId) const {
  const Journal* journal = find(journalId);
  return journal ? journal->name : QStringLiteral("Journal");
}

QString JournalStore::archiveName(const QString& journalId) const {
  const Journal* journal = find(journalId);
  return journal ? journal->name : QString();
}

std::optional<QString> JournalStore::folderConflict(const QString& name, const QString& journalId) const {
  const QString trimmed = name.trimmed();
  // A name without a slug takes the id's: a new journal's random id is a folder of its own.
  if (trimmed.isEmpty() || isRoot(journalId) || Journals::journalSlug(trimmed).isEmpty()) return std::nullopt;
  const QString prefix = Journals::archivePrefix(journalId, trimmed);
  // Tested before the folder's contents: a journal keeping its prefix would otherwise be refused
  // because of its own day files.
  if (const Journal* self = find(journalId); self && Journals::archivePrefix(self->id, self->name) == prefix) {
    return std::nullopt;
  }
  const bool shared = std::any_of(journals_.begin(), journals_.end(), [&](const Journal& j) {
    return j.id != journalId && Journals::archivePrefix(j.id, j.name) == prefix;
  });
  // Both values go into one arg() call, so a name that itself contains "%2" is not filled in by
  // the prefix.
  if (shared) return tr("\u201C%1\u201D would share the folder %2 with another journal.").arg(trimmed, prefix);
  // Left by a deleted journal or put there by another program: no journal owns them.
  if (holdsDayFiles_ && holdsDayFiles_(prefix)) {
    return tr("\u201C%1\u201D would use the folder %2, which already holds day files that belong to no journal.")
        .arg(trimmed, prefix);
  }
  return std::nullopt;
}

// The default journal is refused here because folderConflict reports no conflict for it.
std::optional<QString> JournalStore::refusal(const QString& trimmed, const QString& journalId) const {
  if (!facade_) return noDatabase();
  if (trimmed.isEmpty()) return tr("A journal needs a name.");
  if (isRoot(journalId)) return tr("The default journal keeps its name.");
  return folderConflict(trimmed, journalId);
}

CoreResult<Journal> JournalStore::create(const QString& name, const std::optional<QString>& mountParentId) {
  const QString trimmed = name.trimmed();
  // The empty id stands for a journal that does not exist yet, so no listed journal is exempt as
  // its own.
  if (const std::optional<QString> refused = refusal(trimmed, {})) return ostrel::err(*refused);
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  const qint64 t = now_();
  const std::optional<std::string> parent =
      mountParentId ? std::optional<std::string>(mountParentId->toStdString()) : std::nullopt;
  const CoreResult<std::string> json =
      callCore([&] { return facade_->create(trimmed.toStdString(), parent, id.toStdString(), t, t); });
  if (!json) return ostrel::err(notCreated(json.error()));
  CoreResult<Journal> journal = decoded(decodeJournal(*json));
  if (!journal) return ostrel::err(notCreated(journal.error()));
  reload();
  return journal;
}

CoreResult<void> JournalStore::rename(const QString& journalId, const QString& name) {
  const QString trimmed = name.trimmed();
  if (const std::optional<QString> refused = refusal(trimmed, journalId)) return ostrel::err(*refused);
  // Read before the reload, after which archiveName would give the new name.
  const QString from = Journals::archivePrefix(journalId, archiveName(journalId));
  const QString to = Journals::archivePrefix(journalId, trimmed);
  // Recorded before the database names the new folder: a move cut short is finished at the next start.
  const bool recorded = to != from && moves_;
  if (recorded) {
    // An earlier move is still filling `from`, so its files cannot yet be moved on as a whole.
    if (moves_->moving(journalId)) {
      return ostrel::err(tr("The day files of this journal are still moving to %1; it can be renamed once they "
                            "are all there.")
                             .arg(from));
    }
    if (const ostrel::Result<void, QString> noted = moves_->record({journalId, from, to}); !noted) {
      return ostrel::err(tr("The journal could not be renamed: %1.").arg(noted.error()));
    }
  }
  const qint64 t = now_();
  const CoreResult<std::string> renamed =
      callCore([&] { return facade_->rename(journalId.toStdString(), trimmed.toStdString(), t, t); });
  if (!renamed) {
    // The database kept the old name, so the move noted above must not be carried out. Without
    // `recorded`, nothing was noted by this call.
    if (recorded) moves_->forget(journalId);
    return ostrel::err(notRenamed(renamed.error()));
  }
  // Reloading first lets listeners of the signal find the new name, if the read succeeds. From
  // "Journals/trip/" to "Journals/trek/" the signal follows; with equal prefixes only the name
  // changes. It is sent even when no move recorder is set.
  reload();
  if (to != from) emit journalFolderMoving(journalId, from, to);
  return {};
}

CoreResult<qint64> JournalStore::deleteJournal(const QString& journalId) {
  if (!facade_) return ostrel::err(noDatabase());
  if (isRoot(journalId)) return ostrel::err(tr("The default journal cannot be deleted."));
  // Taken before the delete, since the reloaded list no longer has the name the prefix is built
  // from.
  const QString prefix = Journals::archivePrefix(journalId, archiveName(journalId));
  const qint64 t = now_();
  // The database refuses the journal from here on: a write or read of it running behind a window
  // meanwhile gives it nothing back.
  const CoreResult<uint64_t> moved = callCore([&] { return facade_->softDelete(journalId.toStdString(), t, t); });
  if (!moved) return ostrel::err(notDeleted(moved.error()));
  // Listeners of journalDeleted see the list already reloaded; should that read fail, the signal
  // still goes out and the delete still counts as done.
  reload();
  emit journalDeleted(journalId, prefix);
  return asCount(*moved);
}

// Asks the core on each call, keeping no count here, and accepts the default journal too.
CoreResult<qint64> JournalStore::entryCount(const QString& journalId) const {
  if (!facade_) return ostrel::err(noDatabase());
  const CoreResult<uint64_t> count = callCore([&] { return facade_->countEntries(journalId.toStdString()); });
  if (!count) return ostrel::err(notCounted(count.error()));
  return asCount(*count);
}

}  // namespace nuvra

#include "moc_journal_store.cpp"
