/*
 * Builds the concrete NuvraStore, with a database or without, and hands it out as a JournalFace,
 * so callers compile against the interface alone.
 */
#include "Nuvra/Store/journal_face.h"

#include "Nuvra/Store/nuvra_store.h"

namespace nuvra {

std::shared_ptr<JournalFace> makeJournal(std::shared_ptr<ostrel::binding::records::RecordsFacade> records,
                                         std::shared_ptr<ostrel::binding::records::ConflictFacade> conflicts,
                                         std::shared_ptr<ostrel::shell::FolderMount> mount, const QTimeZone& zone,
                                         const QString& journalId, std::optional<QString> archivePrefix,
                                         NuvraStoreServices services) {
  // The pointer converts to the interface on return, yet its last owner still destroys a whole
  // NuvraStore.
  return std::make_shared<NuvraStore>(std::move(records), std::move(conflicts), std::move(mount), zone, journalId,
                                      std::move(archivePrefix), std::move(services));
}

std::shared_ptr<JournalFace> makeJournal(std::optional<QList<JournalEntry>> entries,
                                         std::shared_ptr<ostrel::shell::FolderMount> mount, const QTimeZone& zone,
                                         NuvraStoreServices services) {
  // The optional is passed on unopened, so the store can tell an empty list from none given.
  return std::make_shared<NuvraStore>(std::move(entries), std::move(mount), zone, std::move(services));
}

}  // namespace nuvra
