// The composer over a real journal store: the app-wide draft, Save and Ctrl+Return, line breaks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/tests/store_fixture.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/store_problem_banner.h"
#include "Nuvra/Views/today_stream.h"
#include "OstrelShell/Chrome/composer_card.h"
#include "OstrelShell/Forms/capture_field.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace nuvra::testing {
namespace {

using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;


// Two windows on the root journal of a real workspace database, each with its own store and
// composer, sharing one AppModel.
class ComposerTest : public StoreFixture {
 protected:
  // One window with a store of its own; `composer` is a child of `top`, which owns it.
  struct Window {
    QWidget top;
    std::unique_ptr<NuvraStore> store;
    Composer* composer = nullptr;
  };

  // Both stores work on the same records, conflicts and mount, so what one writes the other can
  // reload, while each keeps its own list of entries. Window a_ is activated last and so takes the
  // typed keys.
  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(dbDir_.isValid());
    const QString dbPath = dbDir_.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(dbPath);
    records_ = RecordsFacade::open(dbPath.toStdString(), "TEST-DEVICE", journalRecordTable());
    conflicts_ = ConflictFacade::open(dbPath.toStdString());
    for (Window* w : {&a_, &b_}) {
      w->store = std::make_unique<NuvraStore>(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt,
                                              services());
      w->composer = new Composer(app_, w->store.get(), ostrel::shell::MarkdownEditorMode::visual,
                                 [this] { return now(); }, &w->top);
      w->top.resize(600, 300);
      w->top.show();
    }
    activate(a_);
  }

  // The editor gets the keyboard focus only in an active window, so the activation is waited for
  // first. A failed assertion here leaves this function, not the test that called it.
  static void activate(Window& w) {
    w.top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.top));
    w.composer->field()->editor()->setFocus();
  }

  // What the window's own field shows, as apart from app_.draft(): checking both tells whether the
  // field followed the shared draft.
  static QString shown(const Window& w) { return w.composer->field()->text(); }
  static ostrel::shell::MarkdownEditor* editorOf(const Window& w) { return w.composer->field()->editor(); }
  // Reads the database past both stores, so it tells what was written there; a load that gives no
  // value counts as no entries.
  QList<JournalEntry> stored() { return JournalRows::loadAll(*records_, kRootJournalId).value_or(QList<JournalEntry>{}); }

  QTemporaryDir dbDir_;
  std::shared_ptr<RecordsFacade> records_;
  std::shared_ptr<ConflictFacade> conflicts_;
  AppModel app_;
  Window a_, b_;
};

// The draft keeps the leading spaces and the line break as typed, "  two words\n"; the saved body
// is trimmed. The entry must then be the same in four places: the store that saved it, the
// database, the day file and the other window's store.
TEST_F(ComposerTest, TypingAndCtrlReturnSaveTheTrimmedBodyAndEmptyTheDraftInEveryWindow) {
  QTest::keyClicks(editorOf(a_), "  two words");
  QTest::keyClick(editorOf(a_), Qt::Key_Return);
  EXPECT_EQ(app_.draft(), "  two words\n");
  EXPECT_EQ(shown(b_), "  two words\n");
  EXPECT_TRUE(b_.composer->saveButton()->isEnabled());

  QTest::keyClick(editorOf(a_), Qt::Key_Return, Qt::ControlModifier);
  settle();

  ASSERT_EQ(a_.store->entries().size(), 1);
  const JournalEntry saved = a_.store->entries().first();
  EXPECT_EQ(saved.body, "two words");
  EXPECT_EQ(saved.createdAt, now());
  EXPECT_EQ(stored(), QList<JournalEntry>{saved});
  const auto day = fileText(kTodayFile);
  ASSERT_TRUE(day);
  EXPECT_EQ(NuvraArchive::parseDay(*day), QList<JournalEntry>{saved});
  EXPECT_EQ(b_.store->entries(), QList<JournalEntry>{saved});  // the other window's store reloaded

  EXPECT_EQ(app_.draft(), "");
  // The draft is shared, so a save in one window has to empty both fields, bring the placeholder
  // back and turn Save off in each.
  for (const Window* w : {&a_, &b_}) {
    EXPECT_EQ(shown(*w), "");
    EXPECT_FALSE(w->composer->field()->placeholder()->isHidden());
    EXPECT_FALSE(w->composer->saveButton()->isEnabled());
  }
}

