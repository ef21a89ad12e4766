// The revision history sheet over a real workspace database, and its way in from the window.
#include "Nuvra/Views/revision_history.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/Store/tests/store_fixture.h"
#include "Nuvra/Views/journal_window.h"

namespace nuvra::testing {
namespace {

class RevisionHistory : public DatabaseFixture {
 protected:
  // An entry written in the app, then edited outside and taken back in: "first", then "second".
  JournalEntry editedOutside() {
    // The store is made here and not in the fixture, so a test calls this before it uses *store_.
    store_ = makeStore();
    const auto saved = store_->save("first", now() - kHour);
    EXPECT_TRUE(saved);
    settle();
    timers_.advance(60'000);
    // The save has to be in the day's file by now, hence the settle() above: the result is
    // dereferenced unchecked.
    QString text = *fileText(kTodayFile);
    // replace() edits the copy in place and leaves the rest of the file's text as it was, so the
    // body is the only difference on disk.
    writeOutside(kTodayFile, text.replace("first", "second"));
    reportOutsideChange({kTodayFile});
    // One body, not two: the edit changed the entry and did not add another. It can't be an
    // ASSERT, as the function returns a value.
    EXPECT_EQ(bodies(store_->entries()), QStringList({"second"}));
    return store_->entries().first();
  }

  static QStringList origins(const RevisionHistorySheet& sheet) {
    QStringList out;
    for (RevisionRow* row : sheet.rows()) out.append(row->originLabel()->text());
    return out;
  }

  AppModel app_;
  // Null until a test makes it. As a fixture member it outlives the sheets and windows that the
  // tests keep as locals and that refer to it.
  std::unique_ptr<NuvraStore> store_;
};

TEST_F(RevisionHistory, RowTimeIsWhenTheRevisionWasRecorded) {
  // Built without a zone, so it is 09:15 local time, and the expected text holds in whatever zone
  // the test runs. The day has no leading zero, the hour has one.
  const qint64 mar4 = QDateTime(QDate(2026, 3, 4), QTime(9, 15)).toMSecsSinceEpoch();
  EXPECT_EQ(revisionTimeText(mar4), QString::fromUtf8("Mar 4 \u00B7 09:15"));
}

TEST_F(RevisionHistory, AnOutsideEditListsNewestFirstAndOffersTheEarlierText) {
  const JournalEntry entry = editedOutside();
  RevisionHistorySheet sheet(*store_, app_, entry);
  sheet.show();
  settle();  // the revisions are read on the store's queue
  EXPECT_EQ(sheet.titleLabel()->text(), "Revision history");
  EXPECT_EQ(sheet.subtitleLabel()->text(), "March 5, 2026");
  EXPECT_EQ(sheet.size(), QSize(720, 520));
  // The outside edit is the newer revision and reads "On disk"; the text saved in the app reads
  // "You".
  EXPECT_EQ(origins(sheet), QStringList({"On disk", "You"}));
  EXPECT_EQ(sheet.revisions(), store_->revisions(entry.id)) << "the store's order, not re-sorted";
  EXPECT_TRUE(sheet.rows()[0]->currentMark()->isVisibleTo(sheet.rows()[0]));
  EXPECT_FALSE(sheet.rows()[1]->currentMark()->isVisibleTo(sheet.rows()[1]));
  EXPECT_EQ(sheet.rows()[0]->timeLabel()->text(), revisionTimeText(sheet.revisions()[0].recordedAt));
  // With nothing chosen yet the sheet stands on row 0, the current text, and shows a note where an
  // earlier revision has the button to use it.
  EXPECT_EQ(sheet.preview()->text(), "second");
  EXPECT_TRUE(sheet.currentNote()->isVisible());
  EXPECT_FALSE(sheet.useButton()->isVisible());

  sheet.rows()[1]->click();
  EXPECT_EQ(sheet.selected(), 1);
  EXPECT_TRUE(sheet.rows()[1]->isSelected());
  EXPECT_EQ(sheet.preview()->text(), "first");
  EXPECT_FALSE(sheet.currentNote()->isVisible());
  EXPECT_TRUE(sheet.useButton()->isVisible());
  EXPECT_TRUE(sheet.doneButton()->isVisible());
}

// A screen reader's action on a row is the click: it selects the row and shows its text.
TEST_F(RevisionHistory, EachAccessibleActionOfARowSelectsItAsAClickDoes) {
  const JournalEntry entry = editedOutside();
  RevisionHistorySheet sheet(*store_, app_, entry);
  sheet.show();
  settle();
  // Row 1 is taken because row 0 is selected from the start, so selecting it would show nothing.
  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(sheet.rows()[1]);
  ASSERT_TRUE(row && row->actionInterface());
  const QStringList actions = row->actionInterface()->actionNames();
  EXPECT_TRUE(actions.contains(QAccessibleActionInterface::pressAction())) << actions.join(", ").toStdString();
  EXPECT_EQ(row->role(), QAccessible::Button);
  EXPECT_EQ(row->text(QAccessible::Name), "You");
  for (const QString& action : actions) {
    // Setting the focus is not a click and need not select the row.
    if (action == QAccessibleActionInterface::setFocusAction()) continue;
    SCOPED_TRACE(action.toStdString());
    // Back to row 0 before each action, or a later one would pass on the selection left by the one
    // before.
    sheet.select(0);
    row->actionInterface()->doAction(action);
    // Polled for up to two seconds, since an accessible press may click only after a short delay,
    // as an animated click does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.selected() == 1; }, 2'000));
    EXPECT_EQ(sheet.preview()->text(), "first");
    EXPECT_TRUE(row->state().selectable);
    EXPECT_TRUE(row->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(sheet.rows()[0])->state().selected);
  }
}

TEST_F(RevisionHistory, TiesKeepTheStoresOrder) {
  store_ = makeStore();
  const auto saved = store_->save("one", now() - kHour);
  ASSERT_TRUE(saved);
  settle();
  // Written through the records and not the store, with the same two times in both calls, so that
  // the revisions tie.
  records_->update(saved->id.toStdString(), "two", now(), now());
  records_->update(saved->id.toStdString(), "three", now(), now());  // recorded at the same instant
  RevisionHistorySheet sheet(*store_, app_, *saved);
  settle();
  const QList<Revision> listed = store_->revisions(saved->id);
  ASSERT_GE(listed.size(), 2);
  EXPECT_EQ(sheet.revisions(), listed);
  // Set once a tied pair is met; without it the loop would pass on a list that has no ties.
  bool tie = false;
  for (qsizetype i = 1; i < listed.size(); ++i) {
    if (listed[i].recordedAt == listed[i - 1].recordedAt) {
      tie = true;
      // Within a tie the higher rev comes first.
      EXPECT_GT(listed[i - 1].rev, listed[i].rev);
    }
  }
  EXPECT_TRUE(tie) << "two revisions recorded at one instant";
  QStringList shown;
  // One row for each revision, even where the times read the same.
  for (RevisionRow* row : sheet.rows()) shown.append(row->timeLabel()->text());
  EXPECT_EQ(shown.size(), listed.size());
}

TEST_F(RevisionHistory, AStoreWithoutADatabaseShowsTheEmptyState) {
  // The null second argument leaves the store without a database to read revisions from.
  NuvraStore offline(QList<JournalEntry>{}, nullptr, kBerlin, services());
  const JournalEntry entry{newEntryId(), now(), "x"};
  RevisionHistorySheet sheet(offline, app_, entry);
  sheet.show();
  settle();
  EXPECT_TRUE(sheet.emptyState()->isVisible());
  EXPECT_EQ(sheet.content()->geometry().topLeft(), QPoint(24, 24));
  EXPECT_FALSE(sheet.currentNote()->isVisible());
  EXPECT_FALSE(sheet.useButton()->isVisible());
  EXPECT_TRUE(sheet.doneButton()->isVisible());
}

TEST_F(RevisionHistory, UseThisVersionReplacesTheDraftAskingFirstWhenOneIsWritten) {
  const JournalEntry entry = editedOutside();
  // A draft of blanks alone counts as none, so "  \n" is replaced without a question. An "after"
  // of "first" means the revision was used; "my words" means the question was declined.
  const struct {
    const char* draft;
    bool asks;
    bool agree;
    const char* after;
  } cases[] = {{"", false, false, "first"},
               {"  \n", false, false, "first"},
               {"my words", true, false, "my words"},
               {"my words", true, true, "first"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.draft) + (c.agree ? " agree" : ""));
    app_.setDraft(c.draft);
    // Starts away from today, so that the switch to it after a use can be seen.
    app_.setView(NuvraView::activity());
    app_.setRevisionHistoryEntry(entry);
    // The count runs on from case to case, so the check below compares the difference, one request
    // for a use and none otherwise.
    const qint64 focusBefore = app_.composerFocusRequests();
    RevisionHistorySheet sheet(*store_, app_, entry);
    settle();
    sheet.select(1);
    sheet.useButton()->click();
    // The click returns with the question still open, so the box can be found as a child of the
    // sheet and answered from here.
    auto* ask = sheet.findChild<QMessageBox*>("replaceDraft");
    ASSERT_EQ(ask != nullptr, c.asks);
    if (ask) {
      EXPECT_EQ(ask->text(), "Replace your draft?");
      for (QAbstractButton* b : ask->buttons()) {
        // With agree true this picks the accepting button; with agree false it picks the first
        // button of another role.
        if ((ask->buttonRole(b) == QMessageBox::AcceptRole) == c.agree) {
          b->click();
          break;
        }
      }
      QApplication::processEvents();
    }
    EXPECT_EQ(app_.draft(), c.after);
    const bool used = QString(c.after) == "first";
    EXPECT_EQ(app_.revisionHistoryEntry().has_value(), !used);
    EXPECT_EQ(app_.composerFocusRequests(), focusBefore + (used ? 1 : 0));
    if (used) {
      EXPECT_EQ(app_.view(), NuvraView::today());
    }
    // A declined case leaves the entry set, so it is cleared before the next one.
    app_.setRevisionHistoryEntry(std::nullopt);
  }
}

// The open sheet follows the journal: a change of its entry (an outside edit, a resolution) reads
// its revisions and its current text again, the selection staying on the revision it was on.
TEST_F(RevisionHistory, AnOpenSheetFollowsChangesOfItsEntry) {
  const JournalEntry entry = editedOutside();
  JournalWindow window(app_, [this] { return now(); });
  window.setStore(store_.get(), nullptr, kBerlin);
  // The sheet is opened through the model, as the window does it, and belongs to the window.
  app_.setRevisionHistoryEntry(entry);
  settle();
  RevisionHistorySheet* sheet = window.historySheet();
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->rows().size(), 2);
  sheet->select(1);  // "first"

