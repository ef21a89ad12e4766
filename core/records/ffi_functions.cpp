// The C entry points of the pure record functions: items and their states, UTC days, the
// page tree, reorder plans, quick capture, task lists, heat-map levels and reserved nodes.
// Each converts its arguments into the records core's values and its result back.
#include <string>
#include <vector>

#include "records/capture.h"
#include "records/ffi_wire.h"
#include "records/heatmap.h"
#include "records/item_json.h"
#include "records/items.h"
#include "records/journals.h"
#include "records/ordering.h"
#include "records/tasks_md.h"
#include "records/tree.h"

namespace ostrel::ffi {

// Member pointers carry no field names, so they can only pair with the declared record's fields by
// position. Keep them in the declared order: a change of order here changes what the other side
// reads.
template <>
struct Wire<ra::TreeInput> : RecordOf<ra::TreeInput, r::TreeNode, &r::TreeNode::id, &r::TreeNode::parent,
                                      &r::TreeNode::position, &r::TreeNode::title> {};
template <>
struct Wire<ra::OrderableItem> : RecordOf<ra::OrderableItem, r::OrderRow, &r::OrderRow::id, &r::OrderRow::key> {};
template <>
struct Wire<ra::ItemOrderWrite> : RecordOf<ra::ItemOrderWrite, r::OrderWrite, &r::OrderWrite::id, &r::OrderWrite::key> {
};
// One Members list per kind, in kind order. Only the fifth of the six carries a payload, days; the
// other five are told apart by their tag alone.
template <>
struct Wire<ra::DueLabelKind>
    : abi::TaggedOf<ra::DueLabelKind, r::DueLabelKind, &r::DueLabelKind::kind, Members<>, Members<>, Members<>,
                    Members<>, Members<&r::DueLabelKind::days>, Members<>> {};

// Written node by node from an explicit stack, so no depth of nesting exhausts the call stack:
// each node's id, title and child count, then its children in full, in order.
template <>
struct Wire<ra::TreeNodeOut> {
  using type = r::AssembledNode;
  // The root goes in first, and each pass writes one node and queues its children. A root A with
  // children B and C, where B has a child D, comes out as A, B, D, C. The stack holds pointers
  // into the tree, which stays const and in place for the whole walk.
  static void write(Writer& w, const r::AssembledNode& root) {
    std::vector<const r::AssembledNode*> pending{&root};
    while (!pending.empty()) {
      const r::AssembledNode* node = pending.back();
      pending.pop_back();
      w.put<abi::String>(node->id);
      w.put<abi::String>(node->title);
      // The child count is the only mark of where a node's children end, so it is written even
      // when it is zero.
      w.length(node->children.size());
      // Pushed last to first, so that the first child is on top and its whole subtree is written
      // before its next sibling.
      for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) pending.push_back(&*child);
    }
  }
};

template <>
struct Wire<ra::CaptureResult> {
  using type = r::CaptureResult;
  // The order of the puts is the wire layout: body, due, defer, estimate, energy. The four values
  // after the body are optional, and an absent one is still written, as an empty optional, so the
  // later fields keep their place.
  static void write(Writer& w, const r::CaptureResult& c) {
    w.put<abi::String>(c.body);
    w.put<abi::Optional<abi::Int64>>(c.due_at_ms);
    w.put<abi::Optional<abi::Int64>>(c.defer_at_ms);
    w.put<abi::Optional<abi::UInt32>>(c.time_estimate_minutes);
    // Energy is an enum in the core but text on the wire, so it is turned into its wire name
    // first; an absent energy stays absent.
    std::optional<std::string> energy;
    if (c.energy) energy = std::string(r::as_wire(*c.energy));
    w.put<abi::Optional<abi::String>>(energy);
  }
};

template <>
struct Wire<ra::ItemError> {
  using type = r::ItemError;
  // The kind decides the length of the message. InvalidJson adds its text, IllegalTransition adds
  // the two state names, and a waiting-reason error is the kind number alone.
  static void write(Writer& w, const r::ItemError& e) {
    // The enumerator's own value is the wire index, so reordering ItemError::Kind would change
    // what the other side decodes.
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    if (e.kind == r::ItemError::Kind::InvalidJson) w.put<abi::String>(e.message);
    if (e.kind == r::ItemError::Kind::IllegalTransition) {
      w.put<abi::String>(e.from);
      w.put<abi::String>(e.to);
    }
  }
};

}  // namespace ostrel::ffi

