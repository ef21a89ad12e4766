// The conflict banner, the recovery sheet and its rows over a real workspace database and mount.
#include "Nuvra/Views/conflict_recovery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/Model/journal_store.h"
#include "Nuvra/State/app_model.h"
#include "Nuvra/Store/tests/store_fixture.h"
#include "Nuvra/Views/journal_window.h"

namespace nuvra::testing {
namespace {

// A conflict facade that passes every call on but can lose the disk versions.
class LosingDisk final : public ConflictFacade {
 public:
  // The base is given NoHandle, so the overrides below send their calls to real_, the facade over
  // the actual database.
  explicit LosingDisk(std::shared_ptr<ConflictFacade> real) : ConflictFacade(NoHandle{}), real_(std::move(real)) {}
  // Tests keep their own shared_ptr to this object after handing it to the store, so they can flip
  // the flags in the middle of a test. While lost is set, revisionBody answers nullopt, as if the
  // version were not stored. It is checked before failing, so it wins if both are set.
  bool lost = false;
  bool failing = false;  // the database refuses the read

  std::optional<std::string> get(std::string_view id) const override { return real_->get(id); }
  std::string listOpen() const override { return real_->listOpen(); }
  std::string listRevisions(std::string_view id) const override { return real_->listRevisions(id); }
  void markResolved(std::string_view id, int64_t at) const override { real_->markResolved(id, at); }
  void record(std::string_view id, const std::optional<std::string>& base, std::string_view rev,
              std::string_view body, int64_t createdAt, int64_t detectedAt) const override {
    real_->record(id, base, rev, body, createdAt, detectedAt);
  }
  std::optional<std::string> revisionBody(std::string_view rev) const override {
    if (lost) return std::nullopt;
    // The message of this exception reaches the user: the row's note ends with "disk I/O error in
    // revisionBody", which a test below compares word for word.
    if (failing) throw ostrel::binding::records::RecordsError::store("disk I/O error in revisionBody");
    return real_->revisionBody(rev);
  }

 private:
  std::shared_ptr<ConflictFacade> real_;
};

class ConflictViews : public DatabaseFixture {
 protected:
  // `count` (at most 3) entries of today, each changed by another device in the database and,
  // differently, in the day file: "mine N" in the app, "theirs N" on disk.
  void makeConflicts(int count, std::shared_ptr<ConflictFacade> conflicts = nullptr,
                     std::shared_ptr<RecordsFacade> records = nullptr) {
    // A null facade falls back to the fixture's own, so a test replaces just the one it wants to
    // disturb.
    store_ = std::make_unique<NuvraStore>(records ? records : records_, conflicts ? conflicts : conflicts_, mount_, kBerlin,
                                          kRootJournalId, std::nullopt, services());
    settle();
    for (int i = 1; i <= count; ++i) {
      // Entry i is dated i hours back, so ids_[0] belongs to the newest entry and ids_[1] to the
      // one an hour older.
      const auto saved = store_->save(QString("old %1").arg(i), now() - i * kHour);
      ASSERT_TRUE(saved);
      settle();
      ids_.append(saved->id);
      // This writes through the records facade and not through the store, so the day file still
      // says "old N" when it is read below. That gap makes the conflict: entry 1 was "old 1",
      // becomes "mine 1" in the database and then "theirs 1" on disk.
      records_->update(saved->id.toStdString(), QString("mine %1").arg(i).toStdString(), now(), now());
    }
    QString text = *fileText(kTodayFile);
    // The replacement is by plain substring, so numbers must stay at one digit: "old 1" would also
    // match the start of "old 10".
    for (int i = 1; i <= count; ++i) text.replace(QString("old %1").arg(i), QString("theirs %1").arg(i));
    writeOutside(kTodayFile, text);
    reportOutsideChange({kTodayFile});
    // A failed ASSERT returns from this helper alone, and the calling test goes on. The conflicts
    // must already be listed here, with no further settle() after the outside change was reported.
    ASSERT_EQ(store_->openConflicts().size(), count);
  }

