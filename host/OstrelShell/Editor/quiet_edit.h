// Edits a document without telling anyone: its signals are blocked and its modified flag is kept.
// With an empty undo stack nothing is recorded. Otherwise the edits join the last undo step when
// Qt can join it (an edit block) and else form a step that leaves the source unchanged; undo stays
// a faithful log either way, and MarkdownEditor's undo passes over such steps.
#pragma once

#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace ostrel::shell {

class QuietEdit {
 public:
  explicit QuietEdit(QTextDocument& document)
      : document_(document), blocker_(&document), outer_(!document.property(kDepth).toBool()),
        modified_(document.isModified()) {
    if (!outer_) return;
    document.setProperty(kDepth, true);
    joined_ = document.isUndoAvailable();
    if (joined_) {
      cursor_ = QTextCursor(&document);
      cursor_.joinPreviousEditBlock();
    } else {
      document.setUndoRedoEnabled(false);
    }
  }
  ~QuietEdit() {
    if (!outer_) return;
    if (joined_)
      cursor_.endEditBlock();
    else
      document_.setUndoRedoEnabled(true);
    document_.setModified(modified_);
    document_.setProperty(kDepth, false);
  }
  QuietEdit(const QuietEdit&) = delete;
  QuietEdit& operator=(const QuietEdit&) = delete;

 private:
  static constexpr const char* kDepth = "ostrel.quietEdit";
  QTextDocument& document_;
  QSignalBlocker blocker_;
  bool outer_;
  bool modified_;
  bool joined_ = false;
  QTextCursor cursor_;
};

}  // namespace ostrel::shell
