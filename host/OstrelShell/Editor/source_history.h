// The projection editor's undo: a log of accepted changes of the markdown source, each with the
// source selection before and after, so it survives rebuilds, block moves and mode switches.
// Consecutive typing (one character after another, no line break) joins one step.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "OstrelShell/CodeHighlight/code_tokenizer.h"

namespace ostrel::shell {

class SourceHistory {
 public:
  struct Step {
    qsizetype location = 0;
    QString removed;
    QString inserted;
    Utf16Range selectionBefore;
    Utf16Range selectionAfter;
  };
  // What undo or redo makes of the source, and where the selection goes.
  struct Applied {
    QString source;
    Utf16Range selection;
  };

  // Records old -> now (nothing when equal) and drops what could be redone.
  void record(const QString& old, const QString& now, Utf16Range selectionBefore, Utf16Range selectionAfter);
  // The next change starts a step of its own.
  void seal() { joinable_ = false; }
  void clear();

  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  // Applied to `source`, which must be what the log reached; none when there is nothing to do.
  std::optional<Applied> undo(const QString& source);
  std::optional<Applied> redo(const QString& source);

 private:
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  bool joinable_ = false;
};

}  // namespace ostrel::shell
