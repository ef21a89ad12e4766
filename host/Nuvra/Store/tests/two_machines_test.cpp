// One journal on two machines, each app with its own folder and database, the folders kept in
// step by a copying step as a file-sync tool does, which may bring an older copy back: new entries
// and edits of either side reach the other; an entry edited on both sides between two syncs is an
// open conflict on a side that holds both texts, and only such an entry; nothing is undone or lost.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cstdio>

#include "Nuvra/Store/tests/machine_fixture.h"

namespace nuvra::testing {
namespace {

class TwoMachinesTest : public ::testing::Test {
 protected:
  TwoMachinesTest() : timers_(berlin("2026-03-05T08:00:00")), a_(timers_), b_(timers_) {}

  // One pass of the sync tool: a file changed on one side since the last pass goes to the other;
  // changed on both, the first machine's wins. Each side's watch then reports what arrived. With
  // `olderCopies_`, now and then a file in step on both sides is put back, on one of them, as it was
  // at an earlier pass, as `unison -prefer newer` does when an older copy carries the newer time.
  void sync() {
    QSet<QString> paths;
    for (const Machine* m : {&a_, &b_}) {
      for (const QString& path : m->dayFiles()) paths.insert(path);
    }
    QStringList toA, toB;
    for (const QString& path : std::as_const(paths)) {
      const std::optional<QString> inA = a_.read(path), inB = b_.read(path), last = synced_.value(path);
      if (inA == inB) {
        noteSynced(path, inA);
        if (inA && olderCopies_ && olderCopies_->bounded(6) == 0) bringBackOlder(path, *inA, toA, toB);
        continue;
      }
      const bool aChanged = inA != last;
      if (aChanged && inA) {
        b_.replace(path, *inA);
        toB.append(path);
        noteSynced(path, inA);
      } else if (inB) {
        a_.replace(path, *inB);
        toA.append(path);
        noteSynced(path, inB);
      }
    }
    if (!toA.isEmpty()) a_.reportChanged(toA);
    if (!toB.isEmpty()) b_.reportChanged(toB);
  }

  void noteSynced(const QString& path, const std::optional<QString>& text) {
    synced_.insert(path, text);
    QStringList& seen = seen_[path];
    if (text && (seen.isEmpty() || seen.last() != *text)) seen.append(*text);
  }

  // An earlier text of `path`, now in step on both sides as `now`, put back on one side.
  void bringBackOlder(const QString& path, const QString& now, QStringList& toA, QStringList& toB) {
    const QStringList& seen = seen_.value(path);
    if (seen.size() < 2) return;
    const QString older = seen[olderCopies_->bounded(seen.size() - 1)];
    if (older == now) return;
    const bool onA = olderCopies_->bounded(2);
    (onA ? a_ : b_).replace(path, older);
    (onA ? toA : toB).append(path);
    synced_.insert(path, older);
  }

  // Syncs until both folders hold the same files.
  void syncUntilStill() {
    for (int pass = 0; pass < 10; ++pass) {
      sync();
      bool same = true;
      for (const QString& path : a_.dayFiles() + b_.dayFiles()) same = same && a_.read(path) == b_.read(path);
      if (same) return;
    }
    ADD_FAILURE() << "the folders never came to hold the same files";
  }

  // An edit of the entry's text in its day file, as `sed -i` makes it; false when the file lacks it.
  bool editOutside(Machine& m, const QString& from, const QString& to) {
    for (const QString& path : m.dayFiles()) {
      QString text = *m.read(path);
      if (!text.contains(from + '\n')) continue;
      m.write(path, text.replace(from + '\n', to + '\n'));
      m.reportChanged({path});
      return true;
    }
    return false;
  }

