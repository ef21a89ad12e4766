/*
 * Joins the two names with a dot into a Qt logging category and writes messages to it unquoted.
 */
#include "platform/unified_log.h"

namespace ostrel::platform {

UnifiedLogger::UnifiedLogger(const char* subsystem, const char* category)
    : name_(QByteArray(subsystem) + '.' + category), category_(name_.constData()) {}

void UnifiedLogger::error(const QString& message) const {
  qCCritical(category_).noquote() << message;
}

}  // namespace ostrel::platform
