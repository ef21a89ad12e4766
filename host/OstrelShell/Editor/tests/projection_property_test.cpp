// Seeded random sessions over generated documents, driven by keys, mouse and commands, with the
// invariants that tie the view, the table of blocks and the markdown together checked after each
// step; and the round trip of every block kind.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QMimeData>
#include <random>

#include "OstrelShell/Editor/block_projection_table.h"
#include "OstrelShell/Editor/tests/projection_editor_support.h"

namespace ostrel::shell {
namespace {

using Mode = ProjectionEditorMode;

// None of these ends in a newline, so the separator chosen by generatedDocument decides whether
// neighbours stay apart. The emoji are surrogate pairs, which makes UTF-16 offsets and scalar
// offsets differ.
const QString kBlockKinds[] = {
    u"# Title 😀"_qs,
    u"Setext title\n==="_qs,
    u"Some **bold**, _italic_, `code`, ~~gone~~ and [a link](http://x.y/z) 😀"_qs,
    u"- one\n- two\n  - nested"_qs,
    u"1. first\n2. second"_qs,
    u"- [ ] open task\n- [x] done task\n  - [ ] nested task"_qs,
    u"> quoted *text*\n> more"_qs,
    u"```js\nconst x = 1; // note\n```"_qs,
    u"| a | b |\n|---|:-:|\n| 1 | 2 |"_qs,
    u"![a picture](pic.png)"_qs,
    u"---"_qs,
    u"plain line\nsecond line"_qs,
};

QString generatedDocument(std::mt19937& random) {
  QStringList blocks;
  // Gives 2 to 7 blocks, and the same kind may come up more than once.
  const int count = 2 + int(random() % 6);
  for (int i = 0; i < count; ++i) blocks << kBlockKinds[random() % std::size(kBlockKinds)];
  // Added last because an unclosed fence takes in whatever follows it.
  if (random() % 4 == 0) blocks << u"```\nunclosed fence"_qs;
  // One document in five joins its blocks with a single newline, so neighbours can merge: "second
  // line" followed by "---" reads as a setext heading, not as a paragraph and a rule.
  return blocks.join(random() % 5 == 0 ? u"\n"_qs : u"\n\n"_qs);
}

// No storage position of a rendered block maps strictly inside markup the block hides.
void expectNoHiddenTargets(const BlockProjectionTable& table) {
  for (size_t i = 0; i < table.blocks().size(); ++i) {
    const ProjectedBlock& block = table.blocks()[i];
    const auto display = table.display(qsizetype(i));
    // Also guards the use of block.rendered below, which is dereferenced without a check.
    if (display != BlockProjectionTable::BlockDisplay::rich) continue;
    // The bound is inclusive, so the position just past the block's last character is tested too.
    for (qsizetype d = 0; d <= table.storageLength(qsizetype(i)); ++d) {
      // The table answers in document offsets while the runs count from the start of their block,
      // so the start is taken off.
      const qsizetype source = table.sourceOffset(block.storageStart + d) - block.sourceUtf16Start;
      // A run with no rich length is hidden markup. Both of its edges are allowed: for the opening
      // stars of "Some **bold**", at 5 to 7, offsets 5 and 7 pass and 6 fails.
      for (const RichRun& run : block.rendered->rich.runs)
        if (run.richRange.length == 0 && run.sourceRange.location < source && source < run.sourceRange.end())
          ADD_FAILURE() << "storage " << block.storageStart + d << " maps into hidden markup of block " << i;
    }
  }
}

void expectFormatterIdempotent(const QString& markdown) {
  // Kept in a local because the formatter is handed a pointer into these bytes; the length is in
  // bytes, not UTF-16 units.
  const QByteArray utf8 = markdown.toUtf8();
  const auto once = editor::formatSource({utf8.constData(), size_t(utf8.size())}, {4});
  const auto twice = editor::formatSource(once.newSource, {4});
  EXPECT_EQ(twice.newSource, once.newSource);
}

// One generator supplies the document and then the steps, so a seed and a mode are enough to
// replay a failing session.
class Session {
 public:
  Session(unsigned seed, Mode mode)
      : random_(seed), f_(generatedDocument(random_), mode) {
    // Seeding the list keeps back() valid in record() and makes front() the text that undoing
    // everything must reach.
    history_.push_back(f_.editor->markdown());
  }

  void run(int steps) {
    for (int step = 0; step < steps; ++step) {
      // The trace holds the markdown as it was before the step, which is what is needed to
      // reproduce it.
      SCOPED_TRACE(QStringLiteral("step %1 on\n%2").arg(step).arg(f_.editor->markdown()).toStdString());
      act();
      check();
      // A failed ASSERT in check() returns only from check(), so the loop has to ask for itself
      // whether to stop.
      if (::testing::Test::HasFailure()) return;
    }
    f_.settle();
    checkSettled();
    undoAndRedoAll();
  }

 private:
  // The end position is included; the added one also keeps the modulus above zero when the storage
  // is empty.
  qsizetype anyPosition() { return qsizetype(random_() % quint32(f_.storage().size() + 1)); }

