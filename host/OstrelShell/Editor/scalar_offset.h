// Positions crossing between the editor core, which counts Unicode scalar values, and Qt's text
// classes, which count UTF-16 units. Convert only where a value crosses.
//
// A surrogate pair is one scalar of two units. A lone surrogate is one scalar of one unit: the core
// receives it as the single U+FFFD that QString::toUtf8() writes in its place.
//
// Every function is total: negative offsets count as 0, offsets past the end as the end, and a
// UTF-16 offset between the two halves of a pair rounds up to the next scalar boundary.
#pragma once

#include <QStringView>
#include <vector>

namespace ostrel::shell {

// Stateless conversions that walk the text from its start: for a single conversion.
namespace ScalarOffset {

// The UTF-16 offset at which scalar `scalarOffset` starts; the text's UTF-16 length past the end.
qsizetype utf16Offset(qsizetype scalarOffset, QStringView text);

// The number of scalars that start before `utf16Offset`; the scalar count past the end.
qsizetype scalarOffset(qsizetype utf16Offset, QStringView text);

}  // namespace ScalarOffset

// A table built once over a text and queried many times; valid for that text only. Rounds exactly
// as ScalarOffset does. A text without surrogate pairs, the common case, needs no table.
class Utf16PrefixIndex {
 public:
  explicit Utf16PrefixIndex(QStringView text);

  qsizetype scalarCount() const { return scalars_; }

  // The UTF-16 offset where scalar `scalarOffset` starts: the text's UTF-16 length at or past the
  // end, 0 below 0.
  qsizetype utf16Offset(qsizetype scalarOffset) const;

  // Same result as ScalarOffset::scalarOffset, by binary search.
  qsizetype scalarOffset(qsizetype utf16Offset) const;

 private:
  qsizetype scalars_ = 0;
  qsizetype units_ = 0;
  // Entry i is the UTF-16 start of scalar i, the last entry the length; empty when every scalar
  // is one unit.
  std::vector<qsizetype> offsets_;
};

}  // namespace ostrel::shell
