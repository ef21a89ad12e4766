/*
 * Each write reaches the defaults before `changed` goes out, so a slot that reads the key back
 * sees the new state.
 */
#include "platform/preferences.h"

namespace ostrel::platform {

void Preferences::setValue(const QString& key, const QVariant& value) {
  const QVariant before = defaults_.value(key);
  defaults_.setValue(key, value);
  if (before != value) emit changed(key);
}

void Preferences::remove(const QString& key) {
  const bool held = defaults_.value(key).isValid();
  defaults_.remove(key);
  if (held) emit changed(key);
}

}  // namespace ostrel::platform

#include "moc_preferences.cpp"
