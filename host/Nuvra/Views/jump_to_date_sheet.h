// The jump-to-date sheet: a calendar to pick any date, "Cancel" (Escape) and "Go" (Ctrl+Return),
// which shows that day in every journal window.
#pragma once

#include <QDate>

#include "Nuvra/State/app_model.h"
#include "OstrelShell/Chrome/os_sheet.h"

class QCalendarWidget;
class QPushButton;

namespace nuvra {

class JumpToDateSheet : public ostrel::shell::OsSheet {
  Q_OBJECT

 public:
  // The calendar starts at `today`; `app` must outlive the sheet.
  JumpToDateSheet(AppModel& app, QDate today, QWidget* parent = nullptr);

  QCalendarWidget* calendar() const { return calendar_; }
  QPushButton* goButton() const { return go_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Sets the view to the start of the chosen day, then closes.
  void go();

 private:
  AppModel& app_;
  QCalendarWidget* calendar_;
  QPushButton* go_;
  QPushButton* cancel_;
};

}  // namespace nuvra