namespace {

using namespace ostrel::records;
using ostrel::err;
using ostrel::Result;
using ostrel::ffi::guarded;
namespace fn = ostrel::abi::records::fn;

using Nodes = std::vector<TreeNode>;

// Shared first step of the item functions below: a parse failure becomes an InvalidJson error that
// keeps the parser's text, and a good item is moved out rather than copied.
Result<Item, ItemError> read_item(std::string_view json) {
  auto item = item_from_json(json);
  if (!item) return err(ItemError::invalid_json(item.error()));
  return std::move(item).value();
}

// A predicate over one item, with or without now.
template <class Predicate>
Result<bool, ItemError> item_test(std::string_view json, Predicate predicate) {
  auto item = read_item(json);
  if (!item) return err(std::move(item).error());
  // False is an answer about a readable item; an unreadable one has already left as an error, so
  // callers can tell the two apart.
  return predicate(*item);
}

// Checks run in a fixed order: the item's JSON, then the target state's name, then the move
// itself. When both the item and the state name are bad, the item's error is the one reported.
Result<std::string, ItemError> transition_item(std::string_view json, std::string_view to, int64_t now_ms,
                                               const std::optional<std::string>& waiting_reason) {
  auto item = read_item(json);
  if (!item) return err(std::move(item).error());
  const std::optional<ItemState> target = state_from_wire(to);
  // An unknown state name has no kind of its own and travels as InvalidJson. For example, a target
  // of "foo" gives the message "unknown state 'foo'".
  if (!target) return err(ItemError::invalid_json("unknown state '" + std::string(to) + "'"));
  auto moved = transition(*item, *target, now_ms, waiting_reason);
  if (!moved) {
    const TransitionError& e = moved.error();
    // This kind is sent without a payload, so message, from and to stay empty.
    if (e.kind == TransitionError::Kind::WaitingReasonRequired)
      return err(ItemError{ItemError::Kind::WaitingReasonRequired, {}, {}, {}});
    // Any other refusal becomes IllegalTransition, with both states given by their wire names. The
    // message stays empty because the writer above does not send it for this kind.
    return err(
        ItemError{ItemError::Kind::IllegalTransition, {}, std::string(as_wire(e.from)), std::string(as_wire(e.to))});
  }
  // The moved item goes back to the caller as JSON; nothing is stored here, so keeping the new
  // state is up to the caller.
  return item_to_json(*moved);
}

// The counterpart of read_item for the two reserved-node functions, reporting a bad list as a
// DocumentsRepoError, the error type both of them return.
Result<std::vector<Journal>, DocumentsRepoError> read_journals(std::string_view json) {
  auto journals = parse_journal_list(json);
  if (!journals) return err(DocumentsRepoError::invalid_json(journals.error()));
  return std::move(journals).value();
}

}  // namespace

// ---- Items and days -----------------------------------------------------------------------

extern "C" int8_t ostrel_records_fn_func_can_transition(CoreBuffer from, CoreBuffer to, CoreCallStatus* status) {
  // The check gets only the two state names, with no item and no waiting reason, so it cannot tell
  // whether a reason was supplied; transition_item reports that.
  return guarded<fn::can_transition>(
      status, [](std::string_view f, std::string_view t) { return can_transition(f, t); }, from, to);
}

extern "C" CoreBuffer ostrel_records_fn_func_transition_item(CoreBuffer item_json, CoreBuffer to, int64_t now_ms,
                                                             CoreBuffer waiting_reason, CoreCallStatus* status) {
  // The reason stays optional all the way to the helper, so an absent reason and an empty one are
  // still distinct there.
  return guarded<fn::transition_item>(
      status,
      [](std::string_view json, std::string_view t, int64_t now, const std::optional<std::string>& reason) {
        return transition_item(json, t, now, reason);
      },
      item_json, to, now_ms, waiting_reason);
}

