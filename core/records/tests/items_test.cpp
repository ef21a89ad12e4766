/*
 * Checks the item rules that need no storage: state moves with their error results, exact wire
 * names, date-based predicates and due labels. Items are built in memory and the clock is passed
 * in as a number, so results do not depend on when the tests run. Two tables drive the first test:
 * the position of a state in one selects the row and column of the other. The later tests list
 * their own cases, with most dates placed one millisecond either side of a UTC midnight.
 */
#include "records/items.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "records/heatmap.h"

namespace ostrel::records {
namespace {

constexpr int64_t kNow = 1'714'564'800'000;  // 2024-05-01T12:00:00Z
// Midnight at the start of the day that holds kNow, twelve hours earlier. Day boundaries in the
// cases are built from it, so it must stay on an exact UTC midnight.
constexpr int64_t kDay0 = 1'714'521'600'000;
constexpr int64_t kDay1 = kDay0 + kDayMs;
constexpr int64_t kLatestMs = std::numeric_limits<int64_t>::max();
// The order must match the rows and columns of kMoves, because the transition test uses one index
// for both.
constexpr ItemState kStates[] = {ItemState::Inbox,   ItemState::Next,    ItemState::InProgress, ItemState::Blocked,
                                 ItemState::Waiting, ItemState::Someday, ItemState::Done,       ItemState::Trash};

// Fills waiting_on, completed_at and deleted_at whatever the state, so a move that forgets to
// clear one leaves a visible old value. The values also differ from the time and reason passed by
// the transition test.
Item sample(ItemState state) {
  Item item;
  item.id = "i1";
  item.body = "Call the bank";
  item.state = state;
  item.due_at = 100;
  item.sort_key = "a0";
  item.waiting_on = "old";
  item.completed_at = 5;
  item.deleted_at = 9;
  item.tags = {"home"};
  item.created_at = 1;
  item.updated_at = 2;
  item.device_id = "D";
  item.lamport = 3;
  return item;
}

// Rows: from; columns: to, both in declaration order. '=' returns the item unchanged,
// '+' is a move, 'x' is an illegal transition.
constexpr const char* kMoves[] = {
    "=+++++++",  // inbox
    "+=++++++",  // next
    "++=+++++",  // in-progress
    "+++=++++",  // blocked
    "++++=+++",  // waiting
    "+++++=++",  // someday
    "++++++=+",  // done
    "+xxxxxx=",  // trash
};

// Covers all 64 pairs. For example, f = 7 and t = 1 is trash to next, marked 'x', so the move must
// fail and name both states.
TEST(Items, EveryTransition) {
  const int64_t now = 1000;
  for (size_t f = 0; f < 8; ++f) {
    for (size_t t = 0; t < 8; ++t) {
      const ItemState from = kStates[f], to = kStates[t];
      const Item item = sample(from);
      // The padded reason goes to every move: moves to waiting must store it as "r", and the
      // others must not store it at all.
      const auto r = transition(item, to, now, std::string("  r "));
      const char outcome = kMoves[f][t];
      SCOPED_TRACE(std::string(as_wire(from)) + " -> " + std::string(as_wire(to)));
      // Staying in the same state is not a move: can_transition gives false for '=' although
      // transition itself succeeds there.
      EXPECT_EQ(can_transition(as_wire(from), as_wire(to)), outcome == '+');
      if (outcome == '=') {
        EXPECT_EQ(r.value(), item);
      } else if (outcome == 'x') {
        EXPECT_EQ(r.error(), (TransitionError{TransitionError::Kind::IllegalTransition, from, to}));
      } else {
        // Starting from a copy means that fields not changed below, such as tags, device_id and
        // lamport, must come through the move untouched.
        Item want = item;
        want.state = to;
        want.updated_at = now;
        // Trash stamps the deletion time and any other move clears it, which is how leaving trash
        // restores an item.
        want.deleted_at = to == ItemState::Trash ? std::optional<int64_t>(now) : std::nullopt;
        // Trash is the one target that keeps both waiting_on and completed_at. From inbox to
        // trash, the item still has "old" and 5, with deleted_at set to 1000.
        if (to == ItemState::Waiting) {
          want.waiting_on = "r";
          want.completed_at.reset();
        } else if (to == ItemState::Done) {
          want.waiting_on.reset();
          want.completed_at = now;
        } else if (to != ItemState::Trash) {
          want.waiting_on.reset();
          want.completed_at.reset();
        }
        EXPECT_EQ(r.value(), want);
      }
    }
  }
}

// The reason is trimmed, including the non-breaking and ideographic spaces, while spaces inside it
// stay. The trash case has no reason either, yet reports the illegal move, so legality is judged
// before the reason.
TEST(Items, WaitingReason) {
  using K = TransitionError::Kind;
  struct Case {
    ItemState from;
    std::optional<std::string> reason;
    std::optional<std::string> stored;  // none: the error below
    K error;
  } cases[] = {
      {ItemState::Inbox, "  word\n", "word", {}},
      {ItemState::Inbox, "\xC2\xA0two  words\xE3\x80\x80", "two  words", {}},
      {ItemState::Inbox, "   ", {}, K::WaitingReasonRequired},
      {ItemState::Inbox, {}, {}, K::WaitingReasonRequired},
      {ItemState::Done, " ", {}, K::WaitingReasonRequired},
      {ItemState::Trash, {}, {}, K::IllegalTransition},
  };
  for (const Case& c : cases) {
    const auto r = transition(sample(c.from), ItemState::Waiting, 7, c.reason);
    if (c.stored) {
      EXPECT_EQ(r.value().waiting_on, c.stored);
    } else {
      EXPECT_EQ(r.error().kind, c.error) << c.reason.value_or("none");
    }
  }
  // A move to the own state looks at no reason.
  EXPECT_TRUE(transition(sample(ItemState::Waiting), ItemState::Waiting, 7, std::nullopt).ok());
}

// Wire names match exactly: a capital letter, a leading space or an unknown name yields false or
// no state instead of an error.
TEST(Items, CanTransitionNames) {
  EXPECT_FALSE(can_transition("Done", "inbox"));
  EXPECT_FALSE(can_transition("done", " inbox"));
  EXPECT_FALSE(can_transition("later", "inbox"));
  EXPECT_TRUE(can_transition("trash", "inbox"));
  EXPECT_EQ(state_from_wire("in-progress"), ItemState::InProgress);
  EXPECT_EQ(state_from_wire("Inbox"), std::nullopt);
}

// Each case changes a new default item. Two cases use a clock of -1, whose day starts at -kDayMs;
// rounding toward zero would pick day 0 and wrongly call an item due at -kDayMs overdue. The last
// case puts both times at the int64 maximum, where computing the next midnight would overflow.
TEST(Items, Predicates) {
  using Pred = std::function<bool(const Item&, int64_t)>;
  const Pred overdue = is_overdue, scheduled = is_scheduled, actionable = is_actionable,
             decided = is_decided_today, on_today = is_on_today;
  // These two predicates take no clock, so the wrappers drop it to fit the common signature.
  const Pred live = [](const Item& i, int64_t) { return is_live(i); };
  const Pred next = [](const Item& i, int64_t) { return is_next(i); };
  struct Case {
    const char* name;
    Pred pred;
    std::function<void(Item&)> set;
    int64_t now;
    bool want;
  } cases[] = {
      {"live", live, [](Item&) {}, kNow, true},
      {"deleted is not live", live, [](Item& i) { i.deleted_at = 1; }, kNow, false},
      {"next", next, [](Item& i) { i.next_on = 0; }, kNow, true},
      {"next needs nextOn", next, [](Item&) {}, kNow, false},
      {"done is not next", next, [](Item& i) { i.next_on = 0, i.state = ItemState::Done; }, kNow, false},
      {"deleted is not next", next, [](Item& i) { i.next_on = 0, i.deleted_at = 1; }, kNow, false},
      {"overdue", overdue, [](Item& i) { i.due_at = kDay0 - 1; }, kNow, true},
      {"overdue done and deleted", overdue,
       [](Item& i) { i.due_at = kDay0 - 1, i.state = ItemState::Done, i.deleted_at = 1; }, kNow, true},
      {"due at midnight not overdue", overdue, [](Item& i) { i.due_at = kDay0; }, kNow, false},
      {"overdue before 1970", overdue, [](Item& i) { i.due_at = -kDayMs - 1; }, -1, true},
      {"due on the day of -1", overdue, [](Item& i) { i.due_at = -kDayMs; }, -1, false},
      {"scheduled", scheduled, [](Item& i) { i.defer_at = kNow + 1; }, kNow, true},
      {"defer at now not scheduled", scheduled, [](Item& i) { i.defer_at = kNow; }, kNow, false},
      {"actionable at defer", actionable, [](Item& i) { i.state = ItemState::Next, i.defer_at = kNow; }, kNow, true},
      {"deferred 1ms", actionable, [](Item& i) { i.state = ItemState::Next, i.defer_at = kNow + 1; }, kNow, false},
      {"deleted next", actionable, [](Item& i) { i.state = ItemState::Next, i.deleted_at = 1; }, kNow, false},
      {"inbox not actionable", actionable, [](Item&) {}, kNow, false},
      {"decided today", decided, [](Item& i) { i.decided_on = kDay0; }, kNow, true},
      {"decided 1ms late", decided, [](Item& i) { i.decided_on = kDay0 + 1; }, kNow, false},
      {"decided but done", decided, [](Item& i) { i.decided_on = kDay0, i.state = ItemState::Done; }, kNow, false},
      {"due end of today", on_today, [](Item& i) { i.due_at = kDay1 - 1; }, kNow, true},
      {"due tomorrow", on_today, [](Item& i) { i.due_at = kDay1; }, kNow, false},
      {"deferred earlier", on_today, [](Item& i) { i.defer_at = kDay0 - 5 * kDayMs; }, kNow, true},
      {"decided on today", on_today, [](Item& i) { i.decided_on = kDay0; }, kNow, true},
      {"decided 1ms after midnight", on_today, [](Item& i) { i.decided_on = kDay0 + 1; }, kNow, false},
      {"trash not on today", on_today, [](Item& i) { i.due_at = kDay0, i.state = ItemState::Trash; }, kNow, false},
      {"deleted not on today", on_today, [](Item& i) { i.due_at = kDay0, i.deleted_at = 1; }, kNow, false},
      {"nothing dated", on_today, [](Item&) {}, kNow, false},
      {"last day of the range", on_today, [](Item& i) { i.due_at = kLatestMs; }, kLatestMs, true},
  };
  for (const Case& c : cases) {
    Item item;
    item.id = "x";
    c.set(item);
    EXPECT_EQ(c.pred(item, c.now), c.want) << c.name;
  }
}

// Labels depend on whole days between the dates, not elapsed hours: one millisecond before
// midnight is already yesterday. Two to six days ahead gives a weekday, seven a month and day. The
// smallest int64 lies over 100 billion days back, so the overdue count stops at the uint32
// maximum.
TEST(Items, DueLabelKind) {
  using K = DueLabelKind::Kind;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t due, now;
    DueLabelKind want;
  } cases[] = {
      {kDay0, kNow, {K::Today}},
      {kDay1 - 1, kDay0, {K::Today}},
      {kDay0 - 1, kNow, {K::Yesterday}},
      {kDay1, kNow, {K::Tomorrow}},
      {kDay0 + 6 * kDayMs, kNow, {K::Weekday}},
      {kDay0 + 2 * kDayMs, kNow, {K::Weekday}},
      {kDay0 + 7 * kDayMs, kNow, {K::MonthDay}},
      {kDay0 - 2 * kDayMs, kNow, {K::Overdue, 2}},
      {kDay0 - 9 * kDayMs, kNow, {K::Overdue, 9}},
      {-1, 0, {K::Yesterday}},
      {kMin, 0, {K::Overdue, std::numeric_limits<uint32_t>::max()}},
  };
  for (const Case& c : cases) {
    const DueLabelKind got = due_label_kind(c.due, c.now);
    EXPECT_EQ(got, c.want) << c.due << " " << c.now;
  }
}

}  // namespace
}  // namespace ostrel::records
