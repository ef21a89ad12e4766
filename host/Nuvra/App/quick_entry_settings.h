// The "Quick Entry" tab of the settings: the chord of the global hot key (the first chord typed;
// a chord the app refuses is said on the status line and leaves the stored one as it was), "Reset
// to Ctrl+Alt+Space", "Turn off", and one status line saying whether the chord works, with a Copy
// button for the command a desktop shortcut can run where the app cannot set one. A change takes
// effect at once.
#pragma once

#include <QWidget>

#include "platform/preferences.h"

class QKeySequenceEdit;
class QLabel;
class QPushButton;

namespace nuvra {

class QuickEntryController;

class QuickEntrySettings : public QWidget {
  Q_OBJECT

 public:
  // Both must outlive the tab.
  QuickEntrySettings(QuickEntryController& controller, ostrel::platform::Preferences& preferences,
                     QWidget* parent = nullptr);

  QKeySequenceEdit* keyEdit() const { return keyEdit_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* turnOffButton() const { return turnOff_; }
  QLabel* statusLine() const { return status_; }
  QPushButton* copyButton() const { return copy_; }

 private:
  void takeTypedKey();
  void showStatus();
  void showStoredKey();

  QuickEntryController& controller_;
  ostrel::platform::Preferences& preferences_;
  QKeySequenceEdit* keyEdit_;
  QPushButton* reset_;
  QPushButton* turnOff_;
  QLabel* status_;
  QPushButton* copy_;
};

}  // namespace nuvra
