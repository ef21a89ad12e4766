#include "OstrelShell/Editor/scalar_offset.h"

#include <algorithm>

namespace ostrel::shell {
namespace {

// Units taken by the scalar that starts at `i`: 2 for a surrogate pair, else 1.
qsizetype unitsAt(QStringView text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

}  // namespace

qsizetype ScalarOffset::utf16Offset(qsizetype scalarOffset, QStringView text) {
  qsizetype position = 0;
  for (qsizetype walked = 0; walked < scalarOffset && position < text.size(); ++walked)
    position += unitsAt(text, position);
  return position;
}

qsizetype ScalarOffset::scalarOffset(qsizetype utf16Offset, QStringView text) {
  qsizetype count = 0;
  for (qsizetype position = 0; position < text.size() && position < utf16Offset; ++count)
    position += unitsAt(text, position);
  return count;
}

Utf16PrefixIndex::Utf16PrefixIndex(QStringView text) {
  qsizetype count = 0;
  for (qsizetype position = 0; position < text.size(); ++count) position += unitsAt(text, position);
  offsets_.reserve(count + 1);
  offsets_.push_back(0);
  for (qsizetype position = 0; position < text.size();) {
    position += unitsAt(text, position);
    offsets_.push_back(position);
  }
}

qsizetype Utf16PrefixIndex::utf16Offset(qsizetype scalarOffset) const {
  const auto last = static_cast<qsizetype>(offsets_.size()) - 1;
  return offsets_[std::clamp<qsizetype>(scalarOffset, 0, last)];
}

qsizetype Utf16PrefixIndex::scalarOffset(qsizetype utf16Offset) const {
  const auto last = static_cast<qsizetype>(offsets_.size()) - 1;
  if (utf16Offset <= 0) return 0;
  if (utf16Offset >= offsets_[last]) return last;
  // The first entry that is not below the offset.
  return std::lower_bound(offsets_.begin(), offsets_.begin() + last, utf16Offset) - offsets_.begin();
}

}  // namespace ostrel::shell
