// The read-only page of one day of the window's journal: its entries in the entry stream and, once
// more than 24 hours have passed since the day's latest entry, the banner "This day is frozen —
// written and sealed." above them. It has no composer. A day without entries draws nothing.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QTimeZone>

#include "Nuvra/State/app_model.h"
#include "platform/clock.h"

namespace nuvra {

class EntryStream;
class JournalFace;

class FrozenDayView : public QScrollArea {
  Q_OBJECT

 public:
  // `app` must outlive the view; `now` is its clock.
  FrozenDayView(AppModel& app, ostrel::platform::NowMs now, QWidget* parent = nullptr);

  // The journal shown and the zone its days are local to; the store must outlive the view or be
  // replaced first.
  void setStore(JournalFace* store, const QTimeZone& zone);
  // The zone the days are local to from now on: the system's changed.
  void setZone(const QTimeZone& zone);
  // Any instant of the day to show.
  void setDate(qint64 dateMs);
  qint64 date() const { return date_; }

  QWidget* banner() const { return banner_; }
  EntryStream* entryStream() const { return stream_; }

 private:
  void redraw();

  ostrel::platform::NowMs now_;
  QPointer<JournalFace> store_;
  QTimeZone zone_;
  QMetaObject::Connection storeConnection_;
  qint64 date_ = 0;
  QWidget* banner_;
  EntryStream* stream_;
};

}  // namespace nuvra