  timers_.advance(60'000);
  QString text = *fileText(kTodayFile);
  writeOutside(kTodayFile, text.replace("second", "third"));
  reportOutsideChange({kTodayFile});
  settle();
  // The same sheet must have been refreshed in place; the pointer is used on below.
  ASSERT_EQ(sheet, window.historySheet());
  QStringList shown;
  for (const Revision& revision : sheet->revisions()) shown.append(revision.body);
  EXPECT_EQ(shown, QStringList({"third", "second", "first"}));
  EXPECT_EQ(sheet->entry().body, "third");
  for (qsizetype i = 0; i < sheet->rows().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sheet->rows()[i]->currentMark()->isVisibleTo(sheet->rows()[i]), i == 0);
  }
  // "first" was at index 1 and the new "third" came in at the front, so the kept selection is now
  // index 2.
  EXPECT_EQ(sheet->selected(), 2) << "the selection stays on the revision it was on";
  EXPECT_EQ(sheet->preview()->text(), "first");
  EXPECT_TRUE(sheet->useButton()->isVisibleTo(sheet));

  sheet->select(0);
  EXPECT_EQ(sheet->preview()->text(), "third");
  EXPECT_TRUE(sheet->currentNote()->isVisibleTo(sheet));
  EXPECT_FALSE(sheet->useButton()->isVisibleTo(sheet));

