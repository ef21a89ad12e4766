// Targets: a keystroke to repaint in a 100 KB entry under 16 ms (median) in both projection
// modes; opening 1 MB to the first paint under 200 ms. Also reported: the settle, a keystroke that
// is corrected on the next turn, a delete across blocks, and an undo. With the chrome: a 100 KB
// entry holding 20 tables and 20 pictures of 1200 × 800 opens to its first paint under 300 ms
// (pictures may follow at their final size) and takes a keystroke under 16 ms (median).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include "OstrelShell/Editor/projection_chrome.h"
#include "OstrelShell/Editor/projection_editor.h"
#include "OstrelShell/Editor/tests/editor_test_support.h"

namespace ostrel::shell {
namespace {

using namespace std::chrono_literals;

// Times the projection editor from an event sent to it until its viewport is painted, on generated
// Markdown. entry() cycles through seven blocks until the wanted length is reached, so the text
// ends on a whole block and may run slightly over. Bench gives the editor two fake timers on one
// clock, which the benchmarks advance by hand: key() sends a key, runs the deferred turn and
// repaints, while the settle is advanced separately. The chrome benchmarks weave tables and
// pictures into the same text and pass the picture folder along.
QString entry(qsizetype bytes) {
  static const QString blocks[] = {
      u"## A heading for the day\n\n"_qs,
      u"Some **bold** words, some *slanted* ones, `code` and a [link](https://example.com) to follow.\n\n"_qs,
      u"- first point\n- second point\n  - nested point\n\n"_qs,
      u"- [ ] a task to do\n- [x] a task done\n\n"_qs,
      u"> a quoted line\n> and another\n\n"_qs,
      u"```js\nconst x = 42; // answer\nfunction f(a) { return a * 2; }\n```\n\n"_qs,
      u"1. one\n2. two\n3. three\n\n"_qs,
  };
  QString text;
  for (size_t i = 0; text.size() < bytes; ++i) text += blocks[i % std::size(blocks)];
  return text;
}

// Construction runs through to a first painted frame, which is why the opening benchmarks simply
// time the constructor. The settle and deferred pointers only observe timers handed to the editor,
// so they must not be used once the editor is gone.
struct Bench {
  Bench(const QString& markdown, ProjectionEditorMode mode, std::optional<QString> images = std::nullopt) {
    ProjectionEditor::Timers timers;
    timers.settle = std::make_unique<FakeTimer>(&now);
    // Taken before the timers move into the editor, as the local unique_ptr is empty afterwards.
    settle = static_cast<FakeTimer*>(timers.settle.get());
    timers.deferred = std::make_unique<FakeTimer>(&now);
    deferred = static_cast<FakeTimer*>(timers.deferred.get());
    ProjectionEditorConfig config;
    config.mode = mode;
    config.imageBaseFolder = images;
    editor = std::make_unique<ProjectionEditor>(markdown, config, nullptr, std::move(timers));
    // A picture folder also switches the chrome on; without one the editor is measured bare.
    if (images) new ProjectionChrome(*editor);
    editor->resize(1000, 800);
    editor->show();
    // Drawn for certain: a window the event loop has not exposed yet paints nothing on repaint().
    (void)editor->viewport()->grab();
  }
  // Takes a position in the document, not in the Markdown source. The last valid one is
  // characterCount() - 1, because Qt counts the final paragraph separator too.
  void caretAt(qsizetype storage) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(storage));
    editor->setTextCursor(cursor);
  }
  void turn() { deferred->advance(0ms); }
  void key(Qt::Key k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    // sendEvent() delivers at once, so the key has been handled when turn() runs. It does not take
    // ownership, so the event may live on the stack.
    QApplication::sendEvent(editor.get(), &press);
    turn();
    // repaint() paints before returning; update() would only queue the work for an event loop that
    // the timed code never runs.
    editor->viewport()->repaint();
  }

  // Declared ahead of the editor and so destroyed after it: the timers hold a pointer to this
  // clock.
  std::chrono::milliseconds now{0};
  FakeTimer* settle;
  FakeTimer* deferred;
  std::unique_ptr<ProjectionEditor> editor;
};

