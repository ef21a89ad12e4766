// User defaults: small values kept across launches under fixed keys.
#pragma once

#include <QHash>
#include <QSettings>
#include <QVariant>

namespace ostrel::platform {

class Defaults {
 public:
  virtual ~Defaults() = default;
  // An invalid QVariant when the key holds nothing.
  virtual QVariant value(const QString& key) const = 0;
  virtual void setValue(const QString& key, const QVariant& value) = 0;
  virtual void remove(const QString& key) = 0;
  // Writes what changed to the disk now, where the defaults live on one; false when that failed.
  virtual bool sync() { return true; }
};

// The user's settings store of the application (QSettings with the application's names), or the
// settings file at a path (what a restart of the app reads again; for tests).
class SettingsDefaults final : public Defaults {
 public:
  SettingsDefaults() = default;
  explicit SettingsDefaults(const QString& path) : settings_(path, QSettings::IniFormat) {}
  QVariant value(const QString& key) const override { return settings_.value(key); }
  void setValue(const QString& key, const QVariant& value) override { settings_.setValue(key, value); }
  void remove(const QString& key) override { settings_.remove(key); }
  bool sync() override {
    settings_.sync();
    return settings_.status() == QSettings::NoError;
  }

 private:
  QSettings settings_;
};

// Defaults that live only as long as the object; for tests.
class MemoryDefaults final : public Defaults {
 public:
  QVariant value(const QString& key) const override { return values_.value(key); }
  void setValue(const QString& key, const QVariant& value) override { values_.insert(key, value); }
  void remove(const QString& key) override { values_.remove(key); }

 private:
  QHash<QString, QVariant> values_;
};

}  // namespace ostrel::platform
