// What a shell application knows of updates: whether they are offered, the automatic-check switch,
// and a check the user asks for. Main thread only.
#pragma once

namespace ostrel::shell {

class SuiteUpdater {
 public:
  virtual ~SuiteUpdater() = default;
  virtual bool supportsUpdates() const = 0;
  virtual bool automaticChecksEnabled() const = 0;
  virtual void setAutomaticChecksEnabled(bool enabled) = 0;
  virtual void checkForUpdates() = 0;
};

// Where no updates are offered: the switch always reads off, and a check does nothing.
class NoopUpdater final : public SuiteUpdater {
 public:
  bool supportsUpdates() const override { return false; }
  bool automaticChecksEnabled() const override { return false; }
  void setAutomaticChecksEnabled(bool) override {}
  void checkForUpdates() override {}
};

}  // namespace ostrel::shell
