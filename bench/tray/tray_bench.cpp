// The tray icon's click on a journal of 36,500 entries (ten years of ten a day, made here): from the
// click to the popover of today's entries painted, and back. Runs headless unless a platform is
// named. Target: under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "Nuvra/App/tray_controller.h"
#include "Nuvra/Store/journal_face.h"
#include "bench/ten_years.h"
#include "OstrelShell/Chrome/menu_bar_popover.h"
#include "platform/manual_queue.h"
#include "platform/notification_center.h"

namespace {

using namespace nuvra;

constexpr qint64 kTrayBenchNow = 1'765'290'000'000;  // 2025-12-09, mid-afternoon in Europe

struct TrayJournal {
  ostrel::platform::ManualQueue timers{kTrayBenchNow};
  ostrel::platform::NotificationCenter center;
  std::shared_ptr<JournalFace> store;

  TrayJournal() {
    store = makeJournal(bench::tenYearsOfEntries(kTrayBenchNow), nullptr, QTimeZone::systemTimeZone(),
                        NuvraStoreServices{[this] { return timers.nowMs(); }, &timers, &center});
  }
};

void BM_ClickToPopoverPainted(benchmark::State& state) {
  TrayJournal journal;
  TrayController tray(journal.store, [&] { return journal.timers.nowMs(); },
                      {[](const QString&) {}, [] {}, [] {}, [] {}});
  for (auto _ : state) {
    tray.togglePopover();  // what a click on the icon does
    QCoreApplication::sendPostedEvents();
    tray.view().repaint();
    state.PauseTiming();
    tray.togglePopover();
    QCoreApplication::sendPostedEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = double(tray.view().popover()->rows().size());
}
BENCHMARK(BM_ClickToPopoverPainted)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

}  // namespace
