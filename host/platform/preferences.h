// The user's defaults as one object that says when a value changes, so that every view showing a
// setting follows a change made anywhere in the app at once. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include "platform/defaults.h"

namespace ostrel::platform {

class Preferences final : public QObject {
  Q_OBJECT

 public:
  // `defaults` must outlive the preferences.
  explicit Preferences(Defaults& defaults, QObject* parent = nullptr) : QObject(parent), defaults_(defaults) {}

  // An invalid QVariant when the key holds nothing.
  QVariant value(const QString& key) const { return defaults_.value(key); }
  // Both announce a change of what the key holds, and only a change.
  void setValue(const QString& key, const QVariant& value);
  void remove(const QString& key);

 signals:
  void changed(const QString& key);

 private:
  Defaults& defaults_;
};

}  // namespace ostrel::platform
