// The longest stretch the main thread goes without coming back to its event loop when a draft is
// one unbroken run of letters (a pasted blob, a long link, a log line), in this process with the
// user's defaults in a settings file as the program keeps them:
// - the start with such a draft kept for the composer, up to the window shown and styled;
// - `nuvra --quick-entry` with such a draft kept for the panel: the start, the window and the panel
//   shown;
// - a save of 199,000 letters from the panel over the window (Ctrl+Return), up to the panel closed,
//   the entry stored and shown;
// - in the window shown with such a draft and its composer focused: a key typed at the draft's end,
//   up to the text restyled and the draft kept; and the caret left blinking over it.
// Target: the window and the panel answer within a frame or two whatever the text's length. The
// draft of 100 letters is the reference: the start's own stop, whatever the draft.
//
// Counters, the longest over the runs: longest_gap_ms in wall time, longest_gap_cpu_ms in the main
// thread's own processor time (on a busy machine the wall time also counts the turns the thread
// waited for a core); shown_ms, from the start (or the save or key) to the window or panel shown (or
// closed, or the key in the draft).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "Nuvra/App/kept_draft.h"
#include "Nuvra/App/main_thread_gaps.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "OstrelShell/Editor/markdown_editor.h"

namespace {

using namespace nuvra;

constexpr int kSettleMs = 400;  // past the settled restyle and the first layouts
constexpr int kKeptMs = 1500;   // past the restyle, the draft kept and a caret blink or two
constexpr int kLimitMs = 10 * 60 * 1000;

QString unbrokenRun(qsizetype length) {
  static const QString letters = QStringLiteral("QWxhZGRpbjpvcGVuIHNlc2FtZQ");
  QString text;
  text.reserve(length);
  while (text.size() < length) text += letters;
  text.truncate(length);
  return text;
}

struct Longest {
  MainThreadGaps::Gap gap;
  double shownMs = 0;

  void add(const MainThreadGaps::Gap& run, double runShownMs) {
    gap.wallMs = std::max(gap.wallMs, run.wallMs);
    gap.cpuMs = std::max(gap.cpuMs, run.cpuMs);
    shownMs = std::max(shownMs, runShownMs);
  }

  void report(benchmark::State& state) const {
    state.counters["longest_gap_ms"] = gap.wallMs;
    state.counters["longest_gap_cpu_ms"] = gap.cpuMs;
    state.counters["shown_ms"] = shownMs;
  }
};

// A new user's home whose settings file keeps `draft` under `key`; empty keeps nothing.
struct Home {
  QTemporaryDir dir;
  std::unique_ptr<QSettings> settings;
  std::unique_ptr<ostrel::platform::SettingsDefaults> defaults;

  Home(const QString& key, const QString& draft) {
    const QString file = dir.filePath("nuvra.conf");
    if (!draft.isEmpty()) {
      ostrel::platform::SettingsDefaults before(file);
      before.setValue(key, draft);
      before.sync();
    }
    settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    defaults = std::make_unique<ostrel::platform::SettingsDefaults>(file);
  }

