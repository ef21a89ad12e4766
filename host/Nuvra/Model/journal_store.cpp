#include "Nuvra/Model/journal_store.h"

#include <QUuid>

#include <algorithm>
#include <limits>

namespace nuvra {

namespace {

// Every failure of a facade call is the same to the journal views: no result.
template <class F>
auto attemptCall(F&& call) -> std::optional<decltype(call())> {
  try {
    return call();
  } catch (...) {
    return std::nullopt;
  }
}

// No journal holds more entries than a signed count can say; a larger figure is capped, not fatal.
qint64 asCount(uint64_t count) {
  return static_cast<qint64>(std::min<uint64_t>(count, std::numeric_limits<qint64>::max()));
}

bool isRoot(const QString& journalId) { return journalId == QLatin1StringView(kRootJournalId); }

}  // namespace

JournalStore::JournalStore(std::shared_ptr<const Facade> facade, QString deviceId, ostrel::platform::NowMs now,
                           QObject* parent)
    : QObject(parent), facade_(std::move(facade)), deviceId_(std::move(deviceId)), now_(std::move(now)) {
  if (facade_) attemptCall([&] { facade_->ensureDefault(); return true; });
  reload();
}

void JournalStore::reload() {
  if (!facade_) return;  // the list stays empty
  const std::optional<std::string> json = attemptCall([&] { return facade_->list(); });
  if (!json) return;
  WireResult<QList<Journal>> decoded = decodeJournals(*json);
  if (!decoded || *decoded == journals_) return;
  journals_ = std::move(*decoded);
  emit journalsChanged();
}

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
  if (const Journal* self = find(journalId); self && Journals::archivePrefix(self->id, self->name) == prefix) {
    return std::nullopt;
  }
  const bool shared = std::any_of(journals_.begin(), journals_.end(), [&](const Journal& j) {
    return j.id != journalId && Journals::archivePrefix(j.id, j.name) == prefix;
  });
  if (shared) return tr("\u201C%1\u201D would share the folder %2 with another journal.").arg(trimmed, prefix);
  // Left by a deleted journal or put there by another program: no journal owns them.
  if (holdsDayFiles_ && holdsDayFiles_(prefix)) {
    return tr("\u201C%1\u201D would use the folder %2, which already holds day files that belong to no journal.")
        .arg(trimmed, prefix);
  }
  return std::nullopt;
}

std::optional<Journal> JournalStore::create(const QString& name, const std::optional<QString>& mountParentId) {
  const QString trimmed = name.trimmed();
  if (!facade_ || trimmed.isEmpty() || folderConflict(trimmed)) return std::nullopt;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  const qint64 t = now_();
  const std::optional<std::string> parent =
      mountParentId ? std::optional<std::string>(mountParentId->toStdString()) : std::nullopt;
  const std::optional<std::string> json =
      attemptCall([&] { return facade_->create(trimmed.toStdString(), parent, id.toStdString(), t, t); });
  if (!json) return std::nullopt;
  WireResult<Journal> journal = decodeJournal(*json);
  if (!journal) return std::nullopt;
  reload();
  return std::move(*journal);
}

bool JournalStore::rename(const QString& journalId, const QString& name) {
  const QString trimmed = name.trimmed();
  if (!facade_ || trimmed.isEmpty() || isRoot(journalId) || folderConflict(trimmed, journalId)) return false;
  const QString from = Journals::archivePrefix(journalId, archiveName(journalId));
  const qint64 t = now_();
  if (!attemptCall([&] { return facade_->rename(journalId.toStdString(), trimmed.toStdString(), t, t); })) {
    return false;
  }
  reload();
  const QString to = Journals::archivePrefix(journalId, trimmed);
  if (to != from) emit journalFolderMoving(journalId, from, to);
  return true;
}

std::optional<qint64> JournalStore::deleteJournal(const QString& journalId) {
  if (!facade_ || isRoot(journalId)) return std::nullopt;
  const QString prefix = Journals::archivePrefix(journalId, archiveName(journalId));
  const qint64 t = now_();
  std::optional<uint64_t> moved;
  const auto remove = [&] {
    moved = attemptCall([&] { return facade_->softDelete(journalId.toStdString(), t, t); });
    return moved.has_value();
  };
  if (!(gate_ ? gate_->close(journalId, remove) : remove())) return std::nullopt;
  reload();
  emit journalDeleted(journalId, prefix);
  return asCount(*moved);
}

qint64 JournalStore::entryCount(const QString& journalId) const {
  if (!facade_) return 0;
  return asCount(attemptCall([&] { return facade_->countEntries(journalId.toStdString()); }).value_or(0));
}

}  // namespace nuvra

#include "moc_journal_store.cpp"