  ostrel::platform::ManualQueue timers_;
  Machine a_, b_;
  QHash<QString, std::optional<QString>> synced_;
  QHash<QString, QStringList> seen_;      // every text each path held at a pass, oldest first
  QRandomGenerator* olderCopies_ = nullptr;  // none: no older copy comes back
};

// An entry edited on both machines is a conflict on the second, which is offered the first one's
// text. The first machine's file comes again with that text changed, in the app's form but naming
// no base, as an older app writes it: both outside texts stay offered until the conflict is settled,
// after a restart too.
TEST_F(TwoMachinesTest, EveryOutsideTextOfAnOpenConflictStaysOffered) {
  ASSERT_TRUE(a_.store->save("entry", timers_.nowMs()));
  a_.settle();
  syncUntilStill();
  ASSERT_TRUE(editOutside(a_, "entry", "entry, by a"));
  ASSERT_TRUE(editOutside(b_, "entry", "entry, by b"));
  sync();
  ASSERT_EQ(b_.store->openConflicts().size(), 1);
  timers_.advance(60'000);
  ASSERT_TRUE(editOutside(a_, "entry, by a", "rewritten on a"));
  const QString path = a_.dayFiles().first();
  QString text = *a_.read(path);
  const qsizetype base = text.indexOf("base: ");
  text.replace(base, text.indexOf('\n', base) - base, "base: null");
  b_.replace(path, text);
  b_.reportChanged({path});

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_EQ(b_.store->openConflicts().size(), 1);
    const OpenConflict conflict = b_.store->openConflicts().first();
    QStringList offered = {b_.store->revisionBody(conflict.theirsRev).value_or(std::nullopt).value_or("")};
    for (const Revision& earlier : b_.store->earlierOutside(conflict).value_or({})) offered.append(earlier.body);
    EXPECT_EQ(offered, QStringList({"rewritten on a", "entry, by a"}));
    EXPECT_EQ(b_.stored().values(), QStringList({"entry, by b"}));
    b_.start();
  }
}

struct Run {
  const char* name;
  quint32 seed;
  // Older copies come back now and then, and one side edits an entry twice between two syncs.
  bool unison;
};

void PrintTo(const Run& run, std::ostream* out) { *out << run.name; }

class TwoMachinesRun : public TwoMachinesTest, public ::testing::WithParamInterface<Run> {};

// Forty rounds of saves, edits of one side and edits of both, from a fixed seed; both apps start
// again halfway and at the end. No entry edited on one side only is ever a conflict.
TEST_P(TwoMachinesRun, EditsOfEitherSideReachTheOtherAndOnlyEditsOfBothAreConflicts) {
  QRandomGenerator random(GetParam().seed), copies(GetParam().seed + 1);
  if (GetParam().unison) olderCopies_ = &copies;
  QHash<QString, QString> expected;  // entry body written last, by the first line of its text
  QStringList lines;                 // each entry's first line, which names it
  int saves = 0, edits = 0, both = 0;
  QSet<QString> editedOnBoth;
  for (int round = 0; round < 40; ++round) {
    timers_.advance(60'000);
    Machine& m = random.bounded(2) ? a_ : b_;
    const int action = lines.size() < 4 ? 0 : random.bounded(GetParam().unison ? 6 : 5);
    if (action == 0) {
      const QString line = QString("entry %1").arg(++saves);
      ASSERT_TRUE(m.store->save(line, timers_.nowMs()));
      m.settle();
      lines.append(line);
      expected.insert(line, line);
    } else if (action < 4) {
      const QString line = lines[random.bounded(lines.size())];
      const QString edited = QString("%1, edit %2").arg(line).arg(++edits);
      if (editOutside(m, expected[line], edited)) expected[line] = edited;
    } else if (action == 5) {
      // Edited twice on one machine, each edit taken in there, before the next sync.
      const QString line = lines[random.bounded(lines.size())];
      for (int twice = 0; twice < 2; ++twice) {
        const QString edited = QString("%1, edit %2").arg(line).arg(++edits);
        if (editOutside(m, expected[line], edited)) expected[line] = edited;
      }
    } else {
      // The same entry edited on both machines between two syncs.
      const QString line = lines[random.bounded(lines.size())];
      const QString now = expected[line];
      if (editOutside(a_, now, now + ", by a") && editOutside(b_, now, now + ", by b")) {
        ++both;
        editedOnBoth.insert(line);
        expected[line] = now + ", by a";  // the sync tool carries the first machine's file
      }
    }
    syncUntilStill();
    if (round == 20) {
      for (Machine* m : {&a_, &b_}) m->start();
      syncUntilStill();
    }
  }
  for (Machine* m : {&a_, &b_}) m->start();
  syncUntilStill();

  const QHash<QString, QString> inA = a_.stored(), inB = b_.stored();
  EXPECT_EQ(inA.size(), saves);
  EXPECT_EQ(QSet<QString>(inA.keyBegin(), inA.keyEnd()), QSet<QString>(inB.keyBegin(), inB.keyEnd()));
  int reached = 0, conflicts = 0;
  for (auto it = inA.cbegin(); it != inA.cend(); ++it) {
    const QString line = it.value().section(',', 0, 0);
    const bool conflicted = a_.conflicted().contains(it.key()) || b_.conflicted().contains(it.key());
    if (!editedOnBoth.contains(line)) {
      EXPECT_FALSE(conflicted) << line.toStdString() << ": edited on one side only";
      EXPECT_EQ(it.value(), expected[line]) << "undone on the first machine";
      EXPECT_EQ(inB.value(it.key()), expected[line]) << "undone on the second machine";
    }
    reached += it.value() == expected[line] && inB.value(it.key()) == expected[line];
    conflicts += conflicted;
  }
  // Each folder holds every entry once, as its database does but for an entry in conflict.
  for (const Machine* m : {&a_, &b_}) {
    QHash<QString, QString> inFolder;
    for (const QString& path : m->dayFiles()) {
      for (const JournalEntry& e : NuvraArchive::parseDay(*m->read(path))) {
        EXPECT_FALSE(inFolder.contains(e.id)) << "in two day files";
        inFolder.insert(e.id, e.body);
      }
    }
    EXPECT_EQ(inFolder.size(), saves);
    const QHash<QString, QString> inDb = m->stored();
    for (auto it = inDb.cbegin(); it != inDb.cend(); ++it) {
      if (m->conflicted().contains(it.key())) continue;
      EXPECT_EQ(inFolder.value(it.key()), it.value());
    }
  }
  // Every text either side made stands in both databases or in an open conflict's sheet.
  EXPECT_EQ(reached + conflicts, saves);
  std::printf("two machines: %d entries, %d edits, %d edited on both; %d reached both sides, %d open conflicts\n",
              saves, edits, both, reached, conflicts);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwoMachinesRun,
                         ::testing::Values(Run{"Seed7", 7, false}, Run{"Seed11", 11, false}, Run{"Seed23", 23, false},
                                           Run{"Unison7", 7, true}, Run{"Unison11", 11, true},
                                           Run{"Unison23", 23, true}),
                         [](const ::testing::TestParamInfo<Run>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvra::testing
