/*
 * Turns the differences between day files and the database into database changes, many days to one
 * call. The free functions prepare a day: which entries are in conflict, which blocks to keep,
 * whether prose is an edit. PlanBatch then takes it through add, which gathers it or applies it in
 * parts, flush, which applies what was gathered, and settle, which passes it to stand at once or
 * leaves it for commit. Outcomes go into the caller's Sets, and the caller's Lamport counter moves
 * on with them. Flush has to come before commit, which does not apply gathered days.
 */
#include "Nuvra/Store/day_plans.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <variant>

#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/entry_history.h"
#include "Nuvra/Store/store_problem.h"

namespace nuvra::DiskIngest {
namespace md = ostrel::binding::markdown;
using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;

namespace {

template <class Item>
qsizetype countOf(const Plan& plan) {
  return std::count_if(plan.begin(), plan.end(), [](const auto& item) { return std::holds_alternative<Item>(item); });
}

// Whether the entry `id` was first taken in from the prose of the day `key` in the file at `path`:
// one of its versions is the prose its id was made from.
bool takenFromProse(ConflictFacade* conflicts, const std::string& id, const DiskFiles::ProseAsEntry& as,
                    const QString& path, const QString& key) {
  const CoreResult<QList<Revision>> revisions = EntryHistory::revisions(conflicts, QString::fromStdString(id));
  const QString wanted = QString::fromStdString(id);
  // A history that cannot be read counts as no match, so the prose stays an entry of its own.
  return revisions && std::any_of(revisions->begin(), revisions->end(), [&](const Revision& revision) {
           return DiskFiles::proseId(as, path, key, revision.body) == wanted;
         });
}

// The file's entries the database holds as the file has them once the plan is applied: those in
// sync, and those the plan takes in (an edit, or an entry the database did not know).
QList<JournalEntry> heldAsRead(const Plan& plan, const QList<JournalEntry>& entries) {
  QSet<QString> ids;
  for (const auto& item : plan) {
    if (const auto* s = std::get_if<md::reconcile_item::InSync>(&item)) ids.insert(QString::fromStdString(s->id));
    if (const auto* e = std::get_if<md::reconcile_item::FfDb>(&item)) ids.insert(QString::fromStdString(e->id));
    // A created item without an id cannot be matched to an entry of the file, so it is left out,
    // as are conflicts and deletions.
    const auto* c = std::get_if<md::reconcile_item::Create>(&item);
    if (c && c->id) ids.insert(QString::fromStdString(*c->id));
  }
  QList<JournalEntry> held;
  for (const JournalEntry& entry : entries) {
    if (ids.contains(entry.id)) held.append(entry);
  }
  return held;
}

}  // namespace

QSet<QString> conflictIds(const std::vector<md::DbDoc>& docs, const Plan& plan, const QSet<QString>& open) {
  QSet<QString> ids;
  // `open` may name entries of other days; only those among this day's documents count.
  for (const md::DbDoc& doc : docs) {
    if (const QString id = QString::fromStdString(doc.id); open.contains(id)) ids.insert(id);
  }
  for (const auto& item : plan) {
    if (const auto* c = std::get_if<md::reconcile_item::Conflict>(&item)) ids.insert(QString::fromStdString(c->id));
  }
  return ids;
}

NuvraArchive::KeptBlocks blocksOf(const md::ParsedDayFile& parsed, const QSet<QString>& ids) {
  NuvraArchive::KeptBlocks kept;
  for (const md::ParsedBlock& block : parsed.blocks) {
    if (!block.id || !ids.contains(QString::fromStdString(*block.id))) continue;
    // A block without an update time takes its creation time for both; with neither, both are
    // empty.
    const std::string createdAt = block.createdAt.value_or("");
    kept.insert(QString::fromStdString(*block.id), {*block.id, createdAt, block.updatedAt.value_or(createdAt),
                                                    block.rev.value_or(""), block.base, block.tags, block.body});
  }
  return kept;
}

bool proseAsEdit(md::ParsedDayFile& parsed, const std::vector<md::DbDoc>& docs, ConflictFacade* conflicts,
                 const DiskFiles::ProseAsEntry& as, const QString& path, const QString& key) {
  if (parsed.blocks.size() != 1 || !parsed.tombstones.empty() || docs.size() != 1) return false;
  md::ParsedBlock& block = parsed.blocks.front();
  const md::DbDoc& doc = docs.front();
  // An id equal to the document's needs no change here, and a block with a revision already says
  // what it was edited from.
  if (!block.id || block.rev || *block.id == doc.id) return false;
  const QString proseId = DiskFiles::proseId(as, path, key, QString::fromStdString(block.body));
  if (QString::fromStdString(*block.id) != proseId) return false;
  // Asked last, so the history is read only for a file that passed the checks above. Up to here
  // `parsed` is untouched, so a false return leaves it as it was read.
  if (!takenFromProse(conflicts, doc.id, as, path, key)) return false;
  block.id = doc.id;
  block.rev = doc.rev;
  block.createdAt = doc.createdAt;
  return true;
}

// The facade, mount, journal id, counter and sets are kept as references: all must outlive the
// batch, whose destructor may still write to the sets.
PlanBatch::PlanBatch(RecordsFacade& records, const ostrel::shell::FolderMount& mount, const std::string& journalId,
                     qint64 nowMs, qint64& lamport, Sets sets, size_t part, bool held)
    : records_(records),
      mount_(mount),
      journalId_(journalId),
      nowMs_(nowMs),
      lamport_(lamport),
      sets_(sets),
      part_(part),
      held_(held) {}

PlanBatch::~PlanBatch() { commit(); }

void PlanBatch::add(const QString& key, const QString& path, const std::optional<DayFileLedger::Noted>& noted,
                    Plan plan, QList<JournalEntry> entries, Listed listed) {
  // With parts of 100 and 80 items gathered, a plan of 20 joins them, while one of 30 has the 80
  // applied first. A plan larger than a part always gets here with the batch emptied, so the days
  // before it are applied before it.
  if (items_.size() + plan.size() > part_) flush();
  for (const auto& item : plan) {
    const auto* deleted = std::get_if<md::reconcile_item::Delete>(&item);
    if (deleted) sets_.read.doubtful.insert(QString::fromStdString(deleted->id));
  }
  if (plan.size() > part_) return applyInParts(key, path, noted, plan, std::move(entries), std::move(listed));
  // Counted, and the held entries worked out, before the plan's items and the entries are moved
  // away below.
  const qsizetype conflicts = countOf<md::reconcile_item::Conflict>(plan);
  conflicts_ += conflicts;
  QList<JournalEntry> held = heldAsRead(plan, entries);
  days_.append({key, path, noted, conflicts > 0, countOf<md::reconcile_item::FfDb>(plan) > 0, std::move(entries),
                std::move(held), std::move(listed)});
  items_.insert(items_.end(), std::make_move_iterator(plan.begin()), std::make_move_iterator(plan.end()));
}

void PlanBatch::flush() {
  if (days_.isEmpty()) return;
  // A transaction that cannot be opened leaves each part to commit on its own.
  if (held_ && !open_) open_ = bool(callCore([&] { records_.beginBulk(); }));
  // Days whose plans are empty need no call, but still pass through the loop below to be noted and
  // handed on.
  const std::optional<Applied> applied =
      items_.empty() ? std::optional(Applied(ostrel::binding::records::ReconcileApplied{})) : apply(items_);
  // If the plans hold one conflict and the database reports two, one edit turned into a conflict
  // while being applied.
  const bool unforeseen = applied && *applied && (*applied)->conflicts > conflicts_;
  for (const Day& day : std::as_const(days_)) {
    // The plans went in as one, so a failure holds every day of the batch. A deleted journal adds
    // no problem text.
    if (!applied || !*applied) {
      sets_.held.insert(day.key);
      if (applied) sets_.problems.append(StoreProblem::dayNotTakenIn(day.path, applied->error()));
      continue;
    }
    if (day.conflicts) sets_.heldForConflict.insert(day.key);
    // An edit the database found changed on its side too: which entry is not told, so the day is
    // left as its file has it.
    const bool asRead = !unforeseen || !day.edits;
    if (!asRead) {
      sets_.held.insert(day.key);
      sets_.heldForConflict.insert(day.key);
    }
    settle({day.key, day.path, day.noted, day.entries, asRead ? std::optional(day.heldAsRead) : std::nullopt,
            day.listed});
  }
  days_.clear();
  items_.clear();
  conflicts_ = 0;
}

void PlanBatch::commit() {
  // Clearing the flag first makes a second call do nothing, such as the destructor's after an
  // explicit commit.
  if (!std::exchange(open_, false)) return;
  const CoreResult<void> ended = callCore([&] { records_.endBulk(); });
  for (Settled& day : uncommitted_) {
    if (ended) {
      stand(day);
    } else {
      sets_.held.insert(day.key);
      sets_.problems.append(StoreProblem::dayNotTakenIn(day.path, ended.error()));
    }
  }
  uncommitted_.clear();
}

void PlanBatch::settle(Settled day) {
  if (open_) return uncommitted_.append(std::move(day));
  stand(day);
}

void PlanBatch::stand(const Settled& day) {
  // Without this the day is still noted and its entries handed on, but it is not listed as read.
  if (day.heldAsRead) {
    sets_.read.known.append(*day.heldAsRead);
    sets_.read.days.append(day.listed.span);
    sets_.read.listed.insert(sets_.read.listed.end(), day.listed.docs.begin(), day.listed.docs.end());
  }
  // Taken in: a conflicting outside version is kept as the conflict's revision.
  sets_.ledger.noteKept(day.path, day.noted);
  sets_.takenIn.append(day.entries);
}

std::optional<Applied> PlanBatch::apply(const Plan& items) {
  Applied applied = callCore([&] { return records_.applyReconcile(items, nowMs_, lamport_, journalId_); });
  if (!applied && isJournalDeleted(applied.error())) {
    journalDeleted_ = true;
    return std::nullopt;
  }
  // From 10, two ingested, one created and one deleted give 14, where the next call starts;
  // conflicts do not move it.
  if (applied) lamport_ += qint64{applied->ingested} + applied->created + applied->deleted;
  if (applied) {
    for (const std::string& id : applied->keptCreatedAt) sets_.read.doubtful.insert(QString::fromStdString(id));
  }
  return applied;
}

void PlanBatch::applyInParts(const QString& key, const QString& path, const std::optional<DayFileLedger::Noted>& noted,
                             const Plan& plan, const QList<JournalEntry>& entries, const Listed& listed) {
  bool unforeseen = false;
  // With parts of 100, a plan of 250 goes in as 100, 100 and 50.
  for (size_t at = 0; at < plan.size(); at += part_) {
    // Returning before settle leaves the file's text out of the ledger, so the day is not taken
    // for finished.
    if (mount_.stopping()) {
      sets_.held.insert(key);
      return;
    }
    const Plan part(plan.begin() + static_cast<std::ptrdiff_t>(at),
                    plan.begin() + static_cast<std::ptrdiff_t>(std::min(plan.size(), at + part_)));
    const std::optional<Applied> applied = apply(part);
    if (!applied || !*applied) {
      sets_.held.insert(key);
      if (applied) sets_.problems.append(StoreProblem::dayNotTakenIn(path, applied->error()));
      return;
    }
    if ((*applied)->conflicts > 0) sets_.heldForConflict.insert(key);
    // Compared with this part's own conflicts, not the whole plan's, so an extra one is not hidden
    // by those planned for later parts.
    if ((*applied)->conflicts > countOf<md::reconcile_item::Conflict>(part)) {
      sets_.held.insert(key);
      unforeseen = true;
    }
  }
  settle({key, path, noted, entries, unforeseen ? std::nullopt : std::optional(heldAsRead(plan, entries)), listed});
}

}  // namespace nuvra::DiskIngest
