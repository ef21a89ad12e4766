// Test support: every test binary that links OstrelTestApp runs its tests inside one QCoreApplication.
#pragma once

#include <QString>
#include <QTest>
#include <functional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace ostrel::testing {

// Processes events until `done` holds or `timeoutMs` passes; true when `done` held.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  return QTest::qWaitFor(done, timeoutMs);
}

}  // namespace ostrel::testing
