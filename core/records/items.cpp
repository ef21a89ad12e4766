/*
 * Maps states and energies to their wire names, moves an item between states and answers questions
 * about an item relative to a given moment. The name tables are indexed by enum value and searched
 * in the other direction. A move works on a copy, so the caller's item stays as it was and has to
 * be replaced by the result. The day predicates and the due label compare UTC day indexes, while
 * the deferral predicates compare exact times.
 */
#include "records/items.h"

#include <array>
#include <limits>

#include "records/heatmap.h"
#include "text/utf8.h"

namespace ostrel::records {
namespace {

// In the order of ItemState, whose value is the index: InProgress is 2 and gives "in-progress".
// The items table stores these names too, so renaming one makes existing rows fail to read.
constexpr std::array<std::string_view, 8> kStateNames = {"inbox",   "next",    "in-progress", "blocked",
                                                         "waiting", "someday", "done",        "trash"};
constexpr std::array<std::string_view, 3> kEnergyNames = {"low", "medium", "high"};

bool is_closed(ItemState s) { return s == ItemState::Done || s == ItemState::Trash; }

bool live_and_open(const Item& item) { return !item.deleted_at && !is_closed(item.state); }

// Day comparisons work on day indexes, so they hold up to the ends of the 64-bit range.
bool before_today(int64_t t, int64_t now) { return utc_day_index(t) < utc_day_index(now); }
// Takes in earlier days as well as today, whatever the time of day.
bool before_tomorrow(int64_t t, int64_t now) { return utc_day_index(t) <= utc_day_index(now); }
// With `now` at 10:00, today's 00:00 passes and today's 00:01 does not.
bool is_today_start(int64_t t, int64_t now) {
  return t % kDayMs == 0 && utc_day_index(t) == utc_day_index(now);
}

}  // namespace

std::string_view as_wire(ItemState s) { return kStateNames[static_cast<size_t>(s)]; }

std::optional<ItemState> state_from_wire(std::string_view name) {
  for (size_t k = 0; k < kStateNames.size(); ++k) {
    if (kStateNames[k] == name) return static_cast<ItemState>(k);
  }
  return std::nullopt;
}

std::string_view as_wire(Energy e) { return kEnergyNames[static_cast<size_t>(e)]; }

std::optional<Energy> energy_from_wire(std::string_view name) {
  for (size_t k = 0; k < kEnergyNames.size(); ++k) {
    if (kEnergyNames[k] == name) return static_cast<Energy>(k);
  }
  return std::nullopt;
}

Result<Item, TransitionError> transition(const Item& item, ItemState to, int64_t now,
                                         const std::optional<std::string>& waiting_reason) {
  // Comes before any stamping, so a waiting item keeps its old reason even when a new one is
  // given.
  if (to == item.state) return item;
  if (item.state == ItemState::Trash && to != ItemState::Inbox) {
    return err(TransitionError{TransitionError::Kind::IllegalTransition, item.state, to});
  }
  Item out = item;
  switch (to) {
    case ItemState::Waiting: {
      const std::string_view reason = waiting_reason ? text::trim_white_space(*waiting_reason) : std::string_view();
      // An absent reason and one of white space alone both end here; "  a reply " is stored as "a
      // reply".
      if (reason.empty()) return err(TransitionError{TransitionError::Kind::WaitingReasonRequired});
      out.waiting_on = std::string(reason);
      out.completed_at.reset();
      break;
    }
    // Completion time and waiting reason stay on a trashed item; moving it back to the inbox
    // clears both in the default case.
    case ItemState::Trash:
      break;
    case ItemState::Done:
      out.completed_at = now;
      out.waiting_on.reset();
      break;
    default:
      out.completed_at.reset();
      out.waiting_on.reset();
      break;
  }
  out.state = to;
  out.updated_at = now;
  // Clearing it for every other target is what makes an item taken out of the trash live again.
  out.deleted_at = to == ItemState::Trash ? std::optional<int64_t>(now) : std::nullopt;
  return out;
}

// The waiting reason is not looked at, so true for "next" to "waiting" does not promise that
// transition succeeds.
bool can_transition(std::string_view from, std::string_view to) {
  const auto f = state_from_wire(from);
  const auto t = state_from_wire(to);
  if (!f || !t || *f == *t) return false;
  if (*f == ItemState::Trash) return *t == ItemState::Inbox;
  return true;
}

bool is_live(const Item& item) { return !item.deleted_at; }

bool is_next(const Item& item) { return live_and_open(item) && item.next_on; }

// The due day alone decides: an item due earlier today is not overdue, and a closed or deleted one
// can be.
bool is_overdue(const Item& item, int64_t now) { return item.due_at && before_today(*item.due_at, now); }

bool is_scheduled(const Item& item, int64_t now) { return item.defer_at && *item.defer_at > now; }

// The counterpart of is_scheduled at the boundary: with defer_at equal to `now` an item is
// actionable and no longer scheduled.
bool is_actionable(const Item& item, int64_t now) {
  return !item.deleted_at && item.state == ItemState::Next && (!item.defer_at || *item.defer_at <= now);
}

bool is_decided_today(const Item& item, int64_t now) {
  return live_and_open(item) && item.decided_on && is_today_start(*item.decided_on, now);
}

bool is_on_today(const Item& item, int64_t now) {
  if (!live_and_open(item)) return false;
  // Overdue items and those whose deferral has ended count as well, but a decision holds only for
  // its own day, so yesterday's has lapsed.
  return (item.due_at && before_tomorrow(*item.due_at, now)) ||
         (item.defer_at && before_tomorrow(*item.defer_at, now)) ||
         (item.decided_on && is_today_start(*item.decided_on, now));
}

DueLabelKind due_label_kind(int64_t due, int64_t now) {
  using K = DueLabelKind::Kind;
  const int64_t d = utc_day_diff(due, now);
  if (d == 0) return {K::Today};
  if (d == 1) return {K::Tomorrow};
  if (d == -1) return {K::Yesterday};
  // Stops at 6 because a date 7 days ahead falls on today's own weekday; a due day 3 days back
  // gives Overdue with 3.
  if (d >= 2 && d <= 6) return {K::Weekday};
  if (d >= 7) return {K::MonthDay};
  // At most about 1.07e14 days apart; a count beyond 32 bits is shown as the largest one.
  const uint64_t days = static_cast<uint64_t>(-d);
  return {K::Overdue, days > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                  : static_cast<uint32_t>(days)};
}

}  // namespace ostrel::records
