// The update framework the shell's updater drives: it starts once with a delegate it asks for the
// feed address, keeps the automatic-check switch and its own settings, checks on request and tells
// the user the outcome in its own windows. Main thread only.
#pragma once

#include <QString>

namespace ostrel::platform {

class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate();
  // The feed address to check, asked afresh before every check; empty when there is none.
  virtual QString feedURLString() const = 0;
};

class UpdateFramework {
 public:
  virtual ~UpdateFramework();
  // Starts the update cycle; `delegate` must outlive the framework. Called once.
  virtual void start(UpdaterDelegate& delegate) = 0;
  virtual bool automaticallyChecksForUpdates() const = 0;
  // Kept by the framework across launches.
  virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
  // A check the user asked for: its outcome, whatever it is, is shown.
  virtual void checkForUpdates() = 0;
};

}  // namespace ostrel::platform
