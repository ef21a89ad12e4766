// The pure record functions through the host binding.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "OstrelBinding/ostrel_records.h"
#include "records_test_support.h"

namespace ostrel::binding::records {

// GoogleTest uses PrintTo to show a value when an expectation fails. The held alternative prints
// as its index, and only Overdue adds its days after a slash.
void PrintTo(const DueLabelKind& k, std::ostream* os) {
  *os << k.index();
  if (const auto* overdue = std::get_if<due_label_kind::Overdue>(&k)) *os << "/" << overdue->days;
}

namespace {

using testing::thrown;

constexpr int64_t kDay = 86400000;
constexpr int64_t kNow = 20000 * kDay + 5000;  // a moment into a UTC day

// An item in `state` with the given further keys (a JSON fragment starting with a comma).
std::string item(const std::string& state, const std::string& more = "") {
  return R"({"id":"i","body":"b","state":")" + state + R"(","tags":[],"people":[],"createdAt":1,"updatedAt":2)" + more +
         "}";
}

TEST(RecordFunctions, UtcDaysFreezeWindowsAndDueLabels) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Rounds down, not towards zero: -1 belongs to the day that began at -kDay, where plain integer
  // division would give 0.
  EXPECT_EQ(startOfUtcDay(-1), -kDay);
  EXPECT_EQ(startOfUtcDay(kDay - 1), 0);
  EXPECT_EQ(startOfUtcDay(kDay), kDay);
  // First day minus second, in calendar days: -1 and 0 are 1 ms apart yet differ by a day, while 0
  // and kDay - 1 share one.
  EXPECT_EQ(utcDayDiff(-1, 0), -1);
  EXPECT_EQ(utcDayDiff(kDay - 1, 0), 0);
  EXPECT_EQ(utcDayDiff(0, kDay - 1), 0);

  struct Frozen {
    int64_t created, now, window;
    bool frozen;
  };
  // Frozen means that now is past created by more than the window, so exactly one window is not
  // enough, and a window of 0 or less never freezes. From kMin to kMax the difference does not fit
  // in int64_t; wrapped to -1 it would give false.
  for (const Frozen& c : {Frozen{0, kDay, kDay, false}, Frozen{0, kDay + 1, kDay, true}, Frozen{0, kDay, 0, false},
                          Frozen{0, kDay, -5, false}, Frozen{kDay, 0, 1, false}, Frozen{kMin, kMax, 1, true}})
    EXPECT_EQ(isFrozen(c.created, c.now, c.window), c.frozen) << c.created << " " << c.now << " " << c.window;

  // 0 passes through unchanged; other values are held between 3600000, one hour, and 604800000,
  // which is 7 * kDay. So -5 rises to the minimum and does not become 0.
  for (auto [requested, clamped] : std::vector<std::pair<int64_t, int64_t>>{
           {0, 0}, {1, 3600000}, {-5, 3600000}, {86400000, 86400000}, {604800001, 604800000}})
    EXPECT_EQ(clampWindowMs(requested), clamped) << requested;

