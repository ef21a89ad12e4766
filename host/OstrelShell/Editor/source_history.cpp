/*
 * Keeps changes on an undo and a redo stack and moves steps between them. A new change is cut down
 * to one splice, which joins the last typing step or is pushed as its own. Undo and redo run that
 * splice backward or forward on a copy of the text.
 */
#include "OstrelShell/Editor/source_history.h"

#include "OstrelShell/Editor/format_commands.h"

namespace ostrel::shell {

namespace {

// Two units are allowed so that a surrogate pair counts as typing.
bool isTyping(const SourceHistory::Step& step) {
  return step.removed.isEmpty() && !step.inserted.isEmpty() && step.inserted.size() <= 2 &&
         !step.inserted.contains(u'\n');
}

}  // namespace

void SourceHistory::record(const QString& old, const QString& now, Utf16Range before, Utf16Range after) {
  const auto splice = TextDiff::splice(old, now);
  if (!splice) return;
  redo_.clear();
  Step step{splice->range.location, old.sliced(splice->range.location, splice->range.length), splice->replacement,
            before, after};
  // "b" at 6 joins "a" at 5 because 5 + 1 == 6; selectionBefore stays the first character's, so
  // one undo takes back the run.
  if (joinable_ && !undo_.empty() && isTyping(step)) {
    Step& last = undo_.back();
    if (!last.inserted.contains(u'\n') && last.removed.isEmpty() &&
        last.location + last.inserted.size() == step.location) {
      last.inserted += step.inserted;
      last.selectionAfter = after;
      return;
    }
  }
  joinable_ = isTyping(step);
  undo_.push_back(std::move(step));
}

void SourceHistory::clear() {
  undo_.clear();
  redo_.clear();
  joinable_ = false;
}

std::optional<SourceHistory::Applied> SourceHistory::undo(const QString& source) {
  if (undo_.empty()) return std::nullopt;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  QString result = source;
  // Where "ab" became "xyz", undo swaps three units for two and redo two for three.
  result.replace(step.location, step.inserted.size(), step.removed);
  Applied applied{std::move(result), step.selectionBefore};
  redo_.push_back(std::move(step));
  joinable_ = false;
  return applied;
}

std::optional<SourceHistory::Applied> SourceHistory::redo(const QString& source) {
  if (redo_.empty()) return std::nullopt;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  QString result = source;
  result.replace(step.location, step.removed.size(), step.inserted);
  Applied applied{std::move(result), step.selectionAfter};
  undo_.push_back(std::move(step));
  joinable_ = false;
  return applied;
}

}  // namespace ostrel::shell
