#include "Nuvra/Views/today_stream.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/entry_stream.h"

namespace nuvra {

TodayStream::TodayStream(AppModel& app, ostrel::platform::NowMs now, QWidget* parent)
    : QScrollArea(parent),
      app_(app),
      now_(std::move(now)),
      composerSlot_(new QVBoxLayout),
      stream_(new EntryStream(app)) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* column = new QWidget;
  column->setMaximumWidth(720);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(24);
  composerSlot_->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(composerSlot_);
  layout->addWidget(stream_);
  layout->addStretch(1);
  centre->addStretch(1);
  centre->addWidget(column, 100);
  centre->addStretch(1);
  setWidget(page);

  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TodayStream::fillViewport);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TodayStream::fillViewport);
  showDays();
}

void TodayStream::setStore(NuvraStore* store, const QTimeZone& zone) {
  disconnect(storeConnection_);
  store_ = store;
  zone_ = zone;
  if (store_) storeConnection_ = connect(store_, &NuvraStore::changed, this, &TodayStream::showDays);
  showDays();
}

void TodayStream::setComposer(QWidget* composer) { composerSlot_->addWidget(composer); }

void TodayStream::showDays() {
  const qint64 nowMs = now_();
  stream_->setDays(store_ ? store_->days(zone_, nowMs) : QList<EntryDay>{}, nowMs);
}

void TodayStream::fillViewport() {
  const QScrollBar* bar = verticalScrollBar();
  if (stream_->hasMore() && bar->maximum() - bar->value() < viewport()->height()) {
    stream_->showMore();
  }
}

}  // namespace nuvra