// The one name serves three times: as the end of the exported symbol, as the fn tag that describes
// the call, and as the predicate called on the item. All three must therefore be spelled alike.
#define OSTREL_ITEM_PREDICATE(name)                                                                           \
  extern "C" int8_t ostrel_records_fn_func_##name(CoreBuffer item_json, CoreCallStatus* status) {             \
    return guarded<fn::name>(                                                                                 \
        status, [](std::string_view json) { return item_test(json, [](const Item& i) { return name(i); }); }, \
        item_json);                                                                                           \
  }
// The same pattern for predicates that depend on time. The caller supplies now_ms, and the inner
// lambda captures it by value to hand it to the predicate beside the item.
#define OSTREL_ITEM_PREDICATE_AT(name)                                                                            \
  extern "C" int8_t ostrel_records_fn_func_##name(CoreBuffer item_json, int64_t now_ms, CoreCallStatus* status) { \
    return guarded<fn::name>(                                                                                     \
        status,                                                                                                   \
        [](std::string_view json, int64_t now) {                                                                  \
          return item_test(json, [now](const Item& i) { return name(i, now); });                                  \
        },                                                                                                        \
        item_json, now_ms);                                                                                       \
  }
// The first two are judged from the item alone; the other five also need the current time.
OSTREL_ITEM_PREDICATE(is_live)
OSTREL_ITEM_PREDICATE(is_next)
OSTREL_ITEM_PREDICATE_AT(is_actionable)
OSTREL_ITEM_PREDICATE_AT(is_decided_today)
OSTREL_ITEM_PREDICATE_AT(is_on_today)
OSTREL_ITEM_PREDICATE_AT(is_overdue)
OSTREL_ITEM_PREDICATE_AT(is_scheduled)
#undef OSTREL_ITEM_PREDICATE
#undef OSTREL_ITEM_PREDICATE_AT

extern "C" CoreBuffer ostrel_records_fn_func_due_label_kind(int64_t ms, int64_t now_ms, CoreCallStatus* status) {
  return guarded<fn::due_label_kind>(status, &due_label_kind, ms, now_ms);
}

extern "C" int8_t ostrel_records_fn_func_is_frozen(int64_t created_at_ms, int64_t now_ms, int64_t window_ms,
                                                   CoreCallStatus* status) {
  // All three arguments are int64_t, so the compiler would not notice a swap. Created at 0 with a
  // window of 3,600,000, an entry is not frozen at 3,600,000 but is at 3,600,001.
  return guarded<fn::is_frozen>(status, &is_frozen, created_at_ms, now_ms, window_ms);
}

extern "C" int64_t ostrel_records_fn_func_clamp_window_ms(int64_t requested, CoreCallStatus* status) {
  return guarded<fn::clamp_window_ms>(status, &clamp_window_ms, requested);
}

extern "C" int64_t ostrel_records_fn_func_start_of_utc_day(int64_t ms, CoreCallStatus* status) {
  // Days before 1970 round down, not toward zero: -1 gives -86,400,000.
  return guarded<fn::start_of_utc_day>(status, &start_of_utc_day, ms);
}

extern "C" int64_t ostrel_records_fn_func_utc_day_diff(int64_t ms, int64_t now_ms, CoreCallStatus* status) {
  // Counts day boundaries, not elapsed time: ms 86,400,000 against now 86,399,999 gives 1, though
  // they are one millisecond apart.
  return guarded<fn::utc_day_diff>(status, &utc_day_diff, ms, now_ms);
}

// ---- Page tree and reorder plans ----------------------------------------------------------

extern "C" CoreBuffer ostrel_records_fn_func_assemble_tree(CoreBuffer nodes, CoreCallStatus* status) {
  // The assembled nodes leave through the stack-based TreeNodeOut writer above, so a deep tree
  // does not deepen the calls while it is written.
  return guarded<fn::assemble_tree>(
      status, [](const Nodes& n) { return assemble(n); }, nodes);
}

extern "C" CoreBuffer ostrel_records_fn_func_tree_path(CoreBuffer nodes, CoreBuffer id, CoreCallStatus* status) {
  // The id arrives as a view, which does not convert to std::string implicitly, so the lambda
  // makes the copy.
  return guarded<fn::tree_path>(
      status, [](const Nodes& n, std::string_view i) { return path(n, std::string(i)); }, nodes, id);
}

