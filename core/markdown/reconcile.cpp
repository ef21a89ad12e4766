#include "markdown/reconcile.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ostrel::markdown {

ReconcileClass classify(const std::optional<std::string>& declared_rev, const std::optional<std::string>& db_rev,
                        const std::string& observed_rev) {
  if (db_rev && *db_rev == observed_rev) return ReconcileClass::inSync;
  if (declared_rev && *declared_rev == observed_rev) return ReconcileClass::ffDisk;
  if (declared_rev && db_rev && *declared_rev == *db_rev) return ReconcileClass::ffDb;
  return ReconcileClass::conflict;
}

Result<std::vector<ReconcileItem>, RevError> reconcile_day(const std::vector<DbDoc>& db_docs,
                                                           const ParsedDayFile& parsed) {
  std::unordered_map<std::string_view, const DbDoc*> by_id;
  for (const DbDoc& doc : db_docs) by_id[doc.id] = &doc;  // the later of two equal ids wins
  std::unordered_set<std::string_view> tombstoned;
  for (const ArchiveTombstone& t : parsed.tombstones) tombstoned.insert(t.id);
  std::unordered_set<std::string_view> seen;
  std::vector<ReconcileItem> plan;

  for (const ParsedBlock& block : parsed.blocks) {
    if (block.malformed) {
      if (block.id) seen.insert(*block.id);
      plan.push_back(item::Unparseable{block.id});
      continue;
    }
    if (block.id && tombstoned.contains(*block.id)) {
      seen.insert(*block.id);
      continue;
    }
    const auto found = block.id ? by_id.find(*block.id) : by_id.end();
    if (found == by_id.end()) {
      plan.push_back(item::Create{block.id, block.body, block.created_at});
      continue;
    }
    const DbDoc& doc = *found->second;
    seen.insert(doc.id);
    auto observed = compute_rev({doc.id, doc.created_at, block.body});
    if (!observed) return err(std::move(observed).error());
    // A conflict carries the block's base: another writer's version made on top of the database's
    // is told from a change beside it by the entry's history, where the plan is applied.
    switch (classify(block.rev, doc.rev, *observed)) {
      case ReconcileClass::inSync:
        plan.push_back(item::InSync{doc.id});
        break;
      case ReconcileClass::ffDisk:
        // A text whose revision the file declares is an old copy of the database's, or another
        // writer's version; only the entry's history tells them apart, where the plan is applied.
        plan.push_back(item::Conflict{doc.id, doc.rev, block.rev, *observed, block.body, doc.created_at, block.base});
        break;
      case ReconcileClass::ffDb:
        plan.push_back(item::FfDb{doc.id, block.body, doc.created_at, block.rev, std::move(*observed)});
        break;
      case ReconcileClass::conflict:
        plan.push_back(
            item::Conflict{doc.id, doc.rev, block.rev, std::move(*observed), block.body, doc.created_at, block.base});
        break;
    }
  }

  std::unordered_set<std::string_view> deleted;
  for (const ArchiveTombstone& t : parsed.tombstones) {
    if (!by_id.contains(t.id) || !deleted.insert(t.id).second) continue;
    seen.insert(t.id);
    plan.push_back(item::Delete{t.id});
  }
  for (const DbDoc& doc : db_docs) {
    if (!seen.contains(doc.id)) plan.push_back(item::FfDisk{doc.id});
  }
  return plan;
}

}  // namespace ostrel::markdown
