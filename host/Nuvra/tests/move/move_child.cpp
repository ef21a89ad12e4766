// The app's workspace session, for the move tests, ended by them while a journal's day files move:
//   nuvra_move_child <data-location> <journal-id> <new-name>
// It opens the default workspace (its folder is in <data-location>/nuvra.conf), renames the journal
// as the manage-journals sheet does, prints "renamed" and runs on until killed.
#include <QCoreApplication>

#include <cstdio>

#include "Nuvra/App/nuvra_session.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: nuvra_move_child <data-location> <journal-id> <new-name>\n");
    return 2;
  }
  const QString data = QString::fromLocal8Bit(argv[1]);
  ostrel::platform::SettingsDefaults defaults(data + "/nuvra.conf");
  const nuvra::NuvraSession session =
      nuvra::makeSession("default", {&defaults, data, {"nuvra"}, QTimeZone::utc()});
  if (const auto renamed = session.journals->rename(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
      !renamed) {
    std::fprintf(stderr, "not renamed: %s\n", qPrintable(renamed.error()));
    return 3;
  }
  std::printf("renamed\n");
  std::fflush(stdout);
  return application.exec();
}
