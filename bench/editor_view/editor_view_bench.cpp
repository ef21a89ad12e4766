// Restyling a 100 KB entry in the markdown editor after one keystroke: the core's spans, the
// formats and, in task capture, the facet pills. Runs headless.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>

#include "OstrelShell/Editor/markdown_editor.h"

namespace {

using ostrel::shell::MarkdownEditor;
using ostrel::shell::MarkdownEditorConfig;

QString entry() {
  const QString section = QStringLiteral(
      "## Day notes\n"
      "Met **Ana** about the *launch* plan, see [the doc](https://example.com/doc) #work #plans.\n"
      "- [ ] send the draft !tomorrow ~30m *high\n"
      "- follow up with `ops` on the ~2h review >fri\n"
      "> a quote that runs on for a while so the line wraps in the column\n"
      "```js\nconst total = items.reduce((a, b) => a + b, 0); // sum\n```\n\n");
  QString text;
  while (text.size() < 100 * 1024) text += section;
  return text;
}

void restyleAfterKeystroke(benchmark::State& state, bool taskCapture) {
  MarkdownEditorConfig config;
  config.taskCapture = taskCapture;
  MarkdownEditor editor(entry(), config);
  editor.resize(900, 700);
  editor.show();
  QTextCursor cursor = editor.textCursor();
  cursor.setPosition(editor.document()->characterCount() / 2);
  editor.setTextCursor(cursor);
  for (auto _ : state) {
    // The keystroke: written to the caller at once; in task capture its caret move restyles too.
    editor.insertPlainText(QStringLiteral("a"));
    editor.highlighter().settleNow();             // what the settle delay runs
  }
  state.counters["chars"] = double(editor.document()->characterCount());
}

void BM_RestyleAfterKeystroke(benchmark::State& state) { restyleAfterKeystroke(state, false); }
void BM_RestyleAfterKeystrokeTaskCapture(benchmark::State& state) { restyleAfterKeystroke(state, true); }

BENCHMARK(BM_RestyleAfterKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RestyleAfterKeystrokeTaskCapture)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