  // The window's clock captures this fixture and the window is given a pointer to the store, so
  // the window must be destroyed before either. Tests get this by holding it in a local variable.
  std::unique_ptr<JournalWindow> openWindow(NuvraStore& store, const JournalStore* journals = nullptr) {
    auto window = std::make_unique<JournalWindow>(app_, [this] { return now(); });
    window->setJournals(journals);
    window->setStore(&store, nullptr, kBerlin);
    return window;
  }

  QStringList onDisk() { return bodies(NuvraArchive::parseDay(fileText(kTodayFile).value_or(""))); }

  // Takes its list by value, so the caller's stays as it was. It is for comparisons where which
  // entries exist matters, not their order.
  static QStringList sorted(QStringList list) {
    list.sort();
    return list;
  }

  // A version that lost a resolution is no longer an entry's body but should still be found here,
  // which is how the tests show that no text was lost.
  QStringList revisionBodies(const QString& id) {
    QStringList out;
    for (const Revision& r : store_->revisions(id)) out.append(r.body);
    return out;
  }

  AppModel app_;
  // Members of this class are destroyed before those of DatabaseFixture, so the store goes while
  // the fixture's facades and mount still exist.
  std::unique_ptr<NuvraStore> store_;
  QStringList ids_;
};

TEST_F(ConflictViews, BannerCountsTheOpenConflictsAndHidesAtNone) {
  EXPECT_EQ(conflictBannerText(1), "1 conflict to review");
  EXPECT_EQ(conflictBannerText(2), "2 conflicts to review");

  // This store is built from an empty list of entries and a null pointer, with no database behind
  // it, so there is nothing for the banner to count.
  NuvraStore quiet(QList<JournalEntry>{}, nullptr, kBerlin, services());
  auto window = openWindow(quiet);
  // The window is never shown in this test, so isVisible() would be false either way.
  // isVisibleTo() asks whether the banner would appear if the window did.
  EXPECT_FALSE(window->conflictBanner()->isVisibleTo(window.get()));

  makeConflicts(2);
  window->setStore(store_.get(), nullptr, kBerlin);
  EXPECT_TRUE(window->conflictBanner()->isVisibleTo(window.get()));
  EXPECT_EQ(window->conflictBanner()->text(), "2 conflicts to review");
  window->conflictBanner()->click();
  EXPECT_TRUE(app_.showingConflictRecovery());
  ASSERT_TRUE(window->conflictSheet());
  EXPECT_EQ(window->conflictSheet()->size(), QSize(720, 520));
  window->conflictSheet()->doneButton()->click();
  EXPECT_FALSE(app_.showingConflictRecovery()) << "closing resets the flag";
}

struct Way {
  const char* name;
  std::function<void(ConflictRow&)> press;
  QStringList stored;  // the app's entries afterwards, newest first, for the conflict of "mine 1"
};

// GoogleTest finds this overload by its argument and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class Resolutions : public ConflictViews, public ::testing::WithParamInterface<Way> {};

TEST_P(Resolutions, RowGoesCountDropsAndTheLastClosesTheSheet) {
  makeConflicts(2);
  auto window = openWindow(*store_);
  app_.setShowingConflictRecovery(true);
  // A QPointer turns null when the sheet is deleted, so the test can ask after the last resolution
  // whether the sheet is gone without touching a dangling pointer.
  QPointer<ConflictRecoverySheet> sheet = window->conflictSheet();
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->rows().size(), 2);
  timers_.advance(1000);

  GetParam().press(*sheet->row(ids_[0]));
  settle();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->rows().size(), 1);
  EXPECT_EQ(sheet->rows().first()->conflict().documentId, ids_[1]);
  EXPECT_EQ(window->conflictBanner()->text(), "1 conflict to review");

  // The same way out is pressed on the second row. With one conflict left the sheet had to stay,
  // and with none left it has to close, reset the flag and hide the banner.
  GetParam().press(*sheet->row(ids_[1]));
  settle();
  EXPECT_FALSE(sheet) << "the last resolution closes the sheet";
  EXPECT_FALSE(app_.showingConflictRecovery());
  EXPECT_FALSE(window->conflictBanner()->isVisibleTo(window.get()));
  EXPECT_TRUE(store_->openConflicts().isEmpty());

