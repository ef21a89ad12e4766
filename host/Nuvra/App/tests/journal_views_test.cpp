// The journal menu and the new- and manage-journal sheets over a real workspace database.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Nuvra/tests/store_waits.h"
#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Views/journal_sheet_parts.h"
#include "Nuvra/Views/journal_switcher.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/manage_journals_sheet.h"
#include "Nuvra/Views/new_journal_sheet.h"
#include "Nuvra/Views/store_problem_banner.h"
#include "Nuvra/tests/spy_journals.h"

using namespace nuvra;
using ostrel::platform::MemoryDefaults;

namespace {

// A fixed time in milliseconds, so no test depends on the clock. Entries saved at kViewsAt + i *
// 1000 lie one second apart.
constexpr qint64 kViewsAt = 1'772'700'000'000;

// Each test gets a session of its own over two temporary folders, and one window selection as its
// sheets and menus would share it. Nothing here makes the selection follow the journal list, so
// after a rename or a delete made straight on the store it still holds the id it had. Tests rely
// on that to play a window that was not told.
class JournalViews : public testing::Test {
 protected:
  void SetUp() override {
    // Has to stand before makeSession, which is handed these defaults and builds the session over
    // the mounted folder.
    defaults_.setValue("nuvra.folderMount", folder_.path());
    // The folder may still be being read when this returns. A test that saves entries waits for
    // that itself.
    session_ = makeSession("default", {&defaults_, data_.path(), {"nuvra"}, QTimeZone::utc()});
    // The lookup keeps its own copy of the journals pointer, so it does not reach back into the
    // fixture.
    selection_ = std::make_unique<WindowSession>(
        session_.stores,
        [journals = session_.journals](const QString& id) { return journals->archiveName(id); });
  }

  JournalStore& journals() { return *session_.journals; }

  // Uses EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. When
  // the creation fails the test is marked failed but goes on with an empty Journal.
  Journal make(const QString& name) {
    const CoreResult<Journal> journal = journals().create(name);
    EXPECT_TRUE(journal);
    return journal.value_or(Journal{});
  }

