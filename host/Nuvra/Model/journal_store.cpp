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

std::optional<Journal> JournalStore::create(const QString& name, const std::optional<QString>& mountParentId) {
  const QString trimmed = name.trimmed();
  if (!facade_ || trimmed.isEmpty()) return std::nullopt;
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
  if (!facade_ || trimmed.isEmpty() || isRoot(journalId)) return false;
  const qint64 t = now_();
  if (!attemptCall([&] { return facade_->rename(journalId.toStdString(), trimmed.toStdString(), t, t); })) {
    return false;
  }
  reload();
  return true;
}

std::optional<qint64> JournalStore::deleteJournal(const QString& journalId) {
  if (!facade_ || isRoot(journalId)) return std::nullopt;
  const qint64 t = now_();
  const std::optional<uint64_t> moved = attemptCall([&] { return facade_->softDelete(journalId.toStdString(), t, t); });
  if (!moved) return std::nullopt;
  reload();
  return asCount(*moved);
}

qint64 JournalStore::entryCount(const QString& journalId) const {
  if (!facade_) return 0;
  return asCount(attemptCall([&] { return facade_->countEntries(journalId.toStdString()); }).value_or(0));
}

}  // namespace nuvra
