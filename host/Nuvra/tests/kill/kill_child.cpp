// The app as a user runs it, for the kill tests, killed by them at a moment they choose:
//   nuvra_kill_child <data-location> <folder> <composer|panel|tray> <read|rewrite>
// Once its folder is being read ("read"), or as soon as the read is shown ("rewrite"), it writes
// one entry into the field named and commits it as the user would, then prints
// "ack <body>" once the field is empty again, and runs on until killed.
#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Chrome/menu_bar_capture_field.h"
#include "OstrelShell/Chrome/menu_bar_popover.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "OstrelShell/Forms/capture_field.h"

namespace {

using namespace nuvra;

// Writes `body` into the field and commits it; true once the field is empty again.
bool commit(NuvraApp& app, nuvra::JournalWindow& window, const QByteArray& field, const QString& body) {
  if (field == "composer") {
    app.app().setDraft(body);
    auto* save = window.findChild<QPushButton*>(QStringLiteral("composerSave"));
    if (!save) return false;
    save->click();
    return app.app().draft().isEmpty();
  }
  if (field == "panel") {
    app.quickEntry().show();
    ostrel::shell::QuickAddPanel* panel = app.quickEntry().panel();
    QTest::keyClicks(panel->field()->editor(), body);
    panel->commit();
    return panel->field()->text().isEmpty();
  }
  if (!app.tray()) return false;
  ostrel::shell::MenuBarCaptureField* capture = app.tray()->view().popover()->captureField();
  QTest::keyClicks(capture->editor(), body);
  QTest::keyClick(capture->editor(), Qt::Key_Return, Qt::ControlModifier);
  return capture->text().isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: nuvra_kill_child <data-location> <folder> <composer|panel|tray> <read|rewrite>\n");
    return 2;
  }
  const QString data = QString::fromLocal8Bit(argv[1]);
  const QByteArray field = argv[3], when = argv[4];
  // One settings file, as the app keeps it: the drafts and the saves not yet stored live there.
  QSettings settings(data + "/nuvra.conf", QSettings::IniFormat);
  ostrel::platform::SettingsDefaults defaults(data + "/nuvra.conf");
  defaults.setValue("nuvra.folderMount", QString::fromLocal8Bit(argv[2]));
  defaults.sync();

  NuvraEnvironment environment{&settings, &defaults, data, {"nuvra"}, QTimeZone::utc()};
  environment.systemTrayAvailable = [] { return true; };
  NuvraApp app(application, environment);
  app.finishLaunching();
  JournalWindow* window = app.makeWindow(std::nullopt);
  window->show();
  JournalFace& store = *app.defaultSession().primaryStore;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, window, [&] {
    if (when == "rewrite" && store.readingFolder()) return;
    poll.stop();
    const QString body = QStringLiteral("saved from the %1 while %2 %3")
                             .arg(QString::fromLatin1(field), store.readingFolder() ? "reading" : "rewriting")
                             .arg(store.nowMs());
    if (!commit(app, *window, field, body)) {
      std::fprintf(stderr, "the %s did not take the entry\n", field.constData());
      std::exit(3);
    }
    std::printf("ack %s\n", qPrintable(body));
    std::fflush(stdout);
  });
  poll.start(when == "rewrite" ? 1 : 20);
  return application.exec();
}
