// Shared by the projection editor's widget tests: an offscreen editor on the test's own clock.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>
#include <ostream>

#include "OstrelShell/Editor/projection_editor.h"
#include "OstrelShell/Editor/tests/editor_test_support.h"

// gtest prints a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace ostrel::shell {

// Owns an editor whose five timers are fakes on one shared clock, so nothing they time happens
// until a test moves it. Edits go in as key, mouse or cursor changes, and `emitted` keeps the
// reported markdown in order.
struct ProjectionFixture {
  explicit ProjectionFixture(const QString& markdown, ProjectionEditorMode mode = ProjectionEditorMode::visual,
                             bool editable = true, std::optional<QString> imageBaseFolder = std::nullopt) {
    ProjectionEditor::Timers timers;
    timers.settle = make(settleTimer);
    timers.toolbar = make(toolbarTimer);
    timers.highlight = make(highlightTimer);
    timers.deferred = make(deferredTimer);
    timers.style = make(styleTimer);
    ProjectionEditorConfig config;
    config.mode = mode;
    config.isEditable = editable;
    config.imageBaseFolder = std::move(imageBaseFolder);
    // The editor takes over the timers here; the fixture's raw pointers were filled by make
    // beforehand.
    editor = std::make_unique<ProjectionEditor>(markdown, config, nullptr, std::move(timers));
    // Connected after construction, so a report reaches `emitted` only if it is sent later than
    // the constructor.
    QObject::connect(editor.get(), &ProjectionEditor::markdownChanged,
                     [this](const QString& markdown) { emitted.push_back(markdown); });
    editor->resize(800, 600);
    editor->show();
    editor->setFocus();
  }

  // The next turn of the event loop: queued corrections run.
  void turn() { deferredTimer->advance(std::chrono::milliseconds(0)); }
  // Time passes: corrections, the toolbar refresh and the settle fire as they fall due.
  void pass(std::chrono::milliseconds by) {
    turn();
    // Moves the shared clock once. The other timers advance by 0 to see whether they are due at
    // the new time; giving each of them `by` would count it several times.
    settleTimer->advance(by);
    for (FakeTimer* t : {toolbarTimer, highlightTimer, deferredTimer}) t->advance(std::chrono::milliseconds(0));
    while (styleTimer->isActive()) styleTimer->advance(std::chrono::milliseconds(0));
    // Runs corrections that the timers just fired may have queued.
    turn();
  }
  void settle() { pass(std::chrono::milliseconds(150)); }

  QString storage() const {
    // The raw text has one character per cursor position and keeps those toPlainText would
    // replace, such as no-break spaces, so indices found here can be used in select and clickAt.
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
  }
  // The second position is the moving end, so position < anchor selects backwards. The editor sees
  // a single change, after both ends are set.
  void select(qsizetype anchor, qsizetype position) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(anchor));
    cursor.setPosition(int(position), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
  }
  void type(const QString& text) { QTest::keyClicks(editor.get(), text); }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(editor.get(), key, modifiers);
  }
  // A click on the middle of the character at storage position `at`.
  void clickAt(qsizetype at, int clicks = 1) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(at));
    const QRect before = editor->cursorRect(cursor);
    cursor.setPosition(int(at) + 1);
    const QRect after = editor->cursorRect(cursor);
    // With edges at 40 and 50 this gives 46. If the next position is on another line, a width of 6
    // is assumed: (40 + 46) / 2 + 1 = 44.
    const QPoint point((before.x() + (after.y() == before.y() ? after.x() : before.x() + 6)) / 2 + 1,
                       before.center().y());
    if (clicks == 2) QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, point);
    else QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, point);
  }
  void setMode(ProjectionEditorMode mode) {
    ProjectionEditorConfig config = editor->config();
    config.mode = mode;
    editor->setConfig(config);
  }

  // Declared before the editor and so destroyed after it; the editor's timers hold its address.
  std::chrono::milliseconds now{0};
  FakeTimer* settleTimer = nullptr;
  FakeTimer* toolbarTimer = nullptr;
  FakeTimer* highlightTimer = nullptr;
  FakeTimer* deferredTimer = nullptr;
  FakeTimer* styleTimer = nullptr;
  std::unique_ptr<ProjectionEditor> editor;
  QStringList emitted;

 private:
  // The caller owns the timer, while `keep` stays valid for as long as the editor keeps it.
  std::unique_ptr<SettleTimer> make(FakeTimer*& keep) {
    auto timer = std::make_unique<FakeTimer>(&now);
    keep = timer.get();
    return timer;
  }
};

}  // namespace ostrel::shell
