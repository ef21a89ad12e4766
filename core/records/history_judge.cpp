#include "records/history_judge.h"

namespace ostrel::records {
namespace {

// Parents are followed at most this far: a damaged history may hold a cycle.
constexpr int kLongestWalk = 100'000;

// Whether following parents from `from` comes to `to`, each revision passed before it `allowed`.
template <class Allowed>
bool comes_to(const History& history, std::string from, const std::string& to, Allowed allowed) {
  for (int step = 0; step < kLongestWalk; ++step) {
    if (from == to) return true;
    const auto found = history.find(from);
    if (found == history.end() || !allowed(found->second) || !found->second.parent) return false;
    from = *found->second.parent;
  }
  return false;
}

// A text edited by hand under `declared`, a revision this side holds.
std::optional<HistoryEdit> edited_under(const std::string& declared, const std::string& db, const History& history) {
  const auto taken_in = [](const HistoryRevision& r) { return r.origin == "ingest"; };
  if (!comes_to(history, db, declared, taken_in)) return std::nullopt;
  return HistoryEdit{declared, false};
}

// Another writer's version, named on top of `base`.
std::optional<HistoryEdit> named_over(const std::string& base, const std::string& db, const History& history,
                                      const std::optional<std::string>& row_base) {
  const HistoryEdit edit{base, true};
  if (base == db) return edit;
  const auto held = history.find(db);
  if (held != history.end() && !made_here(held->second)) return edit;
  // A base later than the database's text: this side stored it, and holds an earlier text still.
  const auto any = [](const HistoryRevision&) { return true; };
  if (history.contains(base) && row_base != base && comes_to(history, base, db, any)) return edit;
  return std::nullopt;
}

}  // namespace

bool made_here(const HistoryRevision& revision) {
  return revision.parent && revision.device != kNamedElsewhere && revision.device != kOutsideVersion;
}

std::optional<HistoryEdit> edit_of(const markdown::item::Conflict& conflict, const History& history,
                                   const std::optional<std::string>& row_base) {
  if (!conflict.db_rev || !conflict.declared_rev) return std::nullopt;
  const std::string& declared = *conflict.declared_rev;
  if (history.contains(declared)) {
    // Its own text again is an old copy (RecordsService::behind_in_history).
    if (declared == conflict.observed_rev) return std::nullopt;
    return edited_under(declared, *conflict.db_rev, history);
  }
  if (!conflict.declared_base) return std::nullopt;
  return named_over(*conflict.declared_base, *conflict.db_rev, history, row_base);
}

}  // namespace ostrel::records
