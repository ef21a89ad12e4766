// Takes the links of `schemes` the app hands the system, in place of the programs that own them: by
// default the task and wiki links.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace ostrel::shell::testing {

class LinkCatcher : public QObject {
  Q_OBJECT

 public:
  explicit LinkCatcher(QStringList schemes = {"bwtasks", "bwwiki"}) : schemes_(std::move(schemes)) {
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "take");
  }
  ~LinkCatcher() override {
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }

  QList<QUrl> taken;

 public slots:
  void take(const QUrl& url) { taken.append(url); }

 private:
  QStringList schemes_;
};

}  // namespace ostrel::shell::testing
