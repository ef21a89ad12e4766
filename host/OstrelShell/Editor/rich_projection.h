// A block shown as rich text: the core's rich projection carried into UTF-16 units, with a task
// item's box shown as a clickable ballot-box glyph, and the three position questions that caret,
// selection and edits ask of it. Offsets are relative to the block (its source or its rich text).
#pragma once

#include <QString>
#include <vector>

#include "OstrelBinding/ostrel_editor.h"
#include "OstrelShell/CodeHighlight/code_tokenizer.h"

namespace ostrel::shell {

struct RichRunStyle {
  enum class Kind { content, taskCheckbox, plain, orderedMarker, taskMarker, bulletMarker, quoteBar, rule };
  Kind kind = Kind::plain;
  binding::editor::HighlightClass contentClass = binding::editor::HighlightClass::bodyText;  // content only
  bool checked = false;                                                                    // taskCheckbox only

  static RichRunStyle content(binding::editor::HighlightClass c) { return {Kind::content, c, false}; }
  static RichRunStyle taskCheckbox(bool checked) {
    return {Kind::taskCheckbox, binding::editor::HighlightClass::bodyText, checked};
  }
  static RichRunStyle of(Kind kind) { return {kind, binding::editor::HighlightClass::bodyText, false}; }
  friend bool operator==(const RichRunStyle&, const RichRunStyle&) = default;
};

struct RichRun {
  Utf16Range sourceRange;
  Utf16Range richRange;
  bool isCopy = false;  // the rich text is the source text verbatim
  RichRunStyle style;
  friend bool operator==(const RichRun&, const RichRun&) = default;
};

struct RichProjection {
  QString text;
  std::vector<RichRun> runs;
  qsizetype sourceLength = 0;
  qsizetype richLength = 0;
  binding::editor::RichAffordance affordance = binding::editor::RichAffordance::none;

  // Only the core projection's runs and affordance are read; a task marker whose line parses as a
  // task item becomes "☐ " or "☑ " standing for the marker and the four scalars after it.
  static RichProjection build(const binding::editor::RichProjection& core, QStringView blockSource);

  // A position inside a replaced piece snaps to one side; no match gives sourceLength.
  qsizetype sourceOffset(qsizetype richOffset) const;
  // A position inside concealed markup gives where it was hidden; no match gives richLength.
  qsizetype richOffset(qsizetype sourceOffset) const;
  // The end of a range: the run's end is included, its start not.
  qsizetype sourceUpperBound(qsizetype richEnd) const;

  friend bool operator==(const RichProjection&, const RichProjection&) = default;
};

}  // namespace ostrel::shell
