// Every text the journal window, the revision history and the quick-entry panel show is shown
// whole: at the window's default size and with the fonts this machine has, each fits its widget on
// one line or wraps within it, and nothing of it lies outside what its parents show.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/conflict_recovery.h"
#include "Nuvra/Views/reading_note.h"
#include "Nuvra/Views/revision_history.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Chrome/suite_sidebar.h"
#include "OstrelShell/Search/chip_bar.h"

using namespace nuvra;

namespace {

constexpr int kTextsWaitMs = 30'000;

QString size(const QRect& rect) { return QStringLiteral("%1x%2").arg(rect.width()).arg(rect.height()); }

// Whether `needed` (in the widget's coordinates) lies within `room` and within what the widget's
// parents let it show.
testing::AssertionResult shown(const QWidget* widget, const QString& text, const QRect& needed, const QRect& room) {
  const auto failure = [&](const QString& why) {
    return testing::AssertionFailure() << "\"" << text.toStdString() << "\" " << why.toStdString();
  };
  if (!widget->isVisible()) return failure(QStringLiteral("is hidden"));
  if (needed.width() > room.width() || needed.height() > room.height()) {
    return failure(QStringLiteral("needs %1 and has %2").arg(size(needed), size(room)));
  }
  if (!widget->visibleRegion().boundingRect().contains(needed)) {
    return failure(QStringLiteral("is cut by its parents: it needs %1 at %2,%3 and shows %4")
                       .arg(size(needed))
                       .arg(needed.x())
                       .arg(needed.y())
                       .arg(size(widget->visibleRegion().boundingRect())));
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult shown(const QLabel* label) {
  const QRect room = label->contentsRect();
  const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
  return shown(label, label->text(), label->fontMetrics().boundingRect(room, flags, label->text()), room);
}

class TextsFit : public testing::Test {
 protected:
  // A folder of 90 days written elsewhere, so that the day rail scrolls as a used journal's does,
  // then one entry written in the window.
  void SetUp() override {
    ASSERT_TRUE(m_.home.isValid());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const qint64 today = QDate::currentDate().startOfDay(zone).toMSecsSinceEpoch();
    for (int day = 1; day <= 90; ++day) {
      const qint64 at = today - day * 86'400'000LL + 9 * 3'600'000LL;
      QFile file(m_.home.filePath("journal/" + NuvraArchive::dayFilePath(at, zone, "Journal/")));
      ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(NuvraArchive::serializeDay({{newEntryId(), at, "written elsewhere"}}, at, zone).toUtf8());
    }
    ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m_, "written in the window"));
    ASSERT_EQ(m_.store->entries().size(), 91);
    ASSERT_EQ(m_.window->size(), QSize(1100, 720)) << "the window's default size";
  }
  void TearDown() override { delete m_.window; }

  // Records a disk version of the two newest entries, as an outside edit of their day files would.
  void twoConflicts() {
    NuvraStore::ConflictFacade* conflicts = m_.store->conflictsFacade();
    ASSERT_TRUE(conflicts);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const JournalEntry& entry : m_.store->entries().mid(0, 2)) {
      conflicts->record(entry.id.toStdString(), std::nullopt, ("sha256:" + entry.id).toStdString(),
                        (entry.body + " and more on disk").toStdString(), entry.createdAt, now + 1000);
    }
    m_.store->refreshConflicts();
  }

  e2e::MountedApp m_;
};

}  // namespace

TEST_F(TextsFit, TheConflictBannerSaysHowManyWait) {
  ASSERT_NO_FATAL_FAILURE(twoConflicts());
  ConflictBanner* banner = m_.window->conflictBanner();
  ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible() && banner->text() == "2 conflicts to review"; }, kTextsWaitMs));
  QTest::qWait(100);  // the sidebar lays the banner out
  const int width = banner->width();
  EXPECT_GE(banner->height(), banner->heightForWidth(width));
  EXPECT_TRUE(shown(banner, banner->text(), banner->neededTextRect(width).translated(banner->textRect(width).topLeft()),
                    banner->textRect(width)));
}

TEST_F(TextsFit, EveryRevisionRowShowsWhoWhetherCurrentAndWhen) {
  ASSERT_NO_FATAL_FAILURE(twoConflicts());
  // The window's entry ("You", current, under the disk version) and one taken in ("On disk" twice).
  for (const JournalEntry& entry : m_.store->entries().mid(0, 2)) {
    SCOPED_TRACE(entry.body.toStdString());
    m_.app->app().setRevisionHistoryEntry(entry);
    RevisionHistorySheet* sheet = m_.window->historySheet();
    ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
    QTest::qWait(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->rows().size() == 2; }, kTextsWaitMs));
    for (RevisionRow* row : sheet->rows()) {
      for (const QLabel* label : {row->originLabel(), row->timeLabel()}) EXPECT_TRUE(shown(label));
    }
    EXPECT_TRUE(shown(sheet->rows()[1]->currentMark())) << "the earlier version is the entry's text";
    m_.app->app().setRevisionHistoryEntry(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_.window->historySheet(); }, kTextsWaitMs));
  }
}

TEST_F(TextsFit, TheQuickEntryPlaceholderAndTheReadingProgress) {
  m_.app->quickEntry().show();
  ostrel::shell::QuickAddPanel* panel = m_.app->quickEntry().panel();
  ASSERT_TRUE(panel && QTest::qWaitForWindowExposed(panel->window()));
  QTest::qWait(100);
  EXPECT_TRUE(shown(panel->field()->placeholder()));
  m_.app->quickEntry().hide();

  // The widest progress a ten-year journal reads out, in the sidebar of the window.
  ReadingNote* note = m_.window->railReadingNote();
  note->setText(QStringLiteral("Reading day files\u2026 3,650 of 3,650"));
  note->show();
  QTest::qWait(100);
  EXPECT_TRUE(shown(note));
}

TEST_F(TextsFit, EverySearchHintOfTheSidebarIsShownWhole) {
  ostrel::shell::SidebarSearchField* field = m_.window->suiteSidebar()->searchField();
  field->focusField();
  QTest::keyClicks(field->lineEdit(), QStringLiteral("before"));
  ostrel::shell::SuggestionList* list = field->suggestionList();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->count() > 0; }, kTextsWaitMs));
  QTest::qWait(100);  // the sidebar lays the list out
  e2e::keepPicture(m_.window->grab().toImage(), QStringLiteral("search-hint"));
  for (int i = 0; i < list->count(); ++i) {
    ostrel::shell::SuggestionRow* row = list->rowAt(i);
    for (const ostrel::shell::SuggestionRow::Piece& piece : row->pieces(row->width())) {
      const QRect needed = QFontMetrics(piece.font).boundingRect(piece.rect, Qt::AlignLeft | Qt::TextWordWrap, piece.text);
      EXPECT_TRUE(shown(row, piece.text, needed, row->rect().marginsRemoved(QMargins(0, 0, 16, 0))));
    }
  }
}