void BM_KeystrokeToRepaint(benchmark::State& state) {
  Bench b(entry(100 * 1024), ProjectionEditorMode(state.range(0)));
  b.caretAt(b.editor->document()->characterCount() / 2);
  b.key(Qt::Key_End);
  bool typed = false;
  for (auto _ : state) {
    // A letter and a Backspace take turns, so the text never grows by more than one character,
    // however many iterations run.
    typed ? b.key(Qt::Key_Backspace) : b.key(Qt::Key_A, u"a"_qs);
    typed = !typed;
  }
}
BENCHMARK(BM_KeystrokeToRepaint)->Arg(int(ProjectionEditorMode::block))->Arg(int(ProjectionEditorMode::visual))
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Open1MBToFirstPaint(benchmark::State& state) {
  const QString text = entry(1024 * 1024);
  for (auto _ : state) {
    auto b = std::make_unique<Bench>(text, ProjectionEditorMode(state.range(0)));
    state.PauseTiming();
    b.reset();  // closing is not opening
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open1MBToFirstPaint)->Arg(int(ProjectionEditorMode::block))->Arg(int(ProjectionEditorMode::visual))
    ->Unit(benchmark::kMillisecond)->Iterations(5);

// For comparison: the same text in a plain QTextEdit.
void BM_Open1MBPlainTextEdit(benchmark::State& state) {
  const QString text = entry(1024 * 1024);
  for (auto _ : state) {
    auto edit = std::make_unique<QTextEdit>();
    edit->setPlainText(text);
    edit->resize(1000, 800);
    edit->show();
    (void)edit->viewport()->grab();
    state.PauseTiming();
    edit.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open1MBPlainTextEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Settle(benchmark::State& state) {
  Bench b(entry(100 * 1024), ProjectionEditorMode(state.range(0)));
  b.caretAt(b.editor->document()->characterCount() / 2);
  bool typed = false;
  for (auto _ : state) {
    state.PauseTiming();
    // key() runs only the deferred turn, which leaves the settle for the timed part.
    typed ? b.key(Qt::Key_Backspace) : b.key(Qt::Key_A, u"a"_qs);
    typed = !typed;
    state.ResumeTiming();
    // A jump of the fake clock, not a wait: the figure holds the work alone, without the delay.
    b.settle->advance(150ms);
    b.editor->viewport()->repaint();
  }
}
BENCHMARK(BM_Settle)->Arg(int(ProjectionEditorMode::block))->Arg(int(ProjectionEditorMode::visual))
    ->Unit(benchmark::kMillisecond);

// "*x" typed as "*x*" closes the emphasis: the active block is projected again on the next turn.
void BM_ReprojectingKeystroke(benchmark::State& state) {
  Bench b(entry(100 * 1024) + u"\n\nend *x"_qs, ProjectionEditorMode::visual);
  for (auto _ : state) {
    state.PauseTiming();
    b.editor->setMarkdown(entry(100 * 1024) + u"\n\nend *x"_qs + (state.iterations() % 2 ? u""_qs : u" "_qs));
    // The end of the document, just behind the unclosed "*x".
    b.caretAt(b.editor->document()->characterCount() - 1);
    b.key(Qt::Key_End);
    state.ResumeTiming();
    b.key(Qt::Key_Asterisk, u"*"_qs);
  }
}
BENCHMARK(BM_ReprojectingKeystroke)->Unit(benchmark::kMillisecond);

void BM_DeleteAcrossBlocks(benchmark::State& state) {
  const QString text = entry(100 * 1024);
  Bench b(text, ProjectionEditorMode::visual);
  for (auto _ : state) {
    state.PauseTiming();
    // The text is set again in each untimed part, since every timed pass deletes from it.
    b.editor->setMarkdown(state.iterations() % 2 ? text : text + u" "_qs);
    QTextCursor cursor = b.editor->textCursor();
    cursor.setPosition(b.editor->document()->characterCount() / 2);
    // KeepAnchor leaves the anchor in the middle and selects the 300 characters after it. No block
    // of entry() has even 100 characters of Markdown, so the selection crosses several.
    cursor.setPosition(b.editor->document()->characterCount() / 2 + 300, QTextCursor::KeepAnchor);
    b.editor->setTextCursor(cursor);
    state.ResumeTiming();
    b.key(Qt::Key_Backspace);
  }
}
BENCHMARK(BM_DeleteAcrossBlocks)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state) {
  Bench b(entry(100 * 1024), ProjectionEditorMode::visual);
  b.caretAt(b.editor->document()->characterCount() / 2);
  for (auto _ : state) {
    state.PauseTiming();
    // Fresh input in each untimed part gives the timed undo something to take back.
    b.key(Qt::Key_Space, u" "_qs);
    b.key(Qt::Key_Return, u"\n"_qs);
    state.ResumeTiming();
    b.editor->undoSource();
    b.editor->viewport()->repaint();
  }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

// 100 KB with 20 tables and 20 pictures of 1200 × 800 spread through it, the pictures in a folder.
struct ChromeEntry {
  ChromeEntry() {
    QImage picture(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QString body = entry(100 * 1024);
    // About 2,560 characters for a text of 100 KB, far more than any one block, so each search
    // below starts beyond the previous cut.
    const qsizetype step = body.size() / 40;
    for (int i = 0; i < 40; ++i) {
      // Cuts only at a blank line, so no insertion splits a block. With i = 0 the cut is at 24,
      // the end of the heading; the first 26 characters are copied with their blank line, and the
      // first table follows.
      qsizetype cut = body.indexOf(u"\n\n"_qs, i * step);
      // With no blank line left the rest is taken: mid() clamps a length that runs past the end.
      if (cut < 0) cut = body.size();
      text += body.mid(text.isEmpty() ? 0 : last, cut + 2 - (text.isEmpty() ? 0 : last));
      last = cut + 2;
      if (i % 2 == 0) {
        text += u"| Day | Count | Note |\n|---|--:|---|\n| mon | "_qs + QString::number(i) + u" | *fine* |\n| tue | 3 | `ok` |\n\n"_qs;
      } else {
        const QString name = u"pic"_qs + QString::number(i) + u".png"_qs;
        picture.save(folder.path() + u"/"_qs + name);
        // The link holds the bare file name, so it resolves only against the folder given to
        // Bench.
        text += u"![picture "_qs + QString::number(i) + u"]("_qs + name + u")\n\n"_qs;
      }
    }
    text += body.mid(last);
  }
  // Deleted with its pictures when this object goes, so a ChromeEntry has to outlive the editors
  // showing it.
  QTemporaryDir folder;
  QString text;
  qsizetype last = 0;
};

void BM_ChromeOpenToFirstPaint(benchmark::State& state) {
  // Built ahead of the loop, so drawing and saving the pictures is not timed.
  ChromeEntry e;
  for (auto _ : state) {
    auto b = std::make_unique<Bench>(e.text, ProjectionEditorMode(state.range(0)), e.folder.path());
    (void)b->editor->viewport()->grab();  // drawn for certain, pictures included (their decoding starts)
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChromeOpenToFirstPaint)->Arg(int(ProjectionEditorMode::block))->Arg(int(ProjectionEditorMode::visual))
    ->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChromeKeystrokeToRepaint(benchmark::State& state) {
  ChromeEntry e;
  Bench b(e.text, ProjectionEditorMode(state.range(0)), e.folder.path());
  // U+FFFC is the character Qt keeps in a document for an embedded object. The search starts at
  // the middle, and the raw text's indexes match document positions, so the caret can go three
  // characters ahead of the hit. With no hit, -1 - 3 is raised to 0.
  const qsizetype between = b.editor->document()->toRawText().indexOf(QChar(0xFFFC), b.editor->document()->characterCount() / 2);
  b.caretAt(std::max<qsizetype>(between - 3, 0));
  b.key(Qt::Key_End);
  bool typed = false;
  for (auto _ : state) {
    typed ? b.key(Qt::Key_Backspace) : b.key(Qt::Key_A, u"a"_qs);
    typed = !typed;
  }
}
BENCHMARK(BM_ChromeKeystrokeToRepaint)->Arg(int(ProjectionEditorMode::block))->Arg(int(ProjectionEditorMode::visual))
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace ostrel::shell
