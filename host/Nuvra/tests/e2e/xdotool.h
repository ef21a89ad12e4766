// The end-to-end tests' hands on the X display. Every call has a time limit, so that a hung xdotool
// fails its step at once instead of running into the whole test's limit.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace nuvra::e2e {

inline constexpr int kXdotoolMs = 30'000;

// Runs xdotool with `arguments` in `process`; false when it did not end within the limit.
inline bool runXdotool(const QStringList& arguments, QProcess& process) {
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start("xdotool", arguments);
  if (process.waitForFinished(kXdotoolMs)) return process.exitStatus() == QProcess::NormalExit;
  process.kill();
  process.waitForFinished();
  return false;
}

// True when xdotool ran `arguments` and ended with 0 within the limit.
inline bool xdotool(const QStringList& arguments) {
  QProcess process;
  return runXdotool(arguments, process) && process.exitCode() == 0;
}

// The ids of the windows whose title is exactly `title`; with `visibleOnly`, only the mapped ones.
inline QStringList windowsNamed(const QString& title, bool visibleOnly = false) {
  QStringList arguments{"search"};
  if (visibleOnly) arguments << "--onlyvisible";
  arguments << "--name" << "^" + QRegularExpression::escape(title) + "$";
  QProcess process;
  if (!runXdotool(arguments, process)) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace nuvra::e2e
