// A new user's first entry, end to end: the app started on a mounted folder, an entry typed and
// saved with Ctrl+Return, found in today's day file and in the workspace database; then the day
// file edited by another program, and the window showing the new text.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/tests/e2e/database_bodies.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "OstrelShell/Editor/markdown_editor.h"

using namespace nuvra;

namespace {

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool windowShows(const QWidget& window, const QString& text) {
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (label->isVisible() && label->text().contains(text)) return true;
  return false;
}

TEST(FirstEntry, SavedToTheDayFileAndTheDatabaseAndOutsideEditsShowInTheWindow) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("Walked to the river #outside")));
  QTemporaryDir& home = m.home;
  const QString& folder = m.folder;
  JournalWindow* window = m.window;
  ostrel::shell::MarkdownEditor* editor = m.editor;
  EXPECT_TRUE(editor->markdown().isEmpty());

  const QDate today = QDate::currentDate();
  const QString dayFile = folder + QStringLiteral("/Journal/%1/%2/%3_log.md")
                                       .arg(today.year(), 4, 10, QLatin1Char('0'))
                                       .arg(today.month(), 2, 10, QLatin1Char('0'))
                                       .arg(today.toString(QStringLiteral("yyyyMMdd")));
  EXPECT_TRUE(readAll(dayFile).contains(QStringLiteral("Walked to the river #outside"))) << dayFile.toStdString();
  EXPECT_EQ(e2e::databaseBodies(home.filePath("data/Brackwheel/workspace.wheel")),
            QStringList{QStringLiteral("Walked to the river #outside")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return windowShows(*window, QStringLiteral("Walked to the river")); }, 30'000));

  // Another program saves the file the way editors do: a new file renamed over the old one.
  QString text = readAll(dayFile);
  text.replace(QStringLiteral("Walked to the river"), QStringLiteral("Walked to the sea"));
  QSaveFile outside(dayFile);
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write(text.toUtf8());
  ASSERT_TRUE(outside.commit());
  EXPECT_TRUE(QTest::qWaitFor([&] { return windowShows(*window, QStringLiteral("Walked to the sea")); }, 30'000));

  window->close();
  m.app.reset();
}

}  // namespace
