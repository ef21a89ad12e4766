// Task items: the Item value, its eight states and the moves between them, and the
// predicates that place an item relative to now (UTC days). Every time is an argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace ostrel::records {

enum class ItemState { Inbox, Next, InProgress, Blocked, Waiting, Someday, Done, Trash };
enum class Energy { Low, Medium, High };

std::string_view as_wire(ItemState s);
// Exact, case-sensitive; anything else is no state.
std::optional<ItemState> state_from_wire(std::string_view name);
std::string_view as_wire(Energy e);
std::optional<Energy> energy_from_wire(std::string_view name);

struct Item {
  std::string id;
  std::string body;
  std::optional<std::string> title;
  ItemState state = ItemState::Inbox;
  std::optional<std::string> project_id;
  std::optional<std::string> context_id;
  std::optional<int64_t> due_at;
  std::optional<int64_t> defer_at;
  std::optional<Energy> energy;
  std::optional<int64_t> time_estimate_minutes;
  std::optional<std::string> sort_key;
  std::optional<int64_t> decided_on;  // the UTC day start the item was decided for
  std::optional<int64_t> next_on;
  std::optional<std::string> waiting_on;
  std::vector<std::string> tags;
  std::vector<std::string> people;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> completed_at;
  std::optional<int64_t> deleted_at;
  std::optional<std::string> device_id;
  std::optional<int64_t> lamport;

  bool operator==(const Item&) const = default;
};

struct TransitionError {
  enum class Kind { IllegalTransition, WaitingReasonRequired };
  Kind kind = Kind::IllegalTransition;
  ItemState from = ItemState::Inbox;  // IllegalTransition
  ItemState to = ItemState::Inbox;    // IllegalTransition
  bool operator==(const TransitionError&) const = default;
};

// Moves the item to `to`, stamping updatedAt = now. A move to the item's own state returns
// it unchanged; trash may only go to inbox; waiting needs a reason that is not blank.
Result<Item, TransitionError> transition(const Item& item, ItemState to, int64_t now,
                                         const std::optional<std::string>& waiting_reason);

// Two wire names; false for unknown names and for a move to the same state.
bool can_transition(std::string_view from, std::string_view to);

bool is_live(const Item& item);
bool is_next(const Item& item);
bool is_overdue(const Item& item, int64_t now);
bool is_scheduled(const Item& item, int64_t now);
bool is_actionable(const Item& item, int64_t now);
bool is_decided_today(const Item& item, int64_t now);
bool is_on_today(const Item& item, int64_t now);

struct DueLabelKind {
  enum class Kind { Today, Tomorrow, Yesterday, Weekday, Overdue, MonthDay };
  Kind kind = Kind::Today;
  uint32_t days = 0;  // Overdue only
  bool operator==(const DueLabelKind&) const = default;
};

DueLabelKind due_label_kind(int64_t due, int64_t now);

}  // namespace ostrel::records