  // The markdown a fresh table of the current view makes of a storage edit.
  std::optional<QString> expectedAfter(const QString& before, const std::function<void()>& edit) {
    const BlockProjectionTable* table = f_.editor->table();
    std::optional<BlockProjectionTable> fresh;
    // The prediction must be set up before edit() runs, because the edit changes the live table it
    // is copied from.
    if (table && !table->isStale()) {
      std::optional<qsizetype> active;
      // The constructor takes the active block as a source offset, not as an index, so the block's
      // start is passed.
      if (table->activeIndex()) active = table->blocks()[size_t(*table->activeIndex())].sourceUtf16Start;
      fresh.emplace(core_, cache_, table->source(), active, table->presentation());
      // The fresh table can predict only if it shows the same text with the same block active.
      // Otherwise the storage range found below would mean something else in it, and the edit goes
      // without a prediction.
      if (fresh->projectionText() != before || fresh->activeIndex() != table->activeIndex()) fresh.reset();
    }
    edit();
    const auto change = TextDiff::splice(before, f_.storage());
    // Storage did not change, so there is no splice to apply and the current markdown is returned
    // as it is.
    if (!change) return f_.editor->markdown();
    if (!fresh) return std::nullopt;
    // Replays the difference as one splice, which is why callers pass edits that touch one place
    // in the storage.
    fresh->applyEdit(change->range, change->replacement);
    return fresh->source();
  }

  void editAndCheck(const std::function<void()>& edit) {
    storageBefore_ = f_.storage();
    const bool projection = usesProjection(f_.editor->config().mode);
    // Each branch runs the edit exactly once: expectedAfter() calls it itself, and in source mode
    // the comma expression calls it and yields no prediction.
    const auto expected = projection ? expectedAfter(f_.storage(), edit) : (edit(), std::optional<QString>());
    if (expected) {
      // Compared before turn(), so this sees the markdown that the edit itself left behind.
      EXPECT_EQ(f_.editor->markdown(), *expected) << "storage before: " << storageBefore_.toStdString()
                                                  << "\nstorage after: " << f_.storage().toStdString();
    }
    f_.turn();
    record();
  }

  void record() {
    if (f_.editor->markdown() != history_.back()) history_.push_back(f_.editor->markdown());
  }

  // About one call in eight presses Return, and a tenth of the rest commit an emoji; the others
  // type a piece of likely markup.
  void typeText() {
    static const QString pieces[] = {u"a"_qs, u"Z"_qs, u" "_qs, u"*"_qs, u"_"_qs, u"`"_qs, u"#"_qs,
                                     u"-"_qs, u"["_qs, u"]"_qs, u"|"_qs, u"1."_qs, u"~"_qs};
    if (random_() % 8 == 0) {
      editAndCheck([&] { f_.key(Qt::Key_Return); });
    } else if (random_() % 10 == 0) {
      editAndCheck([&] {
        // An input method delivers both halves of the surrogate pair in one edit, whereas the loop
        // below would send them one QChar at a time.
        QInputMethodEvent commit;
        commit.setCommitString(u"😀"_qs);
        QCoreApplication::sendEvent(f_.editor.get(), &commit);
      });
    } else {
      // One key at a time: the oracle follows one storage edit.
      for (const QChar c : pieces[random_() % std::size(pieces)]) editAndCheck([&] { f_.type(QString(c)); });
    }
  }

  void act() {
    const unsigned op = random_() % 16;
    switch (op) {
      // anyPosition() may return the end, where there is no character to click, so it is held to
      // the last one; for empty storage the inner max turns -1 into 0.
      case 0: f_.clickAt(std::min(anyPosition(), std::max<qsizetype>(f_.storage().size() - 1, 0))); break;
      case 1: f_.select(anyPosition(), anyPosition()); break;
      case 2: {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                                       Qt::Key_End};
        f_.key(keys[random_() % std::size(keys)], random_() % 3 == 0 ? Qt::ShiftModifier : Qt::NoModifier);
        break;
      }
      case 3:
      case 4:
      case 5: typeText(); break;
      case 6: editAndCheck([&] { f_.key(Qt::Key_Backspace); }); break;
      case 7: editAndCheck([&] { f_.key(Qt::Key_Delete); }); break;
      case 8: {
        // The second text holds a blank line, so a single paste can split a block in two.
        QApplication::clipboard()->setText(random_() % 2 ? u"pasted **text**"_qs : u"two\n\nlines"_qs);
        editAndCheck([&] { f_.editor->paste(); });
        break;
      }
      case 9: editAndCheck([&] { f_.editor->cut(); }); break;
      case 10: {
        static const FormatCommand commands[] = {
            FormatCommand::inlineMark(editor::InlineMark::bold), FormatCommand::inlineMark(editor::InlineMark::code),
            FormatCommand::block(editor::BlockToggle::heading2), FormatCommand::block(editor::BlockToggle::taskList),
            FormatCommand::block(editor::BlockToggle::quote), FormatCommand::of(FormatCommand::Kind::link),
            FormatCommand::of(FormatCommand::Kind::table), FormatCommand::of(FormatCommand::Kind::horizontalRule)};
        // A format command is not a storage edit that expectedAfter() could replay, so it is
        // covered by check() after the step and by the undo walk.
        f_.editor->performFormat(commands[random_() % std::size(commands)]);
        record();
        break;
      }
      case 11: {
        // Yields -1 when the document shows no such box, and the step then does nothing.
        const qsizetype box = f_.storage().indexOf(random_() % 2 ? u'☐' : u'☑');
        if (box >= 0) f_.clickAt(box);
        record();
        break;
      }
      case 12: {
        const Mode modes[] = {Mode::source, Mode::block, Mode::visual};
        const QString before = f_.editor->markdown();
        f_.setMode(modes[random_() % 3]);
        // Switching modes changes only the view, so the markdown must stay identical.
        EXPECT_EQ(f_.editor->markdown(), before);
        break;
      }
      case 13: f_.key(Qt::Key_Z, Qt::ControlModifier); record(); break;
      case 14: f_.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); record(); break;
      default: f_.settle(); checkSettled(); break;
    }
    f_.turn();
  }