// The text is set on the model instead of being typed, and saved from the window that was not
// activated: it must land in that window's store and leave both fields empty.
TEST_F(ComposerTest, TheSecondWindowSavesTheSharedDraftWithItsButton) {
  app_.setDraft("from the menu");
  EXPECT_EQ(shown(a_), "from the menu");
  b_.composer->saveButton()->click();
  ASSERT_EQ(b_.store->entries().size(), 1);
  EXPECT_EQ(b_.store->entries().first().body, "from the menu");
  EXPECT_EQ(shown(a_), "");
  EXPECT_EQ(shown(b_), "");
}

TEST_F(ComposerTest, AClickOnSaveLeavesTheFocusInTheComposerForTheNextEntry) {
  QTest::keyClicks(editorOf(a_), "first");
  ASSERT_TRUE(editorOf(a_)->hasFocus());
  QPushButton* save = a_.composer->saveButton();
  // Press and release are sent apart so that the focus can be checked between them.
  QTest::mousePress(save, Qt::LeftButton);
  EXPECT_TRUE(editorOf(a_)->hasFocus());  // the press does not take it
  QTest::mouseRelease(save, Qt::LeftButton);
  ASSERT_EQ(a_.store->entries().size(), 1);
  EXPECT_TRUE(editorOf(a_)->hasFocus());
  // Sent to whichever widget has the focus, so the word reaches the draft only if that is still
  // the editor. The draft is "second" alone, as the save emptied it.
  QTest::keyClicks(QApplication::focusWidget(), "second");
  EXPECT_EQ(app_.draft(), "second");
}

TEST_F(ComposerTest, ADisabledSaveLooksDisabled) {
  // Compares the palette rather than pixels: the button's face and its text each need another
  // colour when disabled.
  const QPalette palette = a_.composer->saveButton()->palette();
  for (QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText}) {
    SCOPED_TRACE(role);
    EXPECT_NE(palette.color(QPalette::Disabled, role), palette.color(QPalette::Active, role));
  }
}

// Ctrl+Return does not go through the button, so it has to refuse blank text too. The draft stays
// exactly as it was, white space included, and neither the database nor the day file gets
// anything.
TEST_F(ComposerTest, ABlankDraftDisablesSaveAndCtrlReturn) {
  for (const char* blank : {"", " ", "  \n\t\n ", "\n"}) {
    // Quotes the text and escapes its tabs and line breaks, so that a failure tells which blank it
    // was.
    SCOPED_TRACE(::testing::PrintToString(blank));
    app_.setDraft(blank);
    for (const Window* w : {&a_, &b_}) EXPECT_FALSE(w->composer->saveButton()->isEnabled());
    QTest::keyClick(editorOf(a_), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(a_.store->entries().isEmpty());
    EXPECT_EQ(app_.draft(), blank);
  }
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_FALSE(QFile::exists(root_ + '/' + kTodayFile));
}

TEST_F(ComposerTest, ReturnBreaksTheLineAndNeverSaves) {
  QTest::keyClicks(editorOf(a_), "a");
  QTest::keyClick(editorOf(a_), Qt::Key_Return);
  QTest::keyClicks(editorOf(a_), "b");
  EXPECT_EQ(app_.draft(), "a\nb");
  EXPECT_TRUE(a_.store->entries().isEmpty());
  QTest::keyClick(editorOf(a_), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(a_.store->entries().size(), 1);
  // The trimming touches only the ends of a body: the break between the two letters is kept.
  EXPECT_EQ(a_.store->entries().first().body, "a\nb");
}

TEST_F(ComposerTest, AFocusRequestPutsTheCaretInTheComposerAndLightsTheCard) {
  // The focus first goes to another widget until the card is no longer lit; otherwise the checks
  // below could pass without focusComposer() doing anything.
  auto* other = new QPushButton(&a_.top);
  other->show();
  other->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a_.composer->card()->isFocused(); }, 1000));
  // Starting from the activity view shows that the request also switches back to today.
  app_.setView(NuvraView::activity());
  app_.focusComposer();
  EXPECT_EQ(app_.view(), NuvraView::today());
  EXPECT_TRUE(editorOf(a_)->hasFocus());
  // Polled for up to a second, as the card may light up later than the editor gets the focus.
  EXPECT_TRUE(QTest::qWaitFor([&] { return a_.composer->card()->isFocused(); }, 1000));
  other->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !a_.composer->card()->isFocused(); }, 1000));
}

