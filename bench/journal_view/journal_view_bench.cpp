// Today's stream over ten years of entries (3,650 days of 10, made here): opening it to its first
// paint, and its redraw after one save. Runs headless unless a platform is named.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "Nuvra/Store/nuvra_store.h"
#include "bench/ten_years.h"
#include "Nuvra/Views/today_stream.h"
#include "platform/manual_queue.h"

namespace {

using namespace nuvra;

constexpr qint64 kNow = 1'765'290'000'000;  // 2025-12-09, mid-afternoon in Europe

struct Journal {
  AppModel app;
  ostrel::platform::ManualQueue timers{kNow};
  ostrel::platform::NotificationCenter center;
  std::unique_ptr<NuvraStore> store;

  Journal() {
    store = std::make_unique<NuvraStore>(bench::tenYearsOfEntries(kNow), nullptr, QTimeZone::systemTimeZone(),
                                         NuvraStoreServices{[this] { return timers.nowMs(); }, &timers, &center});
  }

  ostrel::platform::NowMs clock() {
    return [this] { return timers.nowMs(); };
  }
};

// Lays out and paints what is pending, as the event loop would before the next frame.
void settle(QWidget& widget) {
  QCoreApplication::sendPostedEvents();
  widget.repaint();
}

void BM_OpenToFirstPaint(benchmark::State& state) {
  Journal journal;
  for (auto _ : state) {
    TodayStream today(journal.app, journal.clock());
    today.resize(1100, 720);
    today.setStore(journal.store.get(), nullptr, QTimeZone::systemTimeZone());
    today.show();
    settle(today);
  }
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_RedrawAfterOneSave(benchmark::State& state) {
  Journal journal;
  TodayStream today(journal.app, journal.clock());
  today.resize(1100, 720);
  today.setStore(journal.store.get(), nullptr, QTimeZone::systemTimeZone());
  today.show();
  QCoreApplication::processEvents();
  settle(today);
  for (auto _ : state) {
    journal.timers.advance(1000);
    journal.store->save(QStringLiteral("One more line. #tag"), journal.timers.nowMs());
    settle(today);
  }
}
BENCHMARK(BM_RedrawAfterOneSave)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

}  // namespace