extern "C" int64_t ostrel_records_fn_func_next_position(CoreBuffer nodes, CoreBuffer parent, CoreCallStatus* status) {
  return guarded<fn::next_position>(status, &next_position, nodes, parent);
}

extern "C" int8_t ostrel_records_fn_func_would_cycle(CoreBuffer nodes, CoreBuffer move_id, CoreBuffer new_parent,
                                                     CoreCallStatus* status) {
  // This only answers the question and moves nothing. An absent new_parent is passed on as an
  // empty optional, not as an empty id.
  return guarded<fn::would_cycle>(
      status,
      [](const Nodes& n, std::string_view moved, const std::optional<std::string>& parent) {
        return would_cycle(n, std::string(moved), parent);
      },
      nodes, move_id, new_parent);
}

extern "C" CoreBuffer ostrel_records_fn_func_plan_item_reorder(CoreBuffer rows, CoreBuffer moved_id, uint32_t gap,
                                                               CoreCallStatus* status) {
  // The rows are read only, and the gap is handed to plan_move as given, without a range check
  // here.
  return guarded<fn::plan_item_reorder>(
      status,
      [](const std::vector<OrderRow>& r, std::string_view moved, uint32_t g) {
        return plan_move(r, std::string(moved), g);
      },
      rows, moved_id, gap);
}

// ---- Capture, task lists, heat map, reserved nodes ----------------------------------------

extern "C" CoreBuffer ostrel_records_fn_func_parse_capture(CoreBuffer raw, int64_t now_ms, CoreCallStatus* status) {
  // The caller's now_ms is passed along with the text, so a test can fix the time and get
  // repeatable results.
  return guarded<fn::parse_capture>(
      status, [](std::string_view text, int64_t now) { return parse_capture(text, now); }, raw, now_ms);
}

extern "C" CoreBuffer ostrel_records_fn_func_parse_tasks_md(CoreBuffer text, CoreCallStatus* status) {
  return guarded<fn::parse_tasks_md>(
      status, [](std::string_view t) { return parse_tasks_md(t); }, text);
}

extern "C" CoreBuffer ostrel_records_fn_func_serialize_tasks_md(CoreBuffer doc_json, CoreCallStatus* status) {
  return guarded<fn::serialize_tasks_md>(
      status, [](std::string_view json) { return serialize_tasks_md(json); }, doc_json);
}

extern "C" CoreBuffer ostrel_records_fn_func_bucketize(CoreBuffer counts, CoreCallStatus* status) {
  return guarded<fn::bucketize>(status, &bucketize, counts);
}

extern "C" CoreBuffer ostrel_records_fn_func_reserved_mounts_json(CoreBuffer journals_json, CoreCallStatus* status) {
  // The return type is spelled out because the branches return an error and a string, from which a
  // lambda could not deduce one type.
  return guarded<fn::reserved_mounts_json>(
      status,
      [](std::string_view json) -> Result<std::string, DocumentsRepoError> {
        auto journals = read_journals(json);
        if (!journals) return err(std::move(journals).error());
        return mounts_json(reserved_mounts(*journals));
      },
      journals_json);
}

extern "C" CoreBuffer ostrel_records_fn_func_reserved_node_owner_json(CoreBuffer id, CoreBuffer journals_json,
                                                                      CoreCallStatus* status) {
  // Three outcomes are possible: an unreadable journal list is an error, a node without an owner
  // is an empty optional, and an owned node gives the owner as JSON.
  return guarded<fn::reserved_node_owner_json>(
      status,
      [](std::string_view node, std::string_view json) -> Result<std::optional<std::string>, DocumentsRepoError> {
        // The list is parsed before the id is looked at, so bad journal JSON fails the call
        // whatever the id is.
        auto journals = read_journals(json);
        if (!journals) return err(std::move(journals).error());
        const std::optional<ReservedOwner> owner = reserved_node_owner(node, *journals);
        if (!owner) return std::optional<std::string>();
        return std::optional<std::string>(owner_json(*owner));
      },
      id, journals_json);
}
