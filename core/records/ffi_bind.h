// How the records library meets its C interface: each declared record, enum and error mapped
// onto the core type it carries, the six facade classes as objects, and the functions whose
// C++ form differs from their entry point adapted in namespace entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ffi/call.h"
#include "markdown/reconcile.h"
#include "ostrel_records_abi.h"
#include "records/boundary_errors.h"
#include "records/capture.h"
#include "records/facades.h"
#include "records/heatmap.h"
#include "records/item_json.h"
#include "records/items.h"
#include "records/journals.h"
#include "records/ordering.h"
#include "records/records_error.h"
#include "records/records_service.h"
#include "records/search_runner.h"
#include "records/tasks_md.h"
#include "records/tree.h"

namespace ostrel::ffi {
namespace ra = abi::records;
namespace r = records;
using abi::Members;
using abi::RecordOf;

// Pointers to members carry no field names, so a field is paired with its place in the declared
// record by the order listed here. Swapping two neighbours of the same type would still compile
// and exchange their values.
template <> struct Wire<ra::RecordTable>
    : RecordOf<ra::RecordTable, r::RecordTable, &r::RecordTable::table, &r::RecordTable::tags_table,
               &r::RecordTable::tags_fk_col, &r::RecordTable::max_body_chars, &r::RecordTable::kind,
               &r::RecordTable::fts_table, &r::RecordTable::revisions_table, &r::RecordTable::offset_col> {};
template <> struct Wire<ra::ReconcileApplied>
    : RecordOf<ra::ReconcileApplied, r::ReconcileApplied, &r::ReconcileApplied::ingested,
               &r::ReconcileApplied::created, &r::ReconcileApplied::deleted, &r::ReconcileApplied::conflicts,
               &r::ReconcileApplied::ff_disk, &r::ReconcileApplied::in_sync, &r::ReconcileApplied::skipped,
               &r::ReconcileApplied::lamports_consumed, &r::ReconcileApplied::kept_created_at> {};
template <> struct Wire<ra::EntryOffset>
    : RecordOf<ra::EntryOffset, r::EntryOffset, &r::EntryOffset::id, &r::EntryOffset::offset_minutes> {};
template <> struct Wire<ra::RevisionBase>
    : RecordOf<ra::RevisionBase, r::RevisionBase, &r::RevisionBase::id, &r::RevisionBase::rev,
               &r::RevisionBase::base> {};
template <> struct Wire<ra::SearchHit>
    : RecordOf<ra::SearchHit, r::SearchHit, &r::SearchHit::id, &r::SearchHit::title, &r::SearchHit::snippet,
               &r::SearchHit::createdAtMs, &r::SearchHit::updatedAtMs, &r::SearchHit::score,
               &r::SearchHit::kind> {};

// The markdown library's forms, read and written here as well.
template <> struct Wire<ra::DbDoc>
    : RecordOf<ra::DbDoc, markdown::DbDoc, &markdown::DbDoc::id, &markdown::DbDoc::rev,
               &markdown::DbDoc::created_at> {};
namespace ri = markdown::item;
// One Members list stands for each alternative of markdown::ReconcileItem, in order: InSync,
// FfDisk, FfDb, Create, Conflict, Delete, Unparseable. A new alternative needs its list at the
// matching place. InSync, FfDisk, Delete and Unparseable carry only an id.
template <> struct Wire<ra::ReconcileItem>
    : abi::VariantOf<ra::ReconcileItem, markdown::ReconcileItem, Members<&ri::InSync::id>, Members<&ri::FfDisk::id>,
                     Members<&ri::FfDb::id, &ri::FfDb::body, &ri::FfDb::created_at, &ri::FfDb::parent_rev,
                             &ri::FfDb::observed_rev>,
                     Members<&ri::Create::id, &ri::Create::body, &ri::Create::created_at>,
                     Members<&ri::Conflict::id, &ri::Conflict::db_rev, &ri::Conflict::declared_rev,
                             &ri::Conflict::observed_rev, &ri::Conflict::body, &ri::Conflict::created_at,
                             &ri::Conflict::declared_base>,
                     Members<&ri::Delete::id>, Members<&ri::Unparseable::id>> {};

// The core error types already carry their wire indices.
template <> struct Wire<ra::RecordsError> {
  using type = r::RecordsError;
  // The fields after the kind depend on it, so a reader has to branch the same way. TooLarge with
  // size 5000 and limit 4096 is three integers and no string, BodyEmpty is the kind alone, and the
  // remaining kinds add text. A new kind without text has to be excluded beside BodyEmpty, or a
  // string will follow it.
  static void write(Writer& w, const type& e) {
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    if (e.kind == type::Kind::TooLarge) {
      w.integer<uint32_t>(e.size);
      w.integer<uint32_t>(e.limit);
    } else if (e.kind != type::Kind::BodyEmpty) {
      w.put<abi::String>(e.text);
    }
  }
};

// Serves error types whose message follows the kind unconditionally, so an empty message is still
// written and the reader needs no branch. T must have members named kind and message.
template <class T>
struct MessageErrorWire {
  using type = T;
  static void write(Writer& w, const T& e) {
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    w.put<abi::String>(e.message);
  }
};
template <> struct Wire<ra::DocumentsRepoError> : MessageErrorWire<r::DocumentsRepoError> {};
template <> struct Wire<ra::ItemsRepoError> : MessageErrorWire<r::ItemsRepoError> {};

// Same layout as MessageErrorWire, but the core type calls its string text rather than message, so
// the shared template cannot be used.
template <> struct Wire<ra::SearchError> {
  using type = r::SearchError;
  static void write(Writer& w, const type& e) {
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    w.put<abi::String>(e.text);
  }
};

// The facades cross as handles, not as copies of their contents: their constructor entry points
// return a uint64_t, which the method entry points take back as self.
template <> struct Wire<ra::conflictfacade> : ObjectWire<r::ConflictFacade> {};
template <> struct Wire<ra::documentsfacade> : ObjectWire<r::DocumentsFacade> {};
template <> struct Wire<ra::itemsfacade> : ObjectWire<r::ItemsFacade> {};
template <> struct Wire<ra::journalsfacade> : ObjectWire<r::JournalsFacade> {};
template <> struct Wire<ra::recordsfacade> : ObjectWire<r::RecordsFacade> {};
template <> struct Wire<ra::searchfacade> : ObjectWire<r::SearchFacade> {};

template <>
struct Wire<ra::TreeInput> : RecordOf<ra::TreeInput, r::TreeNode, &r::TreeNode::id, &r::TreeNode::parent,
                                      &r::TreeNode::position, &r::TreeNode::title> {};
template <>
struct Wire<ra::OrderableItem> : RecordOf<ra::OrderableItem, r::OrderRow, &r::OrderRow::id, &r::OrderRow::key> {};
template <>
struct Wire<ra::ItemOrderWrite> : RecordOf<ra::ItemOrderWrite, r::OrderWrite, &r::OrderWrite::id, &r::OrderWrite::key> {
};
// The core type is one struct with a kind and a days field, not a variant. Of the six cases only
// the fifth sends days; for the others the field is left out whatever it holds.
template <>
struct Wire<ra::DueLabelKind>
    : abi::TaggedOf<ra::DueLabelKind, r::DueLabelKind, &r::DueLabelKind::kind, Members<>, Members<>, Members<>,
                    Members<>, Members<&r::DueLabelKind::days>, Members<>> {};

// A forest is kept in the wire's own order, depth-first pre-order: the count of roots, then each
// node's id, title and child count, its children in full following it.
template <>
struct Wire<abi::Sequence<ra::TreeNodeOut>> {
  using type = std::vector<r::AssembledNode>;
  static void write(Writer& w, const type& forest) {
    // A node's size spans itself and its descendants, so adding it jumps to the next root. With A
    // holding B and C, followed by a lone D, the sizes are 3, 1, 1, 1: i goes 0, 3, 4 and roots is
    // 2. A size of zero would keep the loop from ending, and an empty forest gives a count of
    // zero.
    std::size_t roots = 0;
    for (std::size_t i = 0; i < forest.size(); i += forest[i].size) ++roots;
    w.length(roots);
    // No recursion is needed, since the vector already has the order a recursive reader expects.
    // For the same A, B, C, D the child counts written are 2, 0, 0, 0.
    for (const r::AssembledNode& node : forest) {
      w.put<abi::String>(node.id);
      w.put<abi::String>(node.title);
      w.length(node.children);
    }
  }
};

template <>
struct Wire<ra::CaptureResult> {
  using type = r::CaptureResult;
  static void write(Writer& w, const r::CaptureResult& c) {
    w.put<abi::String>(c.body);
    w.put<abi::Optional<abi::Int64>>(c.due_at_ms);
    w.put<abi::Optional<abi::Int64>>(c.defer_at_ms);
    w.put<abi::Optional<abi::UInt32>>(c.time_estimate_minutes);
    // The enum crosses as its text from as_wire. An unset energy leaves this optional empty, so
    // the reader sees an absent value rather than an empty string.
    std::optional<std::string> energy;
    if (c.energy) energy = std::string(r::as_wire(*c.energy));
    w.put<abi::Optional<abi::String>>(energy);
  }
};

template <>
struct Wire<ra::ItemError> {
  using type = r::ItemError;
  // Only two kinds carry fields: InvalidJson its message, IllegalTransition the from and to states
  // in that order. Any other kind, such as WaitingReasonRequired, ends after the integer.
  static void write(Writer& w, const r::ItemError& e) {
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    if (e.kind == r::ItemError::Kind::InvalidJson) w.put<abi::String>(e.message);
    if (e.kind == r::ItemError::Kind::IllegalTransition) {
      w.put<abi::String>(e.from);
      w.put<abi::String>(e.to);
    }
  }
};

}  // namespace ostrel::ffi