// A third composer joins the fixture's two and writes through the store handed to setStore(), here
// that of a_. It uses the same draft, so the save empties b_ as well.
TEST_F(ComposerTest, TheJournalWindowShowsItsComposerAtTheHeadOfTodayOverTheWindowsStore) {
  JournalWindow window(app_, [this] { return now(); });
  window.setStore(a_.store.get(), nullptr, kBerlin);
  ASSERT_NE(window.composer(), nullptr);
  EXPECT_TRUE(window.todayStream()->isAncestorOf(window.composer()));
  app_.setDraft("from the window");
  EXPECT_EQ(window.composer()->field()->text(), "from the window");
  window.composer()->saveButton()->click();
  ASSERT_EQ(a_.store->entries().size(), 1);
  EXPECT_EQ(a_.store->entries().first().body, "from the window");
  EXPECT_EQ(shown(b_), "");
}

// This store is made from a list of entries instead of the records, so with its folder removed
// there is nowhere left to hold the new entry. The words must then stay in the draft, and the
// store may not list them as an entry.
TEST_F(ComposerTest, ASaveNothingHoldsKeepsTheDraftAndTheBannerSaysWhy) {
  NuvraStoreServices memoryOnly = services();
  memoryOnly.keepOnlyWhatIsStored = true;
  NuvraStore store(QList<JournalEntry>{}, mount_, kBerlin, memoryOnly);
  settle();
  JournalWindow window(app_, [this] { return now(); });
  window.setStore(&store, nullptr, kBerlin);
  window.show();
  StoreProblemBanner* banner = window.problemBanner();
  EXPECT_FALSE(banner->isVisible());

  ASSERT_TRUE(QDir(root_).removeRecursively());  // the folder is gone
  app_.setDraft("words worth keeping");
  window.composer()->saveButton()->click();
  settle();
  EXPECT_EQ(app_.draft(), "words worth keeping");
  EXPECT_EQ(window.composer()->field()->text(), "words worth keeping");
  EXPECT_TRUE(store.entries().isEmpty());
  EXPECT_TRUE(banner->isVisible());
  EXPECT_TRUE(banner->text().contains("was not saved")) << banner->text().toStdString();
  EXPECT_TRUE(banner->text().contains(root_)) << banner->text().toStdString();

  // The click asks the store to drop its problem, and the banner hides once the store's signal
  // says so.
  banner->dismissButton()->click();
  EXPECT_FALSE(banner->isVisible());
  // Another store over the same folder: the failed write was the first store's, told to it alone.
  a_.store->reportProblem("the second store's");
  // Ends the connection to the first store and shows at once the problem the other store already
  // had, without waiting for its signal.
  window.setStore(a_.store.get(), nullptr, kBerlin);
  EXPECT_EQ(banner->text(), a_.store->problem());
  EXPECT_TRUE(banner->text().contains("the second store's")) << banner->text().toStdString();
  EXPECT_FALSE(banner->text().contains("was not saved")) << banner->text().toStdString();
  // The first store is no longer followed, so its new problem must not reach the banner.
  store.reportProblem("only the first store's");
  EXPECT_FALSE(banner->text().contains("only the first store's"));
}

