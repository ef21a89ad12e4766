// Telling an outside edit from a conflict by the entry's revision history, where the reconcile
// plan, which compares three revision ids alone, finds a conflict; and which revision a text the
// app writes names as its base. Pure: each reads the revisions it is handed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "markdown/reconcile.h"

namespace ostrel::records {

// The device of a revision another writer named in a day file and this side took in as an edit:
// a version made elsewhere, which that writer knows.
inline constexpr std::string_view kNamedElsewhere = "elsewhere";
// The device of the outside version of a conflict.
inline constexpr std::string_view kOutsideVersion = "external";

// One revision of an entry, as the revisions table holds it.
struct HistoryRevision {
  std::optional<std::string> parent;
  std::string origin;  // "app" or "ingest"
  std::string device;
};
// An entry's revisions, by revision id.
using History = std::unordered_map<std::string, HistoryRevision>;

// Whether `revision` changed the entry on this side: made from another one, here (in the app, or
// by hand in this side's day file), not taken in as another writer's version. A first text is none.
bool made_here(const HistoryRevision& revision);

// How a conflict of the plan turns out to be an edit: the revision its text was made from, and
// whether another writer named it (it was made elsewhere).
struct HistoryEdit {
  std::string parent;
  bool named_elsewhere = false;
  bool operator==(const HistoryEdit&) const = default;
};

// The edit `conflict` is, when the history shows the file's text to go on from what the database
// holds; none: both sides changed, a conflict.
// - A text edited by hand under a revision this side holds, which its file still declares: an edit
//   when every revision from that one up to the database's was taken in from a day file, none made
//   in the app: the file went on from what it gave the database.
// - A version another writer named (the file declares a revision this side does not hold) on top
//   of `declared_base`: an edit when that base is the database's revision or a later one, or when
//   this side made none of what it holds (made_here): the writer went on from it.
// `row_base` is the revision the database's current text replaced, as its row names it: a text
// put back to an earlier one went on from that base, not before it.
std::optional<HistoryEdit> edit_of(const markdown::item::Conflict& conflict, const History& history,
                                   const std::optional<std::string>& row_base);

}  // namespace ostrel::records