  QStringList expected;
  // The templates are filled for both conflicts. KeepBoth, for example, gives "mine 1", "mine 2",
  // "theirs 1" and "theirs 2", which is not the stored order, so both sides are sorted before they
  // are compared.
  for (const QString& body : GetParam().stored) expected.append(body.arg(1)), expected.append(body.arg(2));
  EXPECT_EQ(sorted(bodies(stored())), sorted(expected));
  EXPECT_EQ(sorted(onDisk()), sorted(expected));
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    // Whichever way was taken, both versions must survive somewhere, as an entry or as a revision.
    // After KeepTheirs the entry reads "theirs 1", so "mine 1" has to come from the revisions.
    const QStringList kept = revisionBodies(ids_[i - 1]) + bodies(stored());
    EXPECT_TRUE(kept.contains(QString("mine %1").arg(i)));
    EXPECT_TRUE(kept.contains(QString("theirs %1").arg(i)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Resolutions,
    ::testing::Values(
        Way{"KeepMine", [](ConflictRow& r) { r.keepMineButton()->click(); }, {"mine %1"}},
        Way{"KeepTheirs", [](ConflictRow& r) { r.keepTheirsButton()->click(); }, {"theirs %1"}},
        Way{"KeepBoth", [](ConflictRow& r) { r.keepBothButton()->click(); }, {"mine %1", "theirs %1"}},
        Way{"Merge",
            [](ConflictRow& r) {
              r.mergeButton()->click();
              // The last character of "mine 1" carries the conflict's number into the merge,
              // giving " merged 1 ". The outer spaces are there on purpose: the stored text must
              // keep them, so a merge is not trimmed when saved.
              r.mergeEditor()->setPlainText(" merged " + r.mineText()->text().right(1) + " ");
              r.saveMergeButton()->click();
            },
            {" merged %1 "}}),
    [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

// Each way out, its write refused once by the database: the row stays, says why under the button
// pressed, and nothing of either version is lost.
TEST_F(ConflictViews, ARefusedResolutionKeepsTheConflictAndShowsWhy) {
  const struct {
    const char* name;
    // The name is used twice, to arm the spy and to build the expected note, so it must match the
    // spelling in the error text exactly.
    const char* refused;  // the core call that fails
    std::function<void(ConflictRow&)> press;
  } cases[] = {
      {"KeepMine", "resolveConflict", [](ConflictRow& r) { r.keepMineButton()->click(); }},
      {"KeepTheirs", "resolveConflict", [](ConflictRow& r) { r.keepTheirsButton()->click(); }},
      {"KeepBoth", "createInJournal", [](ConflictRow& r) { r.keepBothButton()->click(); }},
      {"Merge", "resolveConflict",
       [](ConflictRow& r) {
         r.mergeButton()->click();
         r.mergeEditor()->setPlainText("merged");
         r.saveMergeButton()->click();
       }},
  };
  // The spy takes the place of the store's records facade, so the writes made by a resolution pass
  // through it and can be refused. makeConflicts itself still edits through records_.
  makeConflicts(1, nullptr, spy_);
  ConflictRecoverySheet sheet(*store_, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConflictRow* row = sheet.row(ids_[0]);
    ASSERT_TRUE(row);
    // A row left merging by an earlier case is taken back to its ordinary buttons first, so the
    // cases do not depend on their order.
    if (row->backButton()) row->backButton()->click();
    // The refusal works once and is cleared when the named call arrives. Finding it empty
    // afterwards proves that the button really led to that call, and leaves the next case a
    // working database.
    spy_->failOnce = c.refused;
    c.press(*row);
    settle();
    EXPECT_TRUE(spy_->failOnce.empty()) << "the call was made";
    // Compares pointers: the row must be the same object and not a rebuilt one with equal texts.
    EXPECT_EQ(sheet.row(ids_[0]), row);
    EXPECT_EQ(store_->openConflicts().size(), 1);
    EXPECT_EQ(row->noteLabel()->text(),
              QString("Not saved — the conflict is still open.\nThe journal database refused it: disk I/O error in %1.")
                  .arg(c.refused));
    EXPECT_FALSE(row->noteLabel()->isHidden());
    // For KeepBoth this also shows that the refused creation left no second entry behind.
    EXPECT_EQ(bodies(stored()), QStringList({"mine 1"}));
    EXPECT_TRUE(revisionBodies(ids_[0]).contains("theirs 1"));
  }
}

TEST_F(ConflictViews, MergeDraftBackAndBlankMerges) {
  makeConflicts(1);
  ConflictRecoverySheet sheet(*store_, nullptr);
  ConflictRow& row = *sheet.rows().first();
  // The draft is an empty optional while the row is not merging, which differs from a draft whose
  // text is empty.
  EXPECT_FALSE(row.mergeDraft());
  row.mergeButton()->click();
  EXPECT_EQ(row.mergeDraft(), QString("mine 1\n\n--- on disk ---\n\ntheirs 1"));
  EXPECT_EQ(row.mergeEditor()->toPlainText(), *row.mergeDraft());

  // A merge of nothing but white space cannot be saved, yet it is still held as the draft exactly
  // as typed. "  kept  " can be saved and keeps its spaces.
  const struct {
    const char* text;
    bool enabled;
  } cases[] = {{" \n\t \n", false}, {"", false}, {"  kept  ", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    row.mergeEditor()->setPlainText(c.text);
    EXPECT_EQ(row.saveMergeButton()->isEnabled(), c.enabled);
    EXPECT_EQ(row.mergeDraft(), QString(c.text));
  }
  row.backButton()->click();
  EXPECT_FALSE(row.mergeDraft());
  EXPECT_TRUE(row.keepMineButton()->isVisibleTo(&row));
  // The last text typed was "  kept  ". Going back threw it away, so the second merge begins again
  // from the two versions.
  row.mergeButton()->click();
  EXPECT_EQ(row.mergeDraft(), QString("mine 1\n\n--- on disk ---\n\ntheirs 1")) << "starts afresh";
}

TEST_F(ConflictViews, ADraftSurvivesARefreshOfTheList) {
  makeConflicts(2);
  ConflictRecoverySheet sheet(*store_, nullptr);
  ConflictRow* row = sheet.row(ids_[1]);
  row->mergeButton()->click();
  row->mergeEditor()->setPlainText("half merged");
  store_->refreshConflicts();
  settle();
  // Handing the store its own entries back is a second kind of update, besides refreshConflicts().
  // Neither may rebuild the row, because the half-written merge lives in it.
  store_->setEntries(store_->entries());
  EXPECT_EQ(sheet.row(ids_[1]), row);
  EXPECT_EQ(row->mergeDraft(), QString("half merged"));
  EXPECT_EQ(row->mergeEditor()->toPlainText(), "half merged");
}

TEST_F(ConflictViews, FallbackTextsEnableOnlyWhatCanWork) {
  auto losing = std::make_shared<LosingDisk>(conflicts_);
  makeConflicts(2, losing);
  // With its entry deleted, the second conflict has no text on the app's side. Either side can
  // still be chosen, but Keep Both and Merge need two texts and must be disabled.
  records_->softDelete(ids_[1].toStdString(), now(), now());
  store_->refreshConflicts();
  settle();
  ConflictRecoverySheet sheet(*store_, nullptr);

  ConflictRow& gone = *sheet.row(ids_[1]);
  EXPECT_EQ(gone.mineText()->text(), "(no longer in the app)");
  EXPECT_TRUE(gone.keepMineButton()->isEnabled());
  EXPECT_TRUE(gone.keepTheirsButton()->isEnabled());
  EXPECT_FALSE(gone.keepBothButton()->isEnabled());
  EXPECT_FALSE(gone.mergeButton()->isEnabled());

  // The flag is set after the conflicts were made, so they were recorded normally and just the
  // later reading of the disk text fails. The refresh makes the existing row look again.
  losing->lost = true;
  store_->refreshConflicts();
  settle();
  ConflictRow& unreadable = *sheet.row(ids_[0]);
  EXPECT_EQ(unreadable.theirsText()->text(), "(unavailable)");
  EXPECT_EQ(unreadable.mineText()->text(), "mine 1");
  EXPECT_EQ(unreadable.titleLabel()->text(), "March 5, 2026");
  EXPECT_EQ(unreadable.detectedLabel()->text(), "detected Thu, Mar 5");
  EXPECT_TRUE(unreadable.keepMineButton()->isEnabled());
  EXPECT_TRUE(unreadable.keepTheirsButton()->isEnabled());
  EXPECT_FALSE(unreadable.keepBothButton()->isEnabled());
  EXPECT_FALSE(unreadable.mergeButton()->isEnabled());

  unreadable.keepTheirsButton()->click();  // changes nothing: the disk version cannot be read
  settle();
  EXPECT_EQ(sheet.row(ids_[0]), &unreadable);
  EXPECT_EQ(unreadable.noteLabel()->text(),
            "Not saved — the conflict is still open.\nThe version on disk is no longer stored in the journal "
            "database.");
  EXPECT_EQ(bodies(stored()), QStringList({"mine 1"}));
}

TEST_F(ConflictViews, ADiskVersionThatCannotBeReadSaysWhy) {
  auto failing = std::make_shared<LosingDisk>(conflicts_);
  makeConflicts(1, failing);
  // Unlike a lost version, a read that throws has a reason to give. The text is "(unavailable)" in
  // both cases, but here the note explains it before any button is pressed.
  failing->failing = true;
  ConflictRecoverySheet sheet(*store_, nullptr);
  ConflictRow& row = *sheet.rows().first();
  EXPECT_EQ(row.theirsText()->text(), "(unavailable)");
  EXPECT_EQ(row.noteLabel()->text(),
            "The version on disk cannot be read from the journal database: disk I/O error in revisionBody.");
  EXPECT_FALSE(row.noteLabel()->isHidden());
  EXPECT_FALSE(row.keepBothButton()->isEnabled());
}

TEST_F(ConflictViews, ARefusedMergeKeepsTheRowAndSaysSo) {
  makeConflicts(1);
  ConflictRecoverySheet sheet(*store_, nullptr);
  ConflictRow& row = *sheet.rows().first();
  EXPECT_TRUE(row.noteLabel()->isHidden());
  row.mergeButton()->click();
  // One character over the limit of 200000 named in the note, so the smallest text that is
  // refused.
  row.mergeEditor()->setPlainText(QString(200'001, 'x'));  // more than the database takes
  row.saveMergeButton()->click();
  settle();
  const QString refused =
      "Not saved — the conflict is still open.\nThe journal database refused it: the entry is too large (200001 "
      "characters, at most 200000).";
  EXPECT_EQ(sheet.rows(), QList<ConflictRow*>{&row});
  EXPECT_EQ(row.noteLabel()->text(), refused);
  EXPECT_FALSE(row.noteLabel()->isHidden());
  EXPECT_EQ(row.mergeDraft()->size(), 200'001) << "the merge is still there to shorten";
  // A refresh must not wipe the explanation while the conflict it speaks of is still open.
  store_->refreshConflicts();
  settle();
  EXPECT_EQ(row.noteLabel()->text(), refused);
  EXPECT_EQ(bodies(stored()), QStringList({"mine 1"}));
}

TEST_F(ConflictViews, AnotherJournalsConflictIsListedButSettledOnlyInItsJournal) {
  auto journalsFacade = ostrel::binding::records::JournalsFacade::open(dbPath_.toStdString(), "TEST-DEVICE");
  JournalStore journals(journalsFacade, "TEST-DEVICE", [this] { return now(); });
  const CoreResult<Journal> work = journals.create("Work");
  ASSERT_TRUE(work);
  auto workStore = makeStore(work->id);
  const auto note = workStore->save("work note", now() - kHour);
  ASSERT_TRUE(note);
  settle();
  makeConflicts(1);
  // The conflict in the other journal is recorded by hand, without a base revision, since
  // makeConflicts only edits the day file of the root journal. Both conflicts lie in one database,
  // so store_ lists two although it shows a single journal.
  conflicts_->record(note->id.toStdString(), std::nullopt, "sha256:work", "work on disk", note->createdAt, now());
  store_->refreshConflicts();
  settle();
  ASSERT_EQ(store_->openConflicts().size(), 2);

  ConflictRecoverySheet sheet(*store_, &journals);
  ConflictRow& other = *sheet.row(note->id);
  // The row shows the other journal's text but has a general title instead of a date, and its note
  // names the journal to open.
  EXPECT_EQ(other.titleLabel()->text(), "Journal entry");
  EXPECT_EQ(other.mineText()->text(), "work note");
  EXPECT_EQ(other.noteLabel()->text(), "Open the journal “Work” to resolve this.");
  for (QPushButton* b : {other.keepMineButton(), other.keepTheirsButton(), other.keepBothButton(), other.mergeButton()}) {
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  }
  EXPECT_TRUE(sheet.row(ids_[0])->keepMineButton()->isEnabled()) << "this journal's own conflict";
  EXPECT_TRUE(sheet.row(ids_[0])->noteLabel()->isHidden());

  // This store was made before either conflict was recorded, so it is told to look again before a
  // sheet is built over it.
  workStore->refreshConflicts();

  settle();
  // The same two conflicts seen from the other side: now the work note can be settled, and the
  // entry of the root journal is the one that points elsewhere.
  ConflictRecoverySheet inWork(*workStore, &journals);
  EXPECT_TRUE(inWork.row(note->id)->keepBothButton()->isEnabled());
  EXPECT_EQ(inWork.row(ids_[0])->noteLabel()->text(), "Open the journal “Journal” to resolve this.");
}

// An entry keeps one conflict: edited outside again before it is settled, its row shows the newest
// disk text, names the earlier ones and shows them when asked, latest first.
TEST_F(ConflictViews, ARowNamesAndShowsTheEarlierDiskVersionsItsConflictReplaced) {
  makeConflicts(2);
  ConflictRecoverySheet sheet(*store_, nullptr);
  ConflictRow& row = *sheet.row(ids_[0]);
  EXPECT_FALSE(row.earlierNote()->isVisibleTo(&row));
  const auto editOutside = [&](const QString& from, const QString& to) {
    // Moving the clock by 90 minutes gives each disk version its own time of discovery: 11:00,
    // 12:30 and 14:00. The note gives the time of the latest version that was replaced, so after
    // the second edit here it says 12:30 and not 14:00.
    timers_.advance(90 * 60'000);
    QString text = *fileText(kTodayFile);
    writeOutside(kTodayFile, text.replace(from, to));
    reportOutsideChange({kTodayFile});
  };
  const QString keep = " Keep Theirs keeps the version above; the earlier %1 in this entry's history.";
  // The cases build on each other: the second replaces the text that the first wrote, so they must
  // run in this order.
  const struct {
    const char* from;
    const char* to;
    QString note;
    QStringList earlier;
  } cases[] = {
      {"theirs 1", "theirs 1, later", "An earlier version on disk was found Thu, Mar 5 at 11:00." + keep.arg("one stays"),
       {"theirs 1"}},
      {"theirs 1, later", "theirs 1, latest",
       "2 earlier versions on disk were found, the latest Thu, Mar 5 at 12:30." + keep.arg("ones stay"),
       {"theirs 1, later", "theirs 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    editOutside(c.from, c.to);
    ASSERT_EQ(sheet.row(ids_[0]), &row);
    EXPECT_EQ(row.theirsText()->text(), c.to);
    EXPECT_EQ(row.earlierNote()->text(), c.note);
    EXPECT_TRUE(row.earlierNote()->isVisibleTo(&row));
    EXPECT_EQ(row.earlierNote()->textFormat(), Qt::PlainText);
    QStringList shown;
    for (QLabel* text : row.earlierTexts()) shown.append(text->text());
    EXPECT_EQ(shown, c.earlier);
  }
  EXPECT_FALSE(row.earlierTexts().first()->isVisibleTo(&row)) << "shown only when asked";
  EXPECT_EQ(row.showEarlierButton()->text(), "Show");
  row.showEarlierButton()->click();
  EXPECT_TRUE(row.earlierTexts().first()->isVisibleTo(&row));
  EXPECT_EQ(row.showEarlierButton()->text(), "Hide");
  row.mergeButton()->click();
  EXPECT_TRUE(row.earlierTexts().first()->isVisibleTo(&row)) << "beside the merge, to take words from";
  EXPECT_EQ(row.mergeDraft(), QString("mine 1\n\n--- on disk ---\n\ntheirs 1, latest"));
  EXPECT_FALSE(sheet.row(ids_[1])->earlierNote()->isVisibleTo(sheet.row(ids_[1]))) << "edited outside once";

  // The merge is left first because the Keep buttons belong to the row's ordinary state.
  row.backButton()->click();
  row.keepTheirsButton()->click();
  settle();
  // Only the first conflict was settled, so "mine 2" is unchanged. The two replaced disk versions
  // were never entries and must be found among the revisions.
  EXPECT_EQ(sorted(bodies(stored())), QStringList({"mine 2", "theirs 1, latest"}));
  EXPECT_TRUE(revisionBodies(ids_[0]).contains("theirs 1, later"));
  EXPECT_TRUE(revisionBodies(ids_[0]).contains("theirs 1"));
}

TEST_F(ConflictViews, TextsAreShownLiterally) {
  makeConflicts(1);
  records_->update(ids_[0].toStdString(), "<b>bold</b> & <i>more</i>", now(), now());
  ConflictRecoverySheet sheet(*store_, nullptr);
  ConflictRow& row = *sheet.rows().first();
  // With Qt's default format a label guesses whether its text is markup, so the format is checked
  // on each of these labels, including those whose present text has no tags.
  for (QLabel* label : {row.titleLabel(), row.mineText(), row.theirsText(), row.noteLabel()}) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  EXPECT_EQ(row.mineText()->text(), "<b>bold</b> & <i>more</i>");
}

// The sheet as the pointer finds it: shown, active, clicked through its window at a point of it.
class PointedSheet : public ConflictViews {
 protected:
  ConflictRecoverySheet* showSheet(JournalWindow& window) {
    app_.setShowingConflictRecovery(true);
    ConflictRecoverySheet* sheet = window.conflictSheet();
    if (!sheet) return nullptr;
    sheet->activateWindow();
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that returns
    // void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
    return sheet;
  }
  // The result is a point of the sheet, not of the widget, so it can be clicked again after the
  // widget has moved or gone.
  static QPoint centreOf(QWidget* widget, QWidget* sheet) {
    return widget->mapTo(sheet, widget->rect().center());
  }
  static void clickAt(ConflictRecoverySheet* sheet, QPoint at) {
    // The click goes to the sheet's native window and Qt works out which widget lies under the
    // point. Calling click() on a button would reach it even if it were covered or scrolled away.
    QTest::mouseClick(sheet->windowHandle(), Qt::LeftButton, {}, at);
  }
  static int scrolled(ConflictRecoverySheet* sheet) {
    return sheet->findChild<QScrollArea*>()->verticalScrollBar()->value();
  }
  // With NUVRA_TEST_SHOTS set to a folder, a picture of the sheet as it is now.
  static void shot(ConflictRecoverySheet* sheet, const QString& name) {
    const QString folder = qEnvironmentVariable("NUVRA_TEST_SHOTS");
    if (!folder.isEmpty()) sheet->grab().save(folder + '/' + name + ".png");
  }
};

// A click settles the card under the pointer; the cards that stay never bring a button of theirs
// under the still pointer for the next click at once, nor does the list jump.
TEST_F(PointedSheet, ResolvingACardLeavesNoOtherCardsButtonUnderTheStillPointer) {
  makeConflicts(3);
  auto window = openWindow(*store_);
  ConflictRecoverySheet* sheet = showSheet(*window);
  ASSERT_TRUE(sheet);
  ConflictRow* top = sheet->rows().first();
  const QString second = sheet->rows()[1]->conflict().documentId;
  // The point is taken once and used for all three clicks, as a pointer that does not move.
  const QPoint pointer = centreOf(top->keepMineButton(), sheet);
  shot(sheet, "conflicts-before");
  // This measures real time, unlike timers_, and starts before the click, so it never reports less
  // time than has passed since then.
  QElapsedTimer sinceClick;
  sinceClick.start();
  clickAt(sheet, pointer);
  settle();
  ASSERT_EQ(store_->openConflicts().size(), 2);
  ASSERT_EQ(sheet->rows().size(), 2);
  shot(sheet, "conflicts-after-keep-mine");
  EXPECT_EQ(scrolled(sheet), 0) << "the list jumped";

  // Once the moment is over, a click on this spot may rightly settle the next conflict, so on a
  // slow machine the check below would prove nothing.
  if (sinceClick.elapsed() >= ConflictRecoverySheet::kStillMs) GTEST_SKIP() << "too slow to click again within the moment";
  clickAt(sheet, pointer);  // the same spot, at once: a double click, or a hand that did not move
  settle();
  EXPECT_EQ(store_->openConflicts().size(), 2) << "the next click settled another conflict";
  EXPECT_TRUE(sheet->row(second));

  // A moment later the card under the pointer takes clicks again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->rows().first()->keepMineButton() == sheet->childAt(pointer); }, 5'000));
  // This click shows that the pause ends: it settles the second card, leaving one of the three
  // conflicts.
  clickAt(sheet, pointer);
  settle();
  EXPECT_EQ(store_->openConflicts().size(), 1);
  EXPECT_FALSE(sheet->row(second));
}

// Merge… shows its editor whole, the caret in it, wherever the card stands in the list.
TEST_F(PointedSheet, MergeScrollsItsEditorIntoViewWithTheCaretInIt) {
  makeConflicts(3);
  auto window = openWindow(*store_);
  ConflictRecoverySheet* sheet = showSheet(*window);
  ASSERT_TRUE(sheet);
  auto* scroll = sheet->findChild<QScrollArea*>();
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    ConflictRow* row = sheet->rows()[i];
    // The button has to be in view before the click, since a point outside the visible part of the
    // list would hit something else.
    scroll->ensureWidgetVisible(row->mergeButton());
    clickAt(sheet, centreOf(row->mergeButton(), sheet));
    ASSERT_TRUE(row->mergeEditor());
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->mergeEditor()->hasFocus(); }, 5'000)) << "the caret is elsewhere";
    // Pending layout and scrolling are carried out first, so the rectangle measured next is the
    // final one.
    QApplication::processEvents();
    // The editor's rectangle in the coordinates of the viewport. If the viewport contains it, no
    // edge of the editor is cut off.
    const QRect editor(row->mergeEditor()->mapTo(scroll->viewport(), QPoint(0, 0)), row->mergeEditor()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(editor))
        << "editor at " << editor.y() << ".." << editor.bottom() << " of " << scroll->viewport()->height();
    shot(sheet, QString("conflicts-merge-%1").arg(i));
    // Closes this editor so that the next card is tried in a list without an open merge.
    row->backButton()->click();
  }
}

TEST_F(ConflictViews, AnEmptySheetWaitsForDone) {
  auto quiet = makeStore();
  ConflictRecoverySheet sheet(*quiet, nullptr);
  sheet.show();
  EXPECT_TRUE(sheet.emptyState()->isVisible());
  // The sheet closes itself when its last conflict is settled. Here the count goes from none to
  // none, which must not count as that.
  quiet->refreshConflicts();
  settle();
  EXPECT_TRUE(sheet.isVisible()) << "no change from empty: it stays";
}

TEST_F(ConflictViews, EveryWindowPresentsItsOwnSheetOverItsOwnStore) {
  makeConflicts(1);
  // A second store over the same database, so both windows list the same conflict while each has
  // its own sheet.
  auto second = makeStore();
  auto one = openWindow(*store_);
  auto two = openWindow(*second);
  app_.setShowingConflictRecovery(true);
  ASSERT_TRUE(one->conflictSheet() && two->conflictSheet());
  EXPECT_NE(one->conflictSheet(), two->conflictSheet());
  EXPECT_EQ(one->conflictSheet()->parentWidget(), one.get());
  EXPECT_EQ(two->conflictSheet()->parentWidget(), two.get());
  // Settled through the second window alone. The first store must learn of it too, and as both
  // lists become empty, both sheets close and the shared flag is reset.
  two->conflictSheet()->rows().first()->keepMineButton()->click();
  settle();
  EXPECT_FALSE(one->conflictSheet()) << "the other window's store heard of it and its sheet emptied";
  EXPECT_FALSE(two->conflictSheet());
  EXPECT_FALSE(app_.showingConflictRecovery());
}

}  // namespace
}  // namespace nuvra::testing
