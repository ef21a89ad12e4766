/*
 * Builds the shared centre as a function-local static on the first call.
 */
#include "platform/notification_center.h"

namespace ostrel::platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

}  // namespace ostrel::platform

#include "moc_notification_center.cpp"