// Each case saves before the store's waiting work has run, types on, and then lets that work run.
// When the entry is stored, its row loses the pending mark and the draft holds only the newer
// words. When it is refused, the row goes, the banner shows, and the words come back in front of
// the newer ones with a blank line between them.
TEST_F(ComposerTest, ASaveDuringTheFirstReadShowsPendingThenStoredOrGivesItsWordsBack) {
  const struct {
    bool refused;
    const char* draftAfter;
  } cases[] = {{false, "next words"}, {true, "first words\n\nnext words"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    auto spy = std::make_shared<SpyRecords>(records_);
    // Throwing from here makes the records refuse the new entry.
    spy->beforeCreate = [&](std::string_view) {
      if (c.refused) throw ostrel::binding::records::RecordsError::store("refused by the test");
    };
    // Refused, its words are held nowhere: its day file cannot be written either.
    fileFault_ = [&](const char* call, const QString& path) {
      // Only writing today's file fails, with EACCES; 0 lets a call go through.
      return c.refused && QLatin1StringView(call) == QLatin1StringView("write") && path == kTodayFile ? EACCES : 0;
    };
    NuvraStoreServices background = services();
    NuvraStore store(spy, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, background);
    // Declared after the store it shows, and so destroyed before it at the end of each case.
    JournalWindow window(app_, [this] { return now(); });
    window.setStore(&store, nullptr, kBerlin);
    window.show();
    // Looked up anew at each call, as a row may be replaced or gone once the save has ended; null
    // when no day is shown.
    const auto firstRow = [&]() -> EntryRow* {
      const QList<EntryDayView*> days = window.todayStream()->entryStream()->dayViews();
      return days.isEmpty() ? nullptr : days.first()->rows().first();
    };

    app_.setDraft("first words");
    window.composer()->saveButton()->click();
    EXPECT_TRUE(spy->createdIn.empty()) << "the click does not wait on the database";
    EXPECT_EQ(app_.draft(), "");
    ASSERT_TRUE(firstRow());
    EXPECT_EQ(firstRow()->entry().body, "first words");
    EXPECT_TRUE(firstRow()->pending());
    EXPECT_FALSE(firstRow()->pendingMark()->isHidden());
    EXPECT_EQ(firstRow()->pendingMark()->text(), "pending");

    app_.setDraft("next words");  // typed on meanwhile
    // The creation was held back until now; this runs the waiting work, and processEvents() then
    // delivers the events it posted.
    events_->runPending();
    QCoreApplication::processEvents();
    EXPECT_EQ(app_.draft(), c.draftAfter);
    if (c.refused) {
      EXPECT_EQ(firstRow(), nullptr);
      EXPECT_TRUE(window.problemBanner()->isVisible());
    } else {
      ASSERT_TRUE(firstRow());
      EXPECT_FALSE(firstRow()->pending());
      EXPECT_TRUE(firstRow()->pendingMark()->isHidden());
    }
    // app_ outlives the case, so the draft would carry over into the next one.
    app_.setDraft(QString());
    // The next case starts from an empty journal.
    fileFault_ = nullptr;
    QFile::remove(root_ + '/' + kTodayFile);
    // A stored entry is in the database as well as in the day file, so both have to be cleared.
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
  }
}

// A missing value and an unknown one both give visual. The match is exact: "source" is taken,
// "Source" is not.
TEST(EditorModeSettingTest, ReadsTheKeptModeAndFallsBackToVisual) {
  using ostrel::shell::MarkdownEditorMode;
  const struct {
    QVariant value;
    MarkdownEditorMode mode;
  } cases[] = {{{}, MarkdownEditorMode::visual},
               {"source", MarkdownEditorMode::source},
               {"visual", MarkdownEditorMode::visual},
               {"Source", MarkdownEditorMode::visual}};
  for (const auto& c : cases) {
    ostrel::platform::MemoryDefaults defaults;
    // The invalid QVariant of the first case stands for a key that was never written, so nothing
    // is set for it.
    if (c.value.isValid()) defaults.setValue(kEditorModeKey, c.value);
    ostrel::platform::Preferences preferences(defaults);
    EXPECT_EQ(editorModeSetting(preferences), c.mode);
  }
}

}  // namespace
}  // namespace nuvra::testing
