// The editor-independent half of formatting: the commands, the channel that carries one to the
// focused editor, the toolbar's state for a selection, one function that runs a command through
// the core, and the single splice that turns one source into another. UTF-16 offsets of the
// markdown source throughout; the core's scalar offsets are converted at the boundary.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "OstrelShell/CodeHighlight/code_tokenizer.h"
#include "OstrelShell/Editor/editor_core_facade.h"

namespace ostrel::shell {

class BlockProjectionTable;

struct FormatCommand {
  enum class Kind { inlineMark, block, link, image, table, horizontalRule };
  Kind kind = Kind::link;
  editor::InlineMark mark = editor::InlineMark::bold;         // inlineMark only
  editor::BlockToggle toggle = editor::BlockToggle::heading1;  // block only

  static FormatCommand inlineMark(editor::InlineMark mark) { return {Kind::inlineMark, mark, {}}; }
  static FormatCommand block(editor::BlockToggle toggle) { return {Kind::block, {}, toggle}; }
  static FormatCommand of(Kind kind) { return {kind, {}, {}}; }
  // link, image and table; not the rule, though it is inserted from a template too.
  bool isTemplateInsertion() const { return kind == Kind::link || kind == Kind::image || kind == Kind::table; }
  friend bool operator==(const FormatCommand&, const FormatCommand&) = default;
};

// The toolbar disables its structural controls inside a code fence.
inline bool structuralTogglesDisabled(const editor::SelectionContext& context) { return context.inCodeFence; }

// A host's menu or keys post commands here; every editor given the centre hears them and only the
// one with keyboard focus acts.
class FormatCommandCenter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void post(const FormatCommand& command) { emit commandPosted(command); }
 signals:
  void commandPosted(const ostrel::shell::FormatCommand& command);
};

class ToolbarStateController {
 public:
  struct State {
    bool visible = false;
    std::optional<editor::SelectionContext> context;  // none whenever hidden
    Utf16Range sourceSelection;
    friend bool operator==(const State&, const State&) = default;
  };

  explicit ToolbarStateController(const EditorCoreFacade& core) : core_(&core) {}
  const State& state() const { return state_; }
  // A caret hides the toolbar; a range shows it with the context of its source range (tight).
  void selectionChanged(Utf16Range storageSelection, const QString& source, const BlockProjectionTable* table);
  void textEdited() { state_ = {}; }
  void reset() { state_ = {}; }

 private:
  const EditorCoreFacade* core_;
  State state_;
};

namespace CoreRange {
// Scalar offsets of the range's ends; the end never below the start.
editor::Range from(Utf16Range utf16, QStringView source);
}  // namespace CoreRange

struct FormatOutcome {
  QString newSource;
  Utf16Range sourceSelection;  // in newSource
  bool changed = false;
  friend bool operator==(const FormatOutcome&, const FormatOutcome&) = default;
};

namespace FormatDispatch {
// Link inside a link changes nothing; every other command is one core call whose selection is
// carried back into UTF-16 of the new source.
FormatOutcome apply(const FormatCommand& command, const QString& source, Utf16Range sourceSelection,
                    const EditorCoreFacade& core);
}  // namespace FormatDispatch

namespace TextDiff {
struct Splice {
  Utf16Range range;  // of the old text
  QString replacement;
  friend bool operator==(const Splice&, const Splice&) = default;
};
// The one replacement that turns `old` into `now` (none when equal), never splitting a surrogate pair.
std::optional<Splice> splice(QStringView old, QStringView now);
}  // namespace TextDiff

}  // namespace ostrel::shell