namespace ostrel::records::entry {

using namespace ::ostrel::records;

using Nodes = std::vector<TreeNode>;

// Common first step of the item functions below. A parse failure becomes ItemError's InvalidJson
// kind with the parser's error as its message.
inline Result<Item, ItemError> read_item(std::string_view json) {
  auto item = item_from_json(json);
  if (!item) return err(ItemError::invalid_json(item.error()));
  return std::move(item).value();
}

// A predicate over one item read from JSON.
template <class Predicate>
Result<bool, ItemError> item_test(std::string_view json, Predicate predicate) {
  // On a parse failure the predicate is not run, so a caller gets an error and not a false that
  // would look like an answer.
  auto item = read_item(json);
  if (!item) return err(std::move(item).error());
  return predicate(*item);
}

// The records:: qualifier picks the core predicate rather than the wrapper of the same name that
// the macro is defining in entry.
#define OSTREL_ITEM_PREDICATE(name)                                                                   \
  inline Result<bool, ItemError> name(std::string_view json) {                                        \
    return item_test(json, [](const Item& i) { return records::name(i); });                           \
  }
// The time is the caller's argument, captured by value; no clock is read, so equal inputs are
// judged against the same moment.
#define OSTREL_ITEM_PREDICATE_AT(name)                                                                \
  inline Result<bool, ItemError> name(std::string_view json, int64_t now) {                           \
    return item_test(json, [now](const Item& i) { return records::name(i, now); });                   \
  }
OSTREL_ITEM_PREDICATE(is_live)
OSTREL_ITEM_PREDICATE(is_next)
OSTREL_ITEM_PREDICATE_AT(is_actionable)
OSTREL_ITEM_PREDICATE_AT(is_decided_today)
OSTREL_ITEM_PREDICATE_AT(is_on_today)
OSTREL_ITEM_PREDICATE_AT(is_overdue)
OSTREL_ITEM_PREDICATE_AT(is_scheduled)
#undef OSTREL_ITEM_PREDICATE
#undef OSTREL_ITEM_PREDICATE_AT

inline Result<std::string, ItemError> transition_item(std::string_view json, std::string_view to, int64_t now_ms,
                                                      const std::optional<std::string>& waiting_reason) {
  auto item = read_item(json);
  if (!item) return err(std::move(item).error());
  // An unknown target state is reported under the InvalidJson kind although the JSON was read: a
  // to of "banana" gives the message "unknown state 'banana'". The check comes after parsing, so
  // when both are bad the JSON error wins.
  const std::optional<ItemState> target = state_from_wire(to);
  if (!target) return err(ItemError::invalid_json("unknown state '" + std::string(to) + "'"));
  auto moved = transition(*item, *target, now_ms, waiting_reason);
  if (!moved) {
    const TransitionError& e = moved.error();
    if (e.kind == TransitionError::Kind::WaitingReasonRequired)
      return err(ItemError{ItemError::Kind::WaitingReasonRequired, {}, {}, {}});
    // The initialiser follows the member order kind, message, from, to. The message stays empty
    // because the wire form of this kind sends only the two state names.
    return err(
        ItemError{ItemError::Kind::IllegalTransition, {}, std::string(as_wire(e.from)), std::string(as_wire(e.to))});
  }
  return item_to_json(*moved);
}

inline std::vector<AssembledNode> assemble_tree(const Nodes& nodes) { return assemble(nodes); }
inline std::vector<std::string> tree_path(const Nodes& nodes, std::string_view id) {
  // The core function is given an owned string, hence the copy from the view; plan_item_reorder
  // does the same with moved.
  return path(nodes, std::string(id));
}
inline std::vector<OrderWrite> plan_item_reorder(const std::vector<OrderRow>& rows, std::string_view moved,
                                                 uint32_t gap) {
  return plan_move(rows, std::string(moved), gap);
}

// Both reserved functions below read their journals through here, so malformed input gives them
// the same DocumentsRepoError kind.
inline Result<std::vector<Journal>, DocumentsRepoError> read_journals(std::string_view json) {
  auto journals = parse_journal_list(json);
  if (!journals) return err(DocumentsRepoError::invalid_json(journals.error()));
  return std::move(journals).value();
}

inline Result<std::string, DocumentsRepoError> reserved_mounts_json(std::string_view json) {
  auto journals = read_journals(json);
  if (!journals) return err(std::move(journals).error());
  return mounts_json(reserved_mounts(*journals));
}

inline Result<std::optional<std::string>, DocumentsRepoError> reserved_node_owner_json(std::string_view node,
                                                                                       std::string_view json) {
  auto journals = read_journals(json);
  if (!journals) return err(std::move(journals).error());
  const std::optional<ReservedOwner> owner = reserved_node_owner(node, *journals);
  // Three outcomes stay apart: an error for unreadable journals, an empty optional when the node
  // has no reserved owner, and the owner's JSON otherwise. The empty optional is a success, so it
  // is spelled out with its type.
  if (!owner) return std::optional<std::string>();
  return std::optional<std::string>(owner_json(*owner));
}

}  // namespace ostrel::records::entry
