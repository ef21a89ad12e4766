// The character styles of a document's lines, kept as layout formats (so styling is never an edit)
// with a copy per line: Qt leaves layout formats where they were when the text changes, so every
// edit moves them here and the lines it touched are given theirs again.
#pragma once

#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <vector>

namespace ostrel::shell {

class LineFormats {
 public:
  using Formats = QList<QTextLayout::FormatRange>;

  explicit LineFormats(QTextDocument& document) : document_(document) {}

  // Call from the document's contentsChange, with the true replacement: `removed` stood at
  // `at` and `inserted` stands there now. Ranges after the edit move with it; a range holding
  // the edit grows over the typed text.
  void shift(qsizetype at, QStringView removed, QStringView inserted);

  // Line `line` is drawn with `formats` from now on; nothing happens when it already is.
  // Returns whether the line changed.
  bool set(const QTextBlock& line, Formats formats);
  // Line heights as block formats of lines first..last, only where they differ.
  void setLineHeights(int first, const std::vector<double>& fontSizes);
  // Lines whose formats changed since the last flush are laid out again.
  void flush();

 private:
  void fit();

  QTextDocument& document_;
  std::vector<Formats> lines_;
  int dirtyFrom_ = -1;
  int dirtyTo_ = -1;
};

}  // namespace ostrel::shell