  // Holds after every step, settled or not: the view, the table and the markdown agree with each
  // other. Whether a newly built table would show the same is asked only in checkSettled().
  void check() {
    const BlockProjectionTable* table = f_.editor->table();
    if (!usesProjection(f_.editor->config().mode)) {
      EXPECT_EQ(f_.storage(), f_.editor->markdown());
      return;
    }
    // ASSERT rather than EXPECT, because the table is dereferenced from here on.
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->isStale());
    EXPECT_EQ(f_.storage(), table->projectionText());
    EXPECT_EQ(f_.editor->markdown(), table->source());
  }

  void checkSettled() {
    const BlockProjectionTable* table = f_.editor->table();
    // Comes before the table test so that source mode is covered as well.
    expectFormatterIdempotent(f_.editor->markdown());
    if (!table) return;
    // The caret is a storage position, but a table is built from a source offset, so it is mapped
    // back first.
    const qsizetype caret = table->sourceOffset(f_.editor->textCursor().position());
    const BlockProjectionTable fresh(core_, cache_, f_.editor->markdown(), caret, table->presentation());
    EXPECT_EQ(f_.storage(), fresh.projectionText());
    expectNoHiddenTargets(*table);
  }

  // The newest markdown is the one past every step that can be redone.
  void undoAndRedoAll() {
    while (f_.editor->canRedoSource()) f_.editor->redoSource();
    // Read after redoing everything, since the session may have ended on an undo and the final
    // redo walk arrives at the newest text.
    const QString last = f_.editor->markdown();
    while (f_.editor->canUndoSource()) f_.editor->undoSource();
    EXPECT_EQ(f_.editor->markdown(), history_.front());
    while (f_.editor->canRedoSource()) f_.editor->redoSource();
    EXPECT_EQ(f_.editor->markdown(), last);
  }

  // Must stay declared before f_: members are initialised in declaration order, and the document
  // for f_ is drawn from this generator.
  std::mt19937 random_;
  ProjectionFixture f_;
  // The core and the cache serve the fresh comparison tables built in expectedAfter() and
  // checkSettled().
  LiveEditorCore core_;
  BlockRenderCache cache_;
  QStringList history_;
  QString storageBefore_;
};

TEST(ProjectionEditorProperty, RandomSessionsKeepViewTableAndMarkdownInStep) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    // Odd seeds start in visual mode and even ones in block mode; a step may switch the mode
    // later.
    Session(seed, seed % 2 ? Mode::visual : Mode::block).run(80);
    if (HasFailure()) return;
  }
}

TEST(ProjectionEditorProperty, EveryBlockKindRoundTrips) {
  for (const QString& kind : kBlockKinds) {
    // Places the block alone, between paragraphs, and before an unclosed fence, so that it is seen
    // at both edges of a document and in the middle.
    for (const QString& source : {kind, u"intro\n\n"_qs + kind + u"\n\nafter"_qs, kind + u"\n\n```\nunclosed"_qs}) {
      for (Mode mode : {Mode::visual, Mode::block, Mode::source}) {
        SCOPED_TRACE(source.toStdString() + " / " + rawValue(mode).toString().toStdString());
        ProjectionFixture f(source, mode);
        f.select(0, 0);
        // Walks the caret through the whole document and past its end. The size is read again on
        // each pass because the storage can change length as the active block changes.
        for (qsizetype i = 0; i < f.storage().size() + 2; ++i) {
          f.key(Qt::Key_Right);
          f.turn();
        }
        f.settle();
        // Ends on the starting mode, so the checks below run in the mode named by the trace.
        for (Mode other : {Mode::source, Mode::block, Mode::visual, mode}) f.setMode(other);
        QCoreApplication::processEvents();
        // Moving the caret and switching modes are not edits, so no change may be reported.
        EXPECT_TRUE(f.emitted.isEmpty());
        EXPECT_EQ(f.editor->markdown(), source);
        f.editor->selectAll();
        f.editor->copy();
        // Copying everything gives the markdown, not the rendered text, in all three modes.
        EXPECT_EQ(QApplication::clipboard()->text(), source);
      }
    }
  }
}

}  // namespace
}  // namespace ostrel::shell