  namespace k = due_label_kind;
  const int64_t today = startOfUtcDay(kNow);
  struct Label {
    int64_t due;
    DueLabelKind expected;
  };
  // Labels go by UTC day, not by distance from kNow: the start of today is already 5 s past and
  // still Today, while 1 ms before it is Yesterday. Weekday still applies 6 days ahead, and at 7
  // MonthDay takes over.
  for (const Label& c : {Label{today, k::Today{}}, Label{today - 1, k::Yesterday{}},
                         Label{today - 2 * kDay, k::Overdue{2}}, Label{today + kDay, k::Tomorrow{}},
                         Label{today + 6 * kDay, k::Weekday{}}, Label{today + 7 * kDay, k::MonthDay{}}})
    EXPECT_EQ(dueLabelKind(c.due, kNow), c.expected) << c.due - today;
}

TEST(RecordFunctions, TransitionsFollowTheStateRules) {
  struct Move {
    const char* from;
    const char* to;
    bool allowed;
  };
  // A move to the same state is refused here, although transitionItem accepts it below. Names
  // match exactly, so Done is unknown, and an unknown name gives false, not an error.
  for (const Move& m : {Move{"done", "done", false}, Move{"trash", "next", false}, Move{"trash", "inbox", true},
                        Move{"Done", "inbox", false}, Move{"inbox", "trash", true}, Move{"done", "waiting", true},
                        Move{"someday", "done", true}, Move{"inbox", "nope", false}})
    EXPECT_EQ(canTransition(m.from, m.to), m.allowed) << m.from << " -> " << m.to;

  // To the current state: unchanged, in the writer's key order.
  EXPECT_EQ(transitionItem(item("done"), "done", kNow, std::nullopt),
            R"({"id":"i","body":"b","title":null,"state":"done","projectId":null,"contextId":null,"dueAt":null,)"
            R"("deferAt":null,"energy":null,"timeEstimateMinutes":null,"sortKey":null,"decidedOn":null,)"
            R"("nextOn":null,"waitingOn":null,"tags":[],"people":[],"createdAt":1,"updatedAt":2,)"
            R"("completedAt":null,"deletedAt":null})");
  const std::string waiting = transitionItem(item("next"), "waiting", kNow, "  the plumber  ");
  EXPECT_NE(waiting.find(R"("state":"waiting")"), std::string::npos);
  EXPECT_NE(waiting.find(R"("waitingOn":"the plumber")"), std::string::npos);
  EXPECT_NE(waiting.find(R"("updatedAt":)" + std::to_string(kNow)), std::string::npos);
  // Different times make each move traceable: done sets completedAt to kNow, trash keeps it and
  // sets deletedAt to kNow + 1, and returning to inbox clears both.
  const std::string done = transitionItem(item("next"), "done", kNow, std::nullopt);
  const std::string trashed = transitionItem(done, "trash", kNow + 1, std::nullopt);
  EXPECT_NE(trashed.find(R"("completedAt":)" + std::to_string(kNow) + R"(,"deletedAt":)" + std::to_string(kNow + 1)),
            std::string::npos);
  EXPECT_NE(transitionItem(trashed, "inbox", kNow + 2, std::nullopt).find(R"("completedAt":null,"deletedAt":null)"),
            std::string::npos);

  struct Refused {
    std::string item;
    const char* to;
    std::optional<std::string> reason;
    ItemError expected;
  };
  // Trash to waiting with no reason is an illegal transition, which shows that the move is checked
  // before the reason. A reason of only blanks counts as none. An unknown target is reported as
  // invalidJson, though the item itself parses.
  const Refused refused[] = {
      {item("trash"), "next", std::nullopt, ItemError::illegalTransition("trash", "next")},
      {item("trash"), "waiting", std::nullopt, ItemError::illegalTransition("trash", "waiting")},
      {item("next"), "waiting", " \t", ItemError::waitingReasonRequired()},
      {item("next"), "waiting", std::nullopt, ItemError::waitingReasonRequired()},
      {item("next"), "Done", std::nullopt, ItemError::invalidJson("unknown state 'Done'")},
  };
  for (const Refused& c : refused)
    EXPECT_EQ(thrown<ItemError>([&] { transitionItem(c.item, c.to, kNow, c.reason); }), c.expected) << c.to;
  const std::optional<ItemError> bad = thrown<ItemError>([&] { transitionItem("{}", "next", kNow, std::nullopt); });
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->kind, ItemError::Kind::InvalidJson);
  EXPECT_EQ(ItemError::illegalTransition("trash", "next").errorDescription(),
            R"(OstrelBinding.ItemError.IllegalTransition(from: "trash", to: "next"))");
}

