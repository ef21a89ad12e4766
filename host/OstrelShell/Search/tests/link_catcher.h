// Takes the task and wiki links the app hands the system, in place of the programs that own them.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace ostrel::shell::testing {

class LinkCatcher : public QObject {
  Q_OBJECT

 public:
  LinkCatcher() {
    for (const char* scheme : {"bwtasks", "bwwiki"}) QDesktopServices::setUrlHandler(scheme, this, "take");
  }
  ~LinkCatcher() override {
    for (const char* scheme : {"bwtasks", "bwwiki"}) QDesktopServices::unsetUrlHandler(scheme);
  }

  QList<QUrl> taken;

 public slots:
  void take(const QUrl& url) { taken.append(url); }
};

}  // namespace ostrel::shell::testing