  NuvraEnvironment environment() {
    NuvraEnvironment environment{settings.get(), defaults.get(), dir.filePath("data"), {"nuvra"}};
    environment.makeHotKey = nullptr;
    environment.systemTrayAvailable = [] { return false; };
    return environment;
  }
};

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < kLimitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

// The program's start as main() makes it.
std::unique_ptr<NuvraApp> launch(Home& home) {
  auto app = std::make_unique<NuvraApp>(*qApp, home.environment());
  app->finishLaunching();
  return app;
}

// Its first window, shown at one size for every case.
JournalWindow* showWindow(NuvraApp& app) {
  JournalWindow* window = app.makeWindow(std::nullopt);
  window->resize(1100, 720);
  window->show();
  return window;
}

// The start with a kept draft up to its window shown; with `panel`, the quick-entry panel shown over the window.
void start(benchmark::State& state, const QString& key, bool panel) {
  const QString draft = unbrokenRun(state.range(0));
  Longest longest;
  for (auto _ : state) {
    Home home(key, draft);
    MainThreadGaps gaps;
    QElapsedTimer clock;
    clock.start();
    auto app = launch(home);
    JournalWindow* window = showWindow(*app);
    if (panel) app->quickEntry().show();
    QWidget* shown = panel ? app->quickEntry().window() : window;
    if (!QTest::qWaitForWindowExposed(shown, kLimitMs)) return state.SkipWithError("nothing shows");
    const double shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QTest::qWait(kSettleMs);
    gaps.stop();
    const QString held = panel ? app->quickEntry().panel()->text() : app->app().draft();
    if (held != draft) return state.SkipWithError("the draft is not in its field");
    state.SetIterationTime(shownMs / 1e3);
    longest.add(gaps.longest(), shownMs);
  }
  longest.report(state);
}

void BM_StartWithComposerDraft(benchmark::State& state) { start(state, kComposerDraftKey, false); }
void BM_QuickEntryWithKeptDraft(benchmark::State& state) { start(state, kQuickEntryDraftKey, true); }

BENCHMARK(BM_StartWithComposerDraft)
    ->Arg(100)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_QuickEntryWithKeptDraft)
    ->Arg(100)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Ctrl+Return in the panel holding a long text, over the window's today, on a workspace without a folder.
void BM_SaveFromQuickEntry(benchmark::State& state) {
  const QString text = unbrokenRun(state.range(0));
  Longest longest;
  for (auto _ : state) {
    Home home(kQuickEntryDraftKey, text);
    auto app = launch(home);
    showWindow(*app);
    app->quickEntry().show();
    if (!QTest::qWaitForWindowExposed(app->quickEntry().window(), kLimitMs)) return state.SkipWithError("no panel");
    QTest::qWait(kSettleMs);
    const JournalFace& store = *app->defaultSession().primaryStore;
    const qsizetype before = store.entries().size();

    MainThreadGaps gaps;
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(app->quickEntry().panel()->field()->editor(), Qt::Key_Return, Qt::ControlModifier);
    if (!waitFor([&] { return !app->quickEntry().isVisible(); })) return state.SkipWithError("the panel stays");
    const double closedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (!waitFor([&] { return store.entries().size() == before + 1 && store.pendingIds().isEmpty(); })) {
      return state.SkipWithError("the entry was not stored");
    }
    QTest::qWait(kSettleMs);
    gaps.stop();
    state.SetIterationTime(closedMs / 1e3);
    longest.add(gaps.longest(), closedMs);
  }
  longest.report(state);
}
BENCHMARK(BM_SaveFromQuickEntry)->Arg(199'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);


// In the window shown with the kept draft, its composer focused: with `key`, a letter typed at the
// draft's end and the time until the draft holds it; without, the caret left over the text.
void inFocusedComposer(benchmark::State& state, bool key) {
  const QString draft = unbrokenRun(state.range(0));
  Longest longest;
  for (auto _ : state) {
    Home home(kComposerDraftKey, draft);
    auto app = launch(home);
    JournalWindow* window = showWindow(*app);
    if (!QTest::qWaitForWindowActive(window, kLimitMs)) return state.SkipWithError("no window");
    auto* editor = window->findChild<ostrel::shell::MarkdownEditor*>(QStringLiteral("composer-editor"));
    if (!editor) return state.SkipWithError("no composer");
    editor->setFocus();
    QTest::qWait(kSettleMs);
    if (!editor->hasFocus()) return state.SkipWithError("the composer has no focus");

    MainThreadGaps gaps;
    QElapsedTimer clock;
    clock.start();
    if (key) {
      QTest::keyClick(editor, Qt::Key_X);
      if (!waitFor([&] { return app->app().draft() == draft + u'x'; })) return state.SkipWithError("no key");
    }
    const double keyedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QTest::qWait(kKeptMs);
    gaps.stop();
    state.SetIterationTime(std::max(keyedMs, 1e-3) / 1e3);
    longest.add(gaps.longest(), keyedMs);
  }
  longest.report(state);
}

void BM_KeyIntoComposerDraft(benchmark::State& state) { inFocusedComposer(state, true); }
void BM_CaretOverComposerDraft(benchmark::State& state) { inFocusedComposer(state, false); }

BENCHMARK(BM_KeyIntoComposerDraft)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CaretOverComposerDraft)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