TEST(RecordFunctions, ItemPredicatesPlaceItemsRelativeToNow) {
  const int64_t today = startOfUtcDay(kNow);
  const std::string at = std::to_string(today);
  struct Case {
    std::function<bool(const std::string&)> predicate;
    std::string item;
    bool expected;
  };
  auto live = [](const std::string& i) { return isLive(i); };
  auto next = [](const std::string& i) { return isNext(i); };
  auto overdue = [](const std::string& i) { return isOverdue(i, kNow); };
  auto actionable = [](const std::string& i) { return isActionable(i, kNow); };
  auto scheduled = [](const std::string& i) { return isScheduled(i, kNow); };
  auto onToday = [](const std::string& i) { return isOnToday(i, kNow); };
  auto decided = [](const std::string& i) { return isDecidedToday(i, kNow); };
  // Overdue compares dueAt with the start of today and nothing else, so a done and deleted item
  // can be overdue and one due today is not. A deferAt equal to kNow has already passed: the item
  // is actionable, and only a later one is scheduled, even in trash. Today takes in an inbox item
  // due ten days ago, but not a done one. decidedOn must equal the start of today exactly, so 1 ms
  // later fails.
  const Case cases[] = {
      {live, item("inbox"), true},
      {live, item("inbox", R"(,"deletedAt":5)"), false},
      {next, item("inbox", R"(,"nextOn":1)"), true},
      {next, item("done", R"(,"nextOn":1)"), false},
      {overdue, item("done", R"(,"dueAt":)" + std::to_string(today - 1) + R"(,"deletedAt":3)"), true},
      {overdue, item("next", R"(,"dueAt":)" + at), false},
      {actionable, item("next", R"(,"deferAt":)" + std::to_string(kNow + 1)), false},
      {actionable, item("next", R"(,"deferAt":)" + std::to_string(kNow)), true},
      {actionable, item("inbox"), false},
      {scheduled, item("trash", R"(,"deferAt":)" + std::to_string(kNow + 1)), true},
      {onToday, item("inbox", R"(,"dueAt":)" + std::to_string(today - 10 * kDay)), true},
      {onToday, item("inbox", R"(,"deferAt":)" + std::to_string(today + kDay)), false},
      {onToday, item("done", R"(,"dueAt":)" + at), false},
      {onToday, item("inbox", R"(,"decidedOn":)" + at), true},
      {decided, item("inbox", R"(,"decidedOn":)" + std::to_string(today + 1)), false},
      {decided, item("someday", R"(,"decidedOn":)" + at), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.predicate(c.item), c.expected) << c.item;
  const std::function<bool(const std::string&)> all[] = {live, next, overdue, actionable, scheduled, onToday, decided};
  for (const auto& predicate : all) {
    // The capital makes this an unknown state, and each predicate must refuse it, even isOverdue,
    // whose answer rests on dates. The item is therefore parsed as a whole first.
    const std::optional<ItemError> e = thrown<ItemError>([&] { predicate(item("Inbox")); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, ItemError::Kind::InvalidJson);
  }
}

TEST(RecordFunctions, PageTreesComeBackNestedAndOrdered) {
  EXPECT_TRUE(assembleTree({}).empty());
  const std::vector<TreeInput> nodes = {
      {"b", std::nullopt, 1, "beta"},
      {"A", std::nullopt, 1, "Alpha"},
      {"c1", "b", 2, "two"},
      {"c0", "b", 1, "one"},
      {"lost", "ghost", 0, "orphan"},
      {"under", "lost", 0, "gone"},
      {"n", std::nullopt, -5, "first"},
      {"m", std::nullopt, -7, "zero"},
  };
  // Siblings go by position, negative ones first. A and b share position 1, and A comes first
  // although it was given later, so input order does not decide. lost names a parent that does not
  // exist and is left out, and under goes with it.
  const std::vector<TreeNodeOut> expected = {
      {"m", "zero"}, {"n", "first"}, {"A", "Alpha"}, {"b", "beta", {{"c0", "one"}, {"c1", "two"}}}};
  EXPECT_EQ(assembleTree(nodes), expected);
  EXPECT_EQ(treePath(nodes, "c1"), (std::vector<std::string>{"beta", "two"}));
  EXPECT_EQ(treePath(nodes, "b"), (std::vector<std::string>{"beta"}));
  // When the chain of parents breaks off, the path starts at the highest ancestor that exists,
  // although the tree leaves these nodes out.
  EXPECT_EQ(treePath(nodes, "under"), (std::vector<std::string>{"orphan", "gone"}));
  EXPECT_TRUE(treePath(nodes, "nope").empty());
  // One more than the highest position among the children: 1 gives 2 among the roots, 2 gives 3
  // under b, and no children give 0. With only negative positions, as below, -5 gives -4.
  EXPECT_EQ(nextPosition(nodes, std::nullopt), 2);
  EXPECT_EQ(nextPosition(nodes, "b"), 3);
  EXPECT_EQ(nextPosition(nodes, "c0"), 0);
  EXPECT_EQ(nextPosition({{"x", std::nullopt, -5, ""}, {"y", std::nullopt, -7, ""}}, std::nullopt), -4);
  // The last argument is the proposed parent. A cycle arises when it is the node itself or lies
  // below it, as c1 lies below b; no parent or an unknown one closes no loop.
  EXPECT_FALSE(wouldCycle(nodes, "b", std::nullopt));
  EXPECT_TRUE(wouldCycle(nodes, "b", "b"));
  EXPECT_TRUE(wouldCycle(nodes, "b", "c1"));
  EXPECT_FALSE(wouldCycle(nodes, "b", "A"));
  EXPECT_FALSE(wouldCycle(nodes, "b", "missing"));
}

TEST(RecordFunctions, AVeryDeepTreeCrossesWithoutExhaustingTheStack) {
  constexpr int kDepth = 200000;
  std::vector<TreeInput> chain;
  chain.reserve(kDepth);
  chain.push_back({"0", std::nullopt, 0, "t"});
  for (int i = 1; i < kDepth; ++i) chain.push_back({std::to_string(i), std::to_string(i - 1), 0, "t"});
  // A step that recursed would need a stack frame for each of the 200000 levels. The tree is also
  // destroyed at the end of the test, so releasing it has to manage the same depth.
  const std::vector<TreeNodeOut> tree = assembleTree(chain);
  int depth = 0;
  for (const TreeNodeOut* node = tree.data(); node != nullptr;
       node = node->children.empty() ? nullptr : &node->children[0])
    ++depth;
  EXPECT_EQ(depth, kDepth);
}

TEST(RecordFunctions, ReorderPlansWriteOnlyWhatChanges) {
  const std::vector<OrderableItem> keyed = {{"x", "a0"}, {"y", "a1"}, {"z", "a2"}};
  // The target is a gap in the list, counted with the item still in it: y stands between gaps 1
  // and 2, so both mean no move. Gap 4 lies past the last one, 3, and is ignored rather than
  // clamped.
  EXPECT_TRUE(planItemReorder(keyed, "y", 1).empty());
  EXPECT_TRUE(planItemReorder(keyed, "y", 2).empty());
  EXPECT_TRUE(planItemReorder(keyed, "y", 4).empty());
  EXPECT_TRUE(planItemReorder(keyed, "ghost", 0).empty());
  const std::vector<ItemOrderWrite> moved = planItemReorder(keyed, "z", 0);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].id, "z");
  EXPECT_LT(moved[0].sortKey, "a0");
  // The new order is x, z, y. y has no key that z could be placed before, so both are written, z
  // as a1 and y as a2, while x keeps a0.
  EXPECT_EQ(planItemReorder({{"x", "a0"}, {"y", std::nullopt}, {"z", "a2"}}, "z", 1),
            (std::vector<ItemOrderWrite>{{"z", "a1"}, {"y", "a2"}}));
}

