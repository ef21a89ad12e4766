// NotificationCenter: named process-wide notifications with a map of user info, delivered to every
// observer at once, in the order the observers connected. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ostrel::platform {

class NotificationCenter final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The process's shared centre, made on first use.
  static NotificationCenter& defaultCenter();

  // Delivers the notification to every observer before it returns.
  void post(const QString& name, const QVariantMap& userInfo) { emit posted(name, userInfo); }

 signals:
  // Observers connect with a context object, so that their release removes them.
  void posted(const QString& name, const QVariantMap& userInfo);
};

}  // namespace ostrel::platform
