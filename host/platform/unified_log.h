// One channel of the system log, named by a subsystem and a category; messages go out as critical.
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace ostrel::platform {

class UnifiedLogger {
 public:
  // The Qt logging category is "<subsystem>.<category>".
  UnifiedLogger(const char* subsystem, const char* category);

  UnifiedLogger(const UnifiedLogger&) = delete;
  UnifiedLogger& operator=(const UnifiedLogger&) = delete;

  void error(const QString& message) const;

 private:
  const QByteArray name_;  // must outlive category_, which keeps a pointer to it
  const QLoggingCategory category_;
};

}  // namespace ostrel::platform
