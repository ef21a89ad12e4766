// A plain window around the projection editor, to see and try it on a markdown file:
//   projection_view FILE.md [source|block|visual] [--screenshot OUT.png [--show-chrome]]
// Ctrl+S writes the markdown back to the file; a failed write is shown in the window. Pictures are
// read from the file's folder only. --show-chrome opens the toolbar and a table cell for the picture.
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "OstrelShell/Editor/projection_chrome.h"
#include "OstrelShell/Editor/projection_editor.h"

using ostrel::shell::ProjectionChrome;
using ostrel::shell::ProjectionEditor;
using ostrel::shell::ProjectionEditorConfig;
using ostrel::shell::ProjectionEditorMode;

namespace {

// The file's text, or the reason it cannot be shown exactly.
bool readText(const QString& path, QString& text, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return false;
  }
  const QByteArray bytes = file.readAll();
  // A byte-order mark stays in the text, so a save writes it back.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  // The decoder works lazily: the bytes are converted when the result is assigned to the QString,
  // so hasError() means something only after this line.
  text = decoder.decode(bytes);
  // Invalid bytes would turn into replacement characters, and a later save would write those over
  // the original bytes, so such a file is refused.
  if (decoder.hasError()) {
    error = QStringLiteral("not UTF-8 text");
    return false;
  }
  return true;
}

// Returns an empty string on success, otherwise the reason. QSaveFile writes to a temporary file
// and replaces the target only in commit(), so a return before that leaves the old file whole.
QString writeText(const QString& path, const QString& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const QByteArray bytes = text.toUtf8();
  // The count is in UTF-8 bytes, not characters: "é" is one QChar but two bytes.
  if (file.write(bytes) != bytes.size() || !file.commit()) return file.errorString();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString shot;
  // The option and its value leave the list together, so what remains is read by position. With
  // "a.md --screenshot o.png block", at is 1, shot becomes o.png and args shrinks to a.md, block.
  if (const auto at = args.indexOf(u"--screenshot"_qs); at >= 0 && at + 1 < args.size()) {
    shot = args[at + 1];
    args.remove(at, 2);
  }
  const bool showChrome = args.removeAll(u"--show-chrome"_qs) > 0;
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: projection_view FILE.md [source|block|visual] [--screenshot OUT.png]\n");
    return 2;
  }
  const QString path = args[0];
  ProjectionEditorConfig config;
  config.imageBaseFolder = QFileInfo(path).absolutePath();
  if (args.size() > 1) {
    const auto mode = ostrel::shell::projectionEditorMode(args[1]);
    if (!mode) {
      std::fprintf(stderr, "unknown mode: %s\n", qPrintable(args[1]));
      return 2;
    }
    config.mode = *mode;
  }
  QString text;
  QString error;
  if (!readText(path, text, error)) {
    std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error));
    return 1;
  }

  QWidget window;
  window.setWindowTitle(path);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  auto* modes = new QButtonGroup(&window);
  for (auto mode : {ProjectionEditorMode::source, ProjectionEditorMode::block, ProjectionEditorMode::visual}) {
    auto* button = new QPushButton(ostrel::shell::rawValue(mode).toString(), &window);
    button->setCheckable(true);
    button->setChecked(mode == config.mode);
    // A click on a mode button must not take the keyboard away from the editor.
    button->setFocusPolicy(Qt::NoFocus);
    // The enum's value serves as the button id; the idClicked handler casts it back to a mode.
    modes->addButton(button, int(mode));
    bar->addWidget(button);
  }
  auto* status = new QLabel(&window);
  bar->addWidget(status, 1);
  layout->addLayout(bar);
  auto* editor = new ProjectionEditor(text, config, &window);
  auto* chrome = new ProjectionChrome(*editor);
  layout->addWidget(editor, 1);

  // Starts as the file's text rather than the editor's, so a difference made on loading shows as
  // Edited. The comparison is by content, so undoing back to this text shows Saved again. The
  // handlers hold it by reference, which works because main stays in exec() while they run.
  QString saved = text;
  const auto showState = [&] {
    status->setText(editor->markdown() == saved ? u"Saved"_qs : u"Edited"_qs);
  };
  QObject::connect(editor, &ProjectionEditor::markdownChanged, &window, showState);
  QObject::connect(modes, &QButtonGroup::idClicked, &window, [&](int id) {
    // Starting from the current config keeps the image folder and changes the mode alone.
    ProjectionEditorConfig next = editor->config();
    next.mode = ProjectionEditorMode(id);
    editor->setConfig(next);
    editor->setFocus();
  });
  auto* save = new QShortcut(QKeySequence::Save, &window);
  QObject::connect(save, &QShortcut::activated, &window, [&] {
    chrome->commitPendingEdits();  // a cell being typed in belongs to what is saved
    const QString markdown = editor->markdown();
    const QString failure = writeText(path, markdown);
    if (!failure.isEmpty()) {
      status->setText(u"Not saved: "_qs + failure);
      // Leaving saved untouched keeps the text counted as edited; the message stays until the next
      // change or save.
      return;
    }
    saved = markdown;
    showState();
  });
  showState();
  window.resize(1000, showChrome ? 1000 : 760);
  window.show();
  // Without a screenshot path, --show-chrome affects just the window height.
  if (!shot.isEmpty() && showChrome) {
    QTimer::singleShot(200, &window, [&] {
      const QString shown = editor->document()->toRawText();
      const qsizetype word = shown.indexOf(u"bold"_qs);
      QTextCursor cursor = editor->textCursor();
      // Selects four characters: in "a bold word" the match is at 2, so the selection runs from 2
      // to 6. With no match, -1 is raised to 0 and the selection starts at the top.
      cursor.setPosition(int(std::max<qsizetype>(word, 0)));
      cursor.setPosition(int(std::max<qsizetype>(word, 0) + 4), QTextCursor::KeepAnchor);
      editor->setTextCursor(cursor);
      if (auto* grid = chrome->tableView(0)) grid->startEdit({1, 0}, true);
    });
  }
  if (!shot.isEmpty()) {
    // With chrome the picture waits until 700 ms, leaving 500 ms after the selection and cell are
    // opened at 200 ms for them to be laid out and painted.
    QTimer::singleShot(showChrome ? 700 : 400, &window, [&] {
      const bool ok = window.grab().save(shot);
      std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(shot));
      // This becomes the result of exec() below, so a script can tell a failed picture by exit
      // code 1.
      app.exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
