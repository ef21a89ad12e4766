// Today's page of a journal window: one scrolling column with the composer's place on top and,
// below it, the whole journal as a stream of days, newest first. The days follow every change of
// the store.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QTimeZone>

#include "Nuvra/App/app_model.h"
#include "platform/clock.h"

class QVBoxLayout;

namespace nuvra {

class EntryStream;
class NuvraStore;

class TodayStream : public QScrollArea {
  Q_OBJECT

 public:
  // `app` must outlive the stream; `now` is its clock.
  TodayStream(AppModel& app, ostrel::platform::NowMs now, QWidget* parent = nullptr);

  // The journal shown and the zone its days are local to. The store must outlive the stream or be
  // replaced first.
  void setStore(NuvraStore* store, const QTimeZone& zone);

  // Places `composer` above the stream, in the place kept for it; the stream owns it.
  void setComposer(QWidget* composer);

  EntryStream* entryStream() const { return stream_; }

 private:
  void showDays();
  void fillViewport();

  AppModel& app_;
  ostrel::platform::NowMs now_;
  QPointer<NuvraStore> store_;
  QTimeZone zone_;
  QMetaObject::Connection storeConnection_;
  QVBoxLayout* composerSlot_;
  EntryStream* stream_;
};

}  // namespace nuvra