  // A conflict settled with the disk's text makes that text current.
  records_->update(entry.id.toStdString(), "mine", now(), now());
  timers_.advance(60'000);
  text = *fileText(kTodayFile);
  // The update above went to the records, and the file still holds "third". Changing that to
  // "theirs" sets two different texts against each other, "mine" and "theirs", which is the
  // conflict asserted next.
  writeOutside(kTodayFile, text.replace("third", "theirs"));
  reportOutsideChange({kTodayFile});
  ASSERT_EQ(store_->openConflicts().size(), 1);
  store_->resolve(JournalFace::Way::keepTheirs, store_->openConflicts().first(), {}, [](auto) {});
  settle();
  ASSERT_TRUE(store_->openConflicts().isEmpty());
  EXPECT_EQ(sheet->entry().body, "theirs");
  shown.clear();
  for (const Revision& revision : sheet->revisions()) shown.append(revision.body);
  // The text that lost stays in the history.
  EXPECT_TRUE(shown.contains("mine")) << shown.join(", ").toStdString();
  for (qsizetype i = 0; i < sheet->rows().size(); ++i) {
    SCOPED_TRACE(shown[i].toStdString());
    // The mark is matched by text here, so the test does not depend on where the settled revision
    // is listed.
    EXPECT_EQ(sheet->rows()[i]->currentMark()->isVisibleTo(sheet->rows()[i]), shown[i] == "theirs");
  }
}

TEST_F(RevisionHistory, EveryWindowPresentsTheSheetAndReloadsForAnotherEntry) {
  const JournalEntry entry = editedOutside();
  // Saved once and never edited, so its history is a single "You" row.
  const auto other = store_->save("other", now() - 2 * kHour);
  ASSERT_TRUE(other);
  settle();
  JournalWindow one(app_, [this] { return now(); });
  JournalWindow two(app_, [this] { return now(); });
  one.setStore(store_.get(), nullptr, kBerlin);
  two.setStore(store_.get(), nullptr, kBerlin);
  // Both windows share app_, so setting the entry once opens a sheet in each.
  app_.setRevisionHistoryEntry(entry);
  settle();
  ASSERT_TRUE(one.historySheet() && two.historySheet());
  EXPECT_EQ(one.historySheet()->revisions().size(), 2);
  // Moved off row 0 so that the return to it for the other entry can be seen.
  one.historySheet()->select(1);
  app_.setRevisionHistoryEntry(*other);
  settle();
  EXPECT_EQ(one.historySheet()->entry(), *other);
  EXPECT_EQ(one.historySheet()->selected(), 0);
  EXPECT_EQ(origins(*one.historySheet()), QStringList({"You"}));
  // Done clears the entry in the shared model, so closing the sheet in one window closes it in the
  // other too.
  two.historySheet()->doneButton()->click();
  QApplication::processEvents();
  EXPECT_FALSE(app_.revisionHistoryEntry());
  EXPECT_FALSE(one.historySheet());
  EXPECT_FALSE(two.historySheet());
}

}  // namespace
}  // namespace nuvra::testing