  // The order matters at the end of a test: members go in reverse, so the selection goes before
  // the session whose stores it uses, and the session before the defaults it was given by address
  // and the folders it works in.
  QTemporaryDir data_, folder_;
  MemoryDefaults defaults_;
  NuvraSession session_;
  std::unique_ptr<WindowSession> selection_;
};

// Tells journals from commands by whether the action can be checked, so "New Journal…" and "Manage
// Journals…" are left out. `checked` is written when a checked item is found and is otherwise left
// alone: a caller that wants to see "none checked" must clear it first.
QStringList switcherItems(const JournalSwitcherMenu& menu, QString* checked = nullptr) {
  QStringList items;
  for (QAction* action : menu.journalMenu()->actions()) {
    if (!action->isCheckable()) continue;
    items << action->text();
    if (checked && action->isChecked()) *checked = action->text();
  }
  return items;
}

// Compares the whole text and gives the first match, journal or command alike; null when there is
// none.
QAction* switcherItem(const JournalSwitcherMenu& menu, const QString& text) {
  for (QAction* action : menu.journalMenu()->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Finds the button by its exact label, null when there is none. The cast holds for buttons
// QMessageBox makes from a text or a standard button, which are push buttons.
QPushButton* confirmButton(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons()) {
    if (b->text() == text) return static_cast<QPushButton*>(b);
  }
  return nullptr;
}

// The key goes straight to `widget`, wherever the focus is. Running the event loop once afterwards
// lets queued work, such as closing a sheet or rebuilding a row, happen before the caller looks.
void pressIn(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(widget, key, modifiers);
  QApplication::processEvents();
}

// The texts of the labels the user sees in `widget`.
QStringList shownTexts(const QWidget* widget) {
  QStringList texts;
  for (const QLabel* label : widget->findChildren<QLabel*>()) {
    // isVisibleTo asks whether the label would show if its window did, so a label inside a hidden
    // parent is left out while the window's own state does not matter.
    if (label->isVisibleTo(widget->window()) && !label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

TEST_F(JournalViews, TheMenuNamesTheShownJournalAndFollowsTheListAndTheSelection) {
  const Journal trip = make("Trip");
  JournalSwitcherMenu menu;
  menu.setSelection(selection_.get(), &journals());
  QString checked;
  EXPECT_EQ(menu.text(), "Journal");
  EXPECT_FALSE(menu.icon().isNull());
  // Being in one exclusive group is what makes checking a journal uncheck the one before it.
  ASSERT_TRUE(switcherItem(menu, "Trip")->actionGroup());
  EXPECT_TRUE(switcherItem(menu, "Trip")->actionGroup()->isExclusive());
  EXPECT_EQ(switcherItems(menu, &checked), (QStringList{"Journal", "Trip"}));
  EXPECT_EQ(checked, "Journal");
  EXPECT_TRUE(switcherItem(menu, "New Journal…"));
  EXPECT_TRUE(switcherItem(menu, "Manage Journals…"));

  switcherItem(menu, "Trip")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(selection_->activeJournalId(), trip.id);
  EXPECT_EQ(menu.text(), "Trip");
  JournalFace* tripStore = &selection_->store();
  switcherItem(menu, "Trip")->trigger();  // already shown: no new store
  EXPECT_EQ(&selection_->store(), tripStore);

  make("Work");  // made anywhere in the workspace: last in the list
  EXPECT_EQ(switcherItems(menu, &checked), (QStringList{"Journal", "Trip", "Work"}));
  EXPECT_EQ(checked, "Trip");
  // No events are run between the rename and the next check, so the menu must give the new name as
  // soon as rename returns.
  ASSERT_TRUE(journals().rename(trip.id, "Travel"));
  EXPECT_EQ(menu.text(), "Travel");

  // Deleted through another window: this one is not told, and reads the fallback name.
  ASSERT_TRUE(journals().deleteJournal(trip.id));
  // Without this, `checked` would still say "Trip" from the call above. The selection keeps the
  // deleted id, which matches no item, so nothing is checked and the string must stay empty.
  checked.clear();
  EXPECT_EQ(menu.text(), "Journal");
  EXPECT_EQ(switcherItems(menu, &checked), (QStringList{"Journal", "Work"}));
  EXPECT_EQ(checked, "");
}

TEST_F(JournalViews, TheNewJournalSheetKeepsBlankNamesOutAndShowsThePath) {
  make("Trip");
  NewJournalSheet sheet(journals(), *selection_);
  sheet.show();
  // Covers a null string, plain spaces and mixed white space: each must count as no name at all.
  for (const QString& blank : {QString(), QString("   "), QString(" \n\t ")}) {
    SCOPED_TRACE(blank.toStdString());
    sheet.nameField()->setText(blank);
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    EXPECT_EQ(sheet.pathLabel()->text(), "Mounts at Workspace");
    // Return must not get round the disabled button: the sheet stays open.
    pressIn(sheet.nameField(), Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
  }
  // The path line names the folder the day files go to.
  const struct {
    // The folder comes from the name in lower case, with outer spaces dropped and each gap turned
    // into one hyphen. "Café & Co." becomes caf-co: the é is dropped, the run " & " gives a single
    // hyphen and the last dot leaves none. The third name has no letter that survives, so the
    // journal's id has to name the folder.
    const char* name;
    const char* path;
  } paths[] = {
      {"  Field notes  ", "Mounts at Workspace \u25B8 Journals/field-notes/"},
      {"Caf\u00E9 & Co.", "Mounts at Workspace \u25B8 Journals/caf-co/"},
      {"\u65E5\u8A18", "Mounts at Workspace \u25B8 Journals/ (a folder named by its id)"},
  };
  for (const auto& c : paths) {
    SCOPED_TRACE(c.name);
    sheet.nameField()->setText(QString::fromUtf8(c.name));
    EXPECT_EQ(sheet.pathLabel()->text(), QString::fromUtf8(c.path));
  }
  // Puts an ordinary name back after the path cases, so that the button and the problem label are
  // checked against a name that can be created.
  sheet.nameField()->setText("  Field notes  ");
  EXPECT_TRUE(sheet.createButton()->isEnabled());
  EXPECT_FALSE(sheet.problemLabel()->isVisible());

  // The mount points: the workspace, chosen, then every journal, locked.
  const QList<MountRow*> rows = sheet.mountRows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]->text(), "Workspace");
  EXPECT_TRUE(rows[0]->selected());
  EXPECT_FALSE(rows[0]->locked());
  EXPECT_EQ(rows[1]->text(), "Journal");
  EXPECT_EQ(rows[2]->text(), "Trip");
  for (MountRow* row : {rows[1], rows[2]}) {
    EXPECT_TRUE(row->locked());
    EXPECT_FALSE(row->isEnabled());
    EXPECT_FALSE(row->selected());
  }
  // A disabled widget does not act on a mouse press, so the click on Trip must leave the workspace
  // chosen.
  QTest::mouseClick(rows[2], Qt::LeftButton);
  EXPECT_TRUE(rows[0]->selected());
}

TEST_F(JournalViews, CreateMakesTheJournalAndShowsIt) {
  // The first round presses Ctrl+Return and the second plain Return; both must create. The names
  // differ because a second "Trip" would be refused for sharing the first one's folder.
  for (const bool byShortcut : {true, false}) {
    SCOPED_TRACE(byShortcut);
    const QString name = byShortcut ? "Trip" : "Work";
    NewJournalSheet sheet(journals(), *selection_);
    sheet.show();
    // Shortcuts fire in the active window, so the sheet is made active before the keys are sent.
    QApplication::setActiveWindow(&sheet);
    // The padding shows that the stored name is trimmed: the list must end with "Trip", not "
    // Trip  ".
    sheet.nameField()->setText("  " + name + "  ");
    pressIn(sheet.nameField(), Qt::Key_Return, byShortcut ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(journals().journals().last().name, name);
    EXPECT_EQ(selection_->activeJournalId(), journals().journals().last().id);
  }
}

TEST_F(JournalViews, ANameOfAnotherJournalsFolderIsRefusedWithTheReason) {
  make("Trip");
  NewJournalSheet sheet(journals(), *selection_);
  sheet.show();
  // Differs from "Trip" by case alone. Both names give the folder trip/, so the clash is found on
  // the folder and not on the spelling.
  sheet.nameField()->setText("trip");
  EXPECT_FALSE(sheet.createButton()->isEnabled());
  EXPECT_TRUE(sheet.problemLabel()->isVisible());
  EXPECT_EQ(sheet.problemLabel()->text(), "\u201Ctrip\u201D would share the folder Journals/trip/ with another journal.");
  pressIn(sheet.nameField(), Qt::Key_Return);
  EXPECT_TRUE(sheet.isVisible());
  // Two are the default journal and Trip: the refused Return added nothing.
  EXPECT_EQ(journals().journals().size(), 2);
  EXPECT_EQ(selection_->activeJournalId(), "root-journal");
}

TEST(DeleteJournalMessage, CountsTheEntriesThatMove) {
  // With no count the sentence does without a number. One entry takes the singular "entry moves",
  // while 0 and 3 take the plural, and 12345 is written without a thousands separator.
  const struct {
    std::optional<qint64> entries;
    const char* message;
  } cases[] = {
      {std::nullopt, "Its entries move to Journal, your default journal \u2014 nothing is deleted. \u201CTrip\u201D "
                     "and its mounted folder are removed."},
      {0, "Its 0 entries move to Journal, your default journal \u2014 nothing is deleted. \u201CTrip\u201D and its "
          "mounted folder are removed."},
      {1, "Its 1 entry moves to Journal, your default journal \u2014 nothing is deleted. \u201CTrip\u201D and its "
          "mounted folder are removed."},
      {3, "Its 3 entries move to Journal, your default journal \u2014 nothing is deleted. \u201CTrip\u201D and its "
          "mounted folder are removed."},
      {12345, "Its 12345 entries move to Journal, your default journal \u2014 nothing is deleted. \u201CTrip\u201D and "
              "its mounted folder are removed."},
  };
  for (const auto& c : cases) {
    // -1 marks the case without a count in a failure's trace.
    SCOPED_TRACE(c.entries.value_or(-1));
    EXPECT_EQ(deleteJournalMessage(c.entries, "Journal", "Trip"), QString::fromUtf8(c.message));
  }
}

// Recognises the badge by its text, so a journal that was itself named "Default" would match too.
QLabel* defaultBadgeOf(QWidget* row) {
  for (QLabel* label : row->findChildren<QLabel*>()) {
    if (label->text() == "Default") return label;
  }
  return nullptr;
}

TEST_F(JournalViews, TheDefaultJournalOffersNeitherRenameNorDelete) {
  make("Trip");
  ManageJournalsSheet sheet(journals(), *selection_);
  sheet.show();
  const QList<QWidget*> rows = sheet.rows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(defaultBadgeOf(rows[0]));
  EXPECT_TRUE(rows[0]->findChildren<QToolButton*>().isEmpty());
  EXPECT_FALSE(defaultBadgeOf(rows[1]));
  QStringList helps;
  // The tooltips stand for the buttons, read in the order the row holds them, so the check below
  // fixes that order as well as the set.
  for (QToolButton* button : rows[1]->findChildren<QToolButton*>()) helps << button->toolTip();
  EXPECT_EQ(helps, (QStringList{"Rename", "Delete"}));
  // The rule is kept by the store too, not just by leaving the buttons out of the row.
  EXPECT_FALSE(journals().rename("root-journal", "Mine"));
}

TEST_F(JournalViews, RenamingInlineSavesRefusesAndLeavesOnEscape) {
  const Journal trip = make("Trip");
  const Journal work = make("Work");
  ManageJournalsSheet sheet(journals(), *selection_);
  sheet.show();
  QApplication::setActiveWindow(&sheet);

  // One row is edited at a time: nameField(), saveButton() and problemLabel() are those of the row
  // named by editingId(), so they must be fetched again after each change of row.
  sheet.startEditing(trip);
  ASSERT_TRUE(sheet.nameField());
  EXPECT_EQ(sheet.nameField()->text(), "Trip");
  sheet.nameField()->setText("Changed, not kept");
  sheet.startEditing(work);  // edit mode moves; the first row's text is dropped
  EXPECT_EQ(sheet.editingId(), work.id);
  EXPECT_EQ(sheet.nameField()->text(), "Work");
  EXPECT_EQ(journals().name(trip.id), "Trip");

  sheet.nameField()->setText("   ");
  EXPECT_FALSE(sheet.saveButton()->isEnabled());
  pressIn(sheet.nameField(), Qt::Key_Return);  // the store refuses: still editing, text kept
  EXPECT_EQ(sheet.editingId(), work.id);
  EXPECT_EQ(sheet.nameField()->text(), "   ");
  EXPECT_EQ(sheet.problemLabel()->text(), "A journal needs a name.");

  // In lower case this is Trip's folder, trip/, so Work cannot take the name. Both ways to save
  // are tried: the button is disabled, and Return leaves the row in edit mode with the stored name
  // unchanged.
  sheet.nameField()->setText("TRIP");
  EXPECT_FALSE(sheet.saveButton()->isEnabled());
  EXPECT_EQ(sheet.problemLabel()->text(), "\u201CTRIP\u201D would share the folder Journals/trip/ with another journal.");
  pressIn(sheet.nameField(), Qt::Key_Return);
  EXPECT_EQ(sheet.editingId(), work.id);
  EXPECT_EQ(journals().name(work.id), "Work");

  sheet.nameField()->setText("Office");
  QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet.editingId());
  EXPECT_EQ(journals().name(work.id), "Office");

  sheet.startEditing(trip);
  sheet.nameField()->setText("Not saved");
  pressIn(sheet.nameField(), Qt::Key_Escape);
  EXPECT_FALSE(sheet.editingId());
  EXPECT_TRUE(sheet.isVisible()) << "the first Escape only leaves the field";
  EXPECT_EQ(journals().name(trip.id), "Trip");
  // With no field being edited, Escape now reaches the sheet itself and closes it.
  pressIn(&sheet, Qt::Key_Escape);
  EXPECT_FALSE(sheet.isVisible());
}

TEST_F(JournalViews, DeletingAsksFirstAndLeavesTheDeletedJournal) {
  const Journal trip = make("Trip");
  const Journal work = make("Work");
  selection_->switchTo(trip.id);
  // The store just switched to reads its folder first; the entries are saved once that is over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !selection_->store().readingFolder(); }, 10'000));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(selection_->store().save(QString("entry %1").arg(i), kViewsAt + i * 1000));
  // The question's number is read from the database, so the three entries must have arrived there
  // before it is asked, or the text could name fewer than 3.
  ASSERT_TRUE(waitUntilTaken(selection_->store()));
  ManageJournalsSheet sheet(journals(), *selection_);
  sheet.show();

  sheet.askToDelete(trip);
  QMessageBox* box = sheet.deleteConfirmation();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->windowTitle(), "Delete journal?");
  EXPECT_EQ(box->text(), deleteJournalMessage(3, "Journal", "Trip"));
  // Cancel is both the default and the escape button, so neither Return nor Escape deletes
  // anything by accident.
  EXPECT_EQ(box->defaultButton()->text(), "Cancel");
  EXPECT_EQ(box->escapeButton(), box->defaultButton());
  box->escapeButton()->click();  // Cancel: nothing happens
  QApplication::processEvents();
  // Three are the default journal, Trip and Work.
  EXPECT_EQ(journals().journals().size(), 3);

  sheet.askToDelete(work);  // not the shown journal: the selection stays
  confirmButton(sheet.deleteConfirmation(), "Delete")->click();
  QApplication::processEvents();
  EXPECT_EQ(journals().journals().size(), 2);
  EXPECT_EQ(selection_->activeJournalId(), trip.id);

  sheet.askToDelete(trip);  // the shown journal: the window shows the default one
  QPushButton* remove = confirmButton(sheet.deleteConfirmation(), "Delete");
  // The destructive role keeps Delete apart from the accepting buttons; the label alone would not
  // show that.
  ASSERT_EQ(sheet.deleteConfirmation()->buttonRole(remove), QMessageBox::DestructiveRole);
  remove->click();
  QApplication::processEvents();
  EXPECT_EQ(selection_->activeJournalId(), "root-journal");
  // Compares addresses: the window must be back on the session's own default store, not on a
  // second store opened for the same journal.
  EXPECT_EQ(&selection_->store(), session_.primaryStore.get());
  EXPECT_EQ(sheet.rows().size(), 1);
}

TEST_F(JournalViews, TheWindowCarriesTheMenuAtTheToolbarsLeadingEndAndPresentsTheSheets) {
  AppModel app;
  JournalWindow window(app);
  window.setJournalSelection(selection_.get(), &journals());
  window.show();
  EXPECT_EQ(window.journalSwitcher()->parentWidget(), window.leadingArea());
  switcherItem(*window.journalSwitcher(), "New Journal…")->trigger();
  ASSERT_TRUE(window.newJournalSheet());
  EXPECT_TRUE(window.newJournalSheet()->nameField()->text().isEmpty());
  window.newJournalSheet()->cancelButton()->click();
  // The sheet is gone from the window after the event loop has run, which is when
  // newJournalSheet() must give null again.
  QApplication::processEvents();
  EXPECT_FALSE(window.newJournalSheet());
  switcherItem(*window.journalSwitcher(), "Manage Journals…")->trigger();
  ASSERT_TRUE(window.manageJournalsSheet());
  EXPECT_EQ(window.manageJournalsSheet()->titleLabel()->text(), "Journals");
}

// A delete the store refuses (the default journal, or one another window deleted meanwhile) closes
// the question and changes nothing else; the reason shows under the row, while there is one.
TEST_F(JournalViews, ARefusedDeleteClosesTheQuestionAndChangesNothing) {
  const Journal trip = make("Trip");
  const Journal gone = make("Gone");
  selection_->switchTo(trip.id);
  ManageJournalsSheet sheet(journals(), *selection_);
  sheet.show();
  // The default journal stands first in the list, and the check on its id makes sure of it before
  // the cases use it.
  const Journal root = journals().journals().value(0);
  ASSERT_EQ(root.id, "root-journal");
  const struct {
    const char* name;
    Journal journal;
    // Each text is the labels of the first row, joined by line breaks. In the second case the row
    // of the deleted journal no longer exists, so its reason has no place to show, and the reason
    // from the first case must not linger under the default journal either.
    QString shownUnderTheDefaultJournal;
  } cases[] = {{"the default journal", root, "Journal\nDefault\nThe default journal cannot be deleted."},
               {"deleted elsewhere", gone, "Journal\nDefault"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sheet.askToDelete(c.journal);
    // The journal is deleted while its question is still open, so the click on Delete meets an id
    // the store no longer has.
    if (c.journal.id == gone.id) {
      ASSERT_TRUE(journals().deleteJournal(gone.id));
    }
    // Taken after the delete made elsewhere, so the comparison below measures the refused click
    // alone.
    const QList<Journal> before = journals().journals();
    ASSERT_TRUE(sheet.deleteConfirmation());
    confirmButton(sheet.deleteConfirmation(), "Delete")->click();
    QApplication::processEvents();
    EXPECT_FALSE(sheet.deleteConfirmation());
    EXPECT_EQ(shownTexts(sheet.rows().value(0)).join('\n'), c.shownUnderTheDefaultJournal);
    EXPECT_EQ(journals().journals(), before);
    EXPECT_EQ(selection_->activeJournalId(), trip.id);
    EXPECT_TRUE(sheet.isVisible());
  }
}

// A workspace whose journal list goes through a facade that can fail; no folder is mounted.
class FailingJournals {
 public:
  // The order is the point. The real database is opened and its journal facade wrapped before
  // makeSession, so that calls named in `failingFromTheStart` fail while the session sets itself
  // up. The list of failures is then emptied, and later calls go through until a test names one
  // again.
  explicit FailingJournals(const QStringList& failingFromTheStart) {
    SessionDatabase database = openSessionDatabase(prepareSessionDatabase("default", environment()), "TEST-DEVICE");
    spy_ = std::make_shared<spies::SpyJournals>(database.journals);
    spy_->failing = failingFromTheStart;
    database.journals = spy_;
    session_ = makeSession("default", environment(), database);
    spy_->failing.clear();
    selection_ = std::make_unique<WindowSession>(
        session_.stores,
        [journals = session_.journals](const QString& id) { return journals->archiveName(id); });
  }

  spies::SpyJournals& spy() { return *spy_; }
  JournalStore& journals() { return *session_.journals; }
  WindowSession& selection() { return *selection_; }
  // What the window's problem banner shows over the workspace's default journal.
  QString banner() {
    // A new banner is made for each look, so it takes the store's problem as it stands now and no
    // change signal is needed.
    StoreProblemBanner banner;
    banner.setStore(session_.primaryStore.get());
    return banner.text();
  }

 private:
  SessionEnvironment environment() { return {&defaults_, data_.path(), {"nuvra"}, QTimeZone::utc()}; }

  QTemporaryDir data_;
  MemoryDefaults defaults_;
  std::shared_ptr<spies::SpyJournals> spy_;
  NuvraSession session_;
  std::unique_ptr<WindowSession> selection_;
};

// Each call of the journal list's database fails once: the window says why where the user acted
// (the sheet, under the action; the problem banner for the list itself), and the list is as it was.
TEST(JournalFailures, EachFailedCallShowsTheCoresReasonWhereTheUserActed) {
  const QString reason = spies::SpyJournals::kReason;
  const struct {
    // The name the spy knows the call by. It serves both to make the call fail and to find it
    // among the calls made.
    const char* call;
    bool fromTheStart;  // fails while the session is made
    std::function<QString(FailingJournals&, const Journal& trip)> act;  // gives what the window shows
    QString shown;
  } cases[] = {
      {"ensureDefault", true, [](FailingJournals& w, const Journal&) { return w.banner(); },
       "The default journal could not be set up in the journal database: " + reason + "."},
      {"list", true, [](FailingJournals& w, const Journal&) { return w.banner(); },
       "The list of journals could not be read from the journal database: " + reason + "."},
      {"list", false,  // after a rename the database took
       [](FailingJournals& w, const Journal& trip) {
         // The rename itself goes through; it is the reading of the list afterwards that fails.
         // The store then keeps the list it last read, so the journal is still shown as "Trip" and
         // the comparison at the end of the loop holds.
         ManageJournalsSheet sheet(w.journals(), w.selection());
         sheet.show();
         sheet.startEditing(trip);
         sheet.nameField()->setText("Travel");
         sheet.saveButton()->click();
         return w.banner();
       },
       "The list of journals could not be read from the journal database: " + reason + "."},
      {"create", false,
       [](FailingJournals& w, const Journal&) {
         NewJournalSheet sheet(w.journals(), w.selection());
         sheet.show();
         sheet.nameField()->setText("Work");
         sheet.createButton()->click();
         EXPECT_TRUE(sheet.isVisible()) << "the typed name stays";
         // The text is copied out here because the sheet is destroyed when the function returns. A
         // hidden label gives an empty string, so a reason that is set but not shown fails the
         // case.
         return sheet.problemLabel()->isVisible() ? sheet.problemLabel()->text() : QString();
       },
       "The journal could not be created in the journal database: " + reason + "."},
      {"rename", false,
       [](FailingJournals& w, const Journal& trip) {
         ManageJournalsSheet sheet(w.journals(), w.selection());
         sheet.show();
         sheet.startEditing(trip);
         sheet.nameField()->setText("Travel");
         sheet.saveButton()->click();
         QApplication::processEvents();  // the row's widgets show once the loop runs
         EXPECT_EQ(sheet.editingId(), trip.id);
         EXPECT_EQ(sheet.nameField()->text(), "Travel");
         return sheet.problemLabel()->isVisible() ? sheet.problemLabel()->text() : QString();
       },
       "The journal could not be renamed in the journal database: " + reason + "."},
      {"softDelete", false,
       [](FailingJournals& w, const Journal& trip) {
         ManageJournalsSheet sheet(w.journals(), w.selection());
         sheet.show();
         sheet.askToDelete(trip);
         confirmButton(sheet.deleteConfirmation(), "Delete")->click();
         QApplication::processEvents();
         // Row 0 is the default journal and row 1 is Trip, which must still be there after the
         // failed delete.
         QStringList shown = shownTexts(sheet.rows().value(1));
         // Takes the journal's own name out of the row's labels, so that what is returned is the
         // reason alone; it also fails if the name has gone.
         EXPECT_TRUE(shown.removeOne(trip.name));
         return shown.join('\n');
       },
       "The journal could not be deleted from the journal database: " + reason + "."},
      {"countEntries", false,
       [](FailingJournals& w, const Journal& trip) {
         ManageJournalsSheet sheet(w.journals(), w.selection());
         sheet.show();
         sheet.askToDelete(trip);
         // A failed count does not stop the question: it still opens, with the reason as its
         // additional text.
         return sheet.deleteConfirmation()->informativeText();
       },
       "How many entries the journal holds could not be read from the journal database: " + reason + "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // A case marked `fromTheStart` fails inside this constructor, and its problem must still be on
    // the banner after Trip has been created successfully. The other cases start from a sound
    // session.
    FailingJournals workspace(c.fromTheStart ? QStringList{c.call} : QStringList{});
    const Journal trip = workspace.journals().create("Trip").value_or(Journal{});
    const QList<Journal> before = workspace.journals().journals();
    // Setting up has already made calls of its own. Forgetting them makes the later check prove
    // that the action itself reached the failing call.
    workspace.spy().calls.clear();
    workspace.spy().failing = {c.call};
    EXPECT_EQ(c.act(workspace, trip), c.shown);
    // The cases that fail from the start just read the banner, so no call is expected of them
    // here.
    if (!c.fromTheStart) {
      EXPECT_TRUE(workspace.spy().calls.contains(c.call));
    }
    workspace.spy().failing.clear();
    // `before` was taken before the failure was armed, so this shows that neither the failed call
    // nor what came after it changed the list.
    EXPECT_EQ(workspace.journals().journals(), before);
    EXPECT_EQ(workspace.selection().activeJournalId(), "root-journal");
  }
}

}  // namespace
