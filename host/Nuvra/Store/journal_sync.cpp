/*
 * Turns a store's writes into posts at the notification centre, and the posts of other stores into
 * Qt signals. Both post methods name the store as sender, and heard uses that to drop the store's
 * own posts before it looks at anything else. Posting works from construction on, hearing only
 * after listen.
 */
#include "Nuvra/Store/journal_sync.h"

namespace nuvra {

JournalSync::JournalSync(ostrel::platform::NotificationCenter& center, const QString& journalId, QObject* store)
    : QObject(store), center_(center), journalId_(journalId), store_(store) {}

void JournalSync::postJournalChanged(const QStringList& changedIds, const QStringList& createdIds,
                                     bool conflicts) {
  QVariantMap info{{QStringLiteral("journalId"), journalId_},
                   {QStringLiteral("sender"), QVariant::fromValue(store_)},
                   {QStringLiteral("conflicts"), conflicts}};
  // With neither list filled, both keys are left out, and their absence is what makes heard ask
  // for a full reload. Otherwise both go in, even if one is empty, as heard wants the two
  // together.
  if (!changedIds.isEmpty() || !createdIds.isEmpty()) {
    info.insert(QStringLiteral("documentIds"), changedIds);
    info.insert(QStringLiteral("createdIds"), createdIds);
  }
  center_.post(QString::fromLatin1(kJournalDidChange), info);
}

void JournalSync::postConflictsChanged() {
  center_.post(QString::fromLatin1(kJournalDidChange), {{QStringLiteral("sender"), QVariant::fromValue(store_)}});
}

void JournalSync::listen() {
  // To be called once: a second call would connect again, and each post would be heard twice.
  connect(&center_, &ostrel::platform::NotificationCenter::posted, this, &JournalSync::heard);
}

void JournalSync::heard(const QString& name, const QVariantMap& info) {
  if (name != QLatin1StringView(kJournalDidChange)) return;
  const QVariant sender = info.value(QStringLiteral("sender"));
  if (sender.canConvert<QObject*>() && sender.value<QObject*>() == store_) return;
  const QVariant journal = info.value(QStringLiteral("journalId"));
  const bool named = journal.typeId() == QMetaType::QString;
  if (named && journal.toString() == journalId_) {
    const QVariant changed = info.value(QStringLiteral("documentIds"));
    const QVariant created = info.value(QStringLiteral("createdIds"));
    if (changed.typeId() == QMetaType::QStringList && created.typeId() == QMetaType::QStringList) {
      emit reloadSome(changed.toStringList(), created.toStringList());
    } else {
      emit reloadAll();
    }
  }
  // The conflicts are the whole workspace's: every journal's banner follows them.
  if (!named || info.value(QStringLiteral("conflicts")).toBool()) emit conflictsChanged();
}

}  // namespace nuvra

#include "moc_journal_sync.cpp"
