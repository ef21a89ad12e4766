/*
 * Keeps a copy of the character formats of a document's lines in step with its text. An edit goes
 * through shift(), which splices the copy and hands the touched lines their formats back.
 * Restyling goes through set(), which widens one dirty range that flush() later marks for layout
 * and then resets. setLineHeights() stands apart: it changes block formats through a cursor and
 * uses neither the copy nor the dirty range.
 */
#include "OstrelShell/Editor/projection_layout_formats.h"

#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

void LineFormats::fit() { lines_.resize(size_t(document_.blockCount())); }

void LineFormats::shift(qsizetype at, QStringView removed, QStringView inserted) {
  if (lines_.empty()) return;  // nothing styled yet, as when a text is first put in
  // The document already holds the new text, but nothing before `at` has changed, so this line
  // number and column are valid for the old text too.
  const QTextBlock first = document_.findBlock(int(at));
  if (!first.isValid()) return;
  const int l0 = first.blockNumber();
  const qsizetype col = at - first.position();
  const auto oldLines = int(removed.count(u'\n'));
  const auto newLines = int(inserted.count(u'\n'));
  if (size_t(l0 + oldLines) >= lines_.size()) lines_.resize(size_t(l0 + oldLines + 1));
  // Columns just after the edit, in the old last line and the new one. Replacing "ab" by "x" at
  // column 3 gives 5 and 4, so a range starting at 6 moves to 5.
  const qsizetype endCol = oldLines ? removed.size() - removed.lastIndexOf(u'\n') - 1 : col + removed.size();
  const qsizetype newEndCol = newLines ? inserted.size() - inserted.lastIndexOf(u'\n') - 1 : col + inserted.size();
  const qsizetype shiftBy = newEndCol - endCol;
  Formats head;
  Formats tail;
  for (const auto& r : lines_[size_t(l0)]) {
    const qsizetype s = r.start;
    const qsizetype e = r.start + r.length;
    // With one character typed at column 5, a range over 2 to 8 becomes 2 to 9. A range that ends
    // exactly at 5 fails e > col and does not grow.
    if (oldLines == 0 && newLines == 0 && s < col && e > col && e >= endCol) {
      head.append({int(s), int(e + shiftBy - s), r.format});  // the typed text joins the range
      continue;
    }
    if (s < col) head.append({int(s), int(std::min(e, col) - s), r.format});
    if (oldLines == 0 && e > endCol) {
      const qsizetype from = std::max(s, endCol);
      tail.append({int(from + shiftBy), int(e - from), r.format});
    }
  }
  if (oldLines > 0)
    for (const auto& r : lines_[size_t(l0 + oldLines)]) {
      const qsizetype e = r.start + r.length;
      if (e <= endCol) continue;
      const qsizetype from = std::max<qsizetype>(r.start, endCol);
      tail.append({int(from + shiftBy), int(e - from), r.format});
    }
  // Lines l0..l0+oldLines become l0..l0+newLines; those between the first and the last are empty.
  for (int i = 1; i <= std::min(oldLines, newLines); ++i) lines_[size_t(l0 + i)].clear();
  // Surplus rows go in or out behind the cleared ones. With one old line break and three new ones,
  // row l0+1 is reused and two empty rows follow it, so the tail lands in l0+3.
  const auto after = lines_.begin() + l0 + 1 + std::min(oldLines, newLines);
  if (newLines > oldLines) lines_.insert(after, size_t(newLines - oldLines), Formats());
  if (oldLines > newLines) lines_.erase(after, after + (oldLines - newLines));
  lines_[size_t(l0)] = std::move(head);
  // Appended, not assigned: without a new line break the head and the tail share this line.
  lines_[size_t(l0 + newLines)] += tail;
  fit();
  // Lines between the first and the last are new and have no formats yet.
  const auto give = [&](int i) {
    const QTextBlock block = i == 0 ? first : document_.findBlockByNumber(l0 + i);
    if (block.isValid() && block.layout()->formats() != lines_[size_t(l0 + i)])
      block.layout()->setFormats(lines_[size_t(l0 + i)]);
  };
  give(0);
  if (newLines > 0) give(newLines);
}

bool LineFormats::set(const QTextBlock& block, Formats formats) {
  fit();
  const int line = block.blockNumber();
  if (line < 0 || size_t(line) >= lines_.size()) return false;
  // The layout is compared as well as the copy, since its formats may differ from what was stored.
  if (lines_[size_t(line)] == formats && block.layout()->formats() == formats) return false;
  lines_[size_t(line)] = std::move(formats);
  block.layout()->setFormats(lines_[size_t(line)]);
  if (dirtyFrom_ < 0 || block.position() < dirtyFrom_) dirtyFrom_ = block.position();
  dirtyTo_ = std::max(dirtyTo_, block.position() + block.length());
  return true;
}

void LineFormats::setLineHeights(int first, const std::vector<double>& sizes) {
  QTextBlock block = document_.findBlockByNumber(first);
  QTextCursor cursor(&document_);
  bool editing = false;
  // Neighbouring lines that take the same new height are set in one step.
  QTextBlock runStart;
  QTextBlock runEnd;
  QTextBlockFormat runFormat;
  const auto flushRun = [&] {
    if (!runStart.isValid()) return;
    // Opened at the first real change, so a call that finds all heights right makes no edit.
    if (!editing) cursor.beginEditBlock();
    editing = true;
    cursor.setPosition(runStart.position());
    if (runEnd != runStart) cursor.setPosition(runEnd.position(), QTextCursor::KeepAnchor);
    cursor.setBlockFormat(runFormat);
    runStart = runEnd = QTextBlock();
  };
  for (double size : sizes) {
    if (!block.isValid()) break;
    // A line holding a picture or a grid takes the object's height.
    QTextBlockFormat wanted = FairglowType::lineHeight(size);
    if (size <= 0) wanted.setLineHeight(0, QTextBlockFormat::SingleHeight);
    const QTextBlockFormat current = block.blockFormat();
    if (current.lineHeightType() != wanted.lineHeightType() || current.lineHeight() != wanted.lineHeight()) {
      if (runStart.isValid() && wanted != runFormat) flushRun();
      if (!runStart.isValid()) {
        runStart = block;
        runFormat = wanted;
      }
      runEnd = block;
    } else {
      // This line is already right; ending the run here keeps it out of the selection from
      // runStart to runEnd.
      flushRun();
    }
    block = block.next();
  }
  flushRun();
  if (editing) cursor.endEditBlock();
}

void LineFormats::flush() {
  if (dirtyFrom_ < 0) return;
  const int from = dirtyFrom_;
  // The text may have become shorter since set() recorded the end.
  const int to = std::min(dirtyTo_, document_.characterCount());
  dirtyFrom_ = dirtyTo_ = -1;
  // No change signal: a restyle is not an edit.
  const QSignalBlocker blocker(&document_);
  document_.markContentsDirty(from, to - from);
}

}  // namespace ostrel::shell