TEST(RecordFunctions, QuickCaptureReadsFacetsInUtcDays) {
  const int64_t today = startOfUtcDay(kNow);
  struct Case {
    const char* raw;
    CaptureResult expected;
  };
  // A facet is a whole word that starts with its mark; the energy ignores case, med means medium,
  // and ~2h is 120 minutes. A word that does not parse stays in the text, like !someday, about~5m,
  // ~1.5h and the nonexistent day 2023-02-29, and does not stop a later facet from being read.
  // Runs of spaces shrink to one, and the text may end up empty.
  const Case cases[] = {
      {"call mum !tomorrow ~30m *HIGH", {"call mum", today + kDay, std::nullopt, 30, "high"}},
      {"pay >2024-02-29 ~2h *med", {"pay", std::nullopt, 1709164800000, 120, "medium"}},
      {"see !someday about~5m", {"see !someday about~5m", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"fix ~1.5h  now", {"fix ~1.5h now", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"x !2023-02-29 !9999-12-31", {"x !2023-02-29", 253402214400000, std::nullopt, std::nullopt, std::nullopt}},
      {"*low", {"", std::nullopt, std::nullopt, std::nullopt, "low"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCapture(c.raw, kNow), c.expected) << c.raw;
}

TEST(RecordFunctions, TaskListsReadAndWriteBack) {
  EXPECT_EQ(parseTasksMd(""), R"({"lines":[{"kind":"passthrough","text":""}]})");
  const std::string text =
      "## Today\n  * [x] Ship it @context:work due:2024-01-02 <!-- id:t1 rev:r1 -->\n# Note\n####### deep\n\nplain\n";
  const std::string doc = parseTasksMd(text);
  EXPECT_NE(doc.find(R"({"kind":"section","text":"## Today"})"), std::string::npos);
  EXPECT_NE(doc.find(R"({"kind":"task","title":"Ship it","state":"done","context":"work","project":null,)"
                     R"("energy":null,"waitingReason":null,"dueAt":1704153600000,"deferAt":null,"id":"t1",)"
                     R"("rev":"r1","extraTokens":[]})"),
            std::string::npos)
      << doc;
  // Only the task line is rewritten: its indent goes and * becomes -. The headings, the line of
  // seven number signs, the blank line and the final newline come back as they were.
  EXPECT_EQ(
      serializeTasksMd(doc),
      "## Today\n- [x] Ship it @context:work due:2024-01-02 <!-- id:t1 rev:r1 -->\n# Note\n####### deep\n\nplain\n");

  const std::optional<RecordsError> bad = thrown<RecordsError>([] { serializeTasksMd("{\"lines\":5}"); });
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->kind, RecordsError::Kind::InvalidJson);
  // The JSON is well formed but its date is too large, which gives Store and not InvalidJson. The
  // rfind from position 0 tests for a prefix, leaving the words after the colon open.
  const std::optional<RecordsError> far = thrown<RecordsError>([] {
    serializeTasksMd(
        R"({"lines":[{"kind":"task","title":"t","state":"inbox","dueAt":9000000000000000,"extraTokens":[]}]})");
  });
  ASSERT_TRUE(far.has_value());
  EXPECT_EQ(far->kind, RecordsError::Kind::Store);
  EXPECT_EQ(far->message.rfind("date ms 9000000000000000 out of range: ", 0), 0u) << far->message;
}

TEST(RecordFunctions, HeatMapLevelsAreQuartilesOfTheNonZeroCounts) {
  struct Case {
    std::vector<uint32_t> counts;
    std::vector<uint8_t> levels;
  };
  // The levels fit three cut points taken from the sorted non-zero counts, with level 1 plus one
  // for each cut strictly below the count. For 1 to 5 the cuts are 2, 3 and 4, so 2 stays at 1 and
  // 5 reaches 4. Equal counts have no cut below them and all get 1.
  const Case cases[] = {{{}, {}},
                        {{0, 0}, {0, 0}},
                        {{5}, {1}},
                        {{1, 2, 3, 4}, {1, 1, 2, 3}},
                        {{1, 2, 3, 4, 5}, {1, 1, 2, 3, 4}},
                        {{0, 10, 10, 10}, {0, 1, 1, 1}}};
  for (const Case& c : cases) EXPECT_EQ(bucketize(c.counts), c.levels);
}

TEST(RecordFunctions, ReservedNodesComeFromAJournalList) {
  EXPECT_EQ(reservedMountsJson("[]"),
            R"([{"id":"root-journal","title":"Journal","owner":{"app":"nuvra","label":"Nuvra"}},)"
            R"({"id":"root-drafts","title":"Drafts","owner":{"app":"drafts","label":"Drafts"}}])");
  const std::string journals =
      R"([{"id":"j1","name":"Work","createdAt":1,"updatedAt":1,"deletedAt":null,"deviceId":"d","lamport":1},)"
      R"({"id":"j2","name":"","createdAt":1,"updatedAt":1,"deletedAt":null,"deviceId":"d","lamport":1}])";
  // Listed journals take the place of root-journal, and drafts stay last. The empty name of j2
  // falls back to the title Journal and the default owner label.
  EXPECT_EQ(reservedMountsJson(journals),
            R"([{"id":"j1","title":"Work","owner":{"app":"nuvra","label":"Work"}},)"
            R"({"id":"j2","title":"Journal","owner":{"app":"nuvra","label":"Nuvra"}},)"
            R"({"id":"root-drafts","title":"Drafts","owner":{"app":"drafts","label":"Drafts"}}])");
  EXPECT_EQ(reservedNodeOwnerJson("j1", journals), R"({"app":"nuvra","label":"Work"})");
  EXPECT_EQ(reservedNodeOwnerJson("root-drafts", journals), R"({"app":"drafts","label":"Drafts"})");
  // An id starting with jrnl: has an owner even when the list is empty. An ordinary id such as
  // page has none, which is nullopt and not an error.
  EXPECT_EQ(reservedNodeOwnerJson("jrnl:anything", "[]"), R"({"app":"nuvra","label":"Nuvra"})");
  EXPECT_EQ(reservedNodeOwnerJson("page", journals), std::nullopt);
  for (const char* bad : {"{}", "[{\"id\":\"x\"}]", "nope"}) {
    const std::optional<DocumentsRepoError> e = thrown<DocumentsRepoError>([&] { reservedMountsJson(bad); });
    ASSERT_TRUE(e.has_value()) << bad;
    EXPECT_EQ(e->kind, DocumentsRepoError::Kind::InvalidJson) << bad;
  }
}

TEST(RecordFunctions, ValuesCompareAndHashByTheirFields) {
  const CaptureResult a{"b", 1, std::nullopt, 3, "low"};
  CaptureResult b = a;
  EXPECT_EQ(std::hash<CaptureResult>{}(a), std::hash<CaptureResult>{}(b));
  b.energy = "high";
  EXPECT_NE(a, b);
  // The two nodes differ only in their children, so equality has to descend into them.
  const std::unordered_set<TreeNodeOut> nodes = {{"x", "t", {{"y", "u"}}}, {"x", "t"}};
  EXPECT_EQ(nodes.size(), 2u);
  EXPECT_EQ(std::hash<ItemError>{}(ItemError::waitingReasonRequired()),
            std::hash<ItemError>{}(ItemError::waitingReasonRequired()));
}

}  // namespace
}  // namespace ostrel::binding::records
