// Today's tag chips, end to end: a row drawn anew while another view shows is back on Today with
// its chips drawn in it.
#include <QAbstractButton>
#include <QDateTime>
#include <QDirIterator>
#include <QSaveFile>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/today_stream.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "Nuvra/tests/e2e/window_pixels.h"
#include "OstrelShell/Fairglow/fairglow.h"

using namespace nuvra;
namespace Fairglow = ostrel::shell::Fairglow;

namespace {

EntryRow* todaysRow(JournalWindow* window) {
  const QList<EntryDayView*> days = window->todayStream()->entryStream()->dayViews();
  return days.isEmpty() || days.first()->rows().isEmpty() ? nullptr : days.first()->rows().first();
}

// Every chip of `row` shown inside its row, its tag readable on the window's pixels.
bool chipsDrawn(JournalWindow* window, EntryRow* row, int count) {
  const QList<QAbstractButton*> chips = row->chips();
  if (chips.size() != count) return false;
  for (QAbstractButton* chip : chips) {
    if (!chip->isVisible() || !chip->parentWidget()->rect().contains(chip->geometry())) return false;
    if (e2e::inkContrast(window, chip) < 4.5) return false;
  }
  return true;
}

// Another program changes the text of the entry in its day file, as editors save.
void editOutside(e2e::MountedApp& m) {
  QDirIterator found(m.folder + QStringLiteral("/Journal"), {QStringLiteral("*_log.md")}, QDir::Files,
                     QDirIterator::Subdirectories);
  ASSERT_TRUE(found.hasNext());
  const QString path = found.next();
  QString text = e2e::dayFileText(path);
  ASSERT_TRUE(text.contains(QStringLiteral("river")));
  QSaveFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text.replace(QStringLiteral("river"), QStringLiteral("sea")).toUtf8());
  ASSERT_TRUE(out.commit());
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.store->entries().first().body.contains(QStringLiteral("sea")); }, 30'000));
}

// Dark picked in the settings window, and taken by today's row while it is hidden.
void switchToDark(e2e::MountedApp& m) {
  ASSERT_NO_FATAL_FAILURE(e2e::pickAppearance(m, ostrel::shell::ThemeOverride::dark));
  const QColor faint = Fairglow::color(Fairglow::ColorName::fgFaint, Fairglow::Scheme::dark);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return todaysRow(m.window)->timeLabel()->palette().color(QPalette::WindowText) == faint; }, 30'000));
}

TEST(TagChips, ARowRedrawnWhileAnotherViewShowsHasItsChipsBackOnToday) {
  const struct {
    const char* name;
    NuvraView away;
    std::function<void(e2e::MountedApp&)> change;
  } cases[] = {
      {"edited outside while Activity shows", NuvraView::activity(), editOutside},
      {"edited outside while a past day shows", NuvraView::day(QDateTime::currentMSecsSinceEpoch() - 86'400'000),
       editOutside},
      {"an appearance switch while Activity shows", NuvraView::activity(), switchToDark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::MountedApp m;
    ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("Walked to the river #outside #weather")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return todaysRow(m.window) && chipsDrawn(m.window, todaysRow(m.window), 2); }, 30'000));
    QTest::qWait(1'200);  // past the window in which the mount takes changes for its own writes

    m.app->app().setView(c.away);
    ASSERT_NO_FATAL_FAILURE(c.change(m));
    m.app->app().setView(NuvraView::today());
    ASSERT_NE(todaysRow(m.window), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chipsDrawn(m.window, todaysRow(m.window), 2); }, 5'000));
    m.window->close();
    m.app.reset();
  }
}

}  // namespace
