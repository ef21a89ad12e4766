#include "OstrelShell/Editor/scalar_offset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ostrel::shell {
namespace {

// Units taken by the scalar that starts at `i`: 2 for a surrogate pair, else 1.
qsizetype unitsAt(QStringView text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// Nonzero when any of the four units at `units` is a surrogate: its lane is zero after the mask
// and the xor, and a zero lane is what the borrow test finds.
uint64_t surrogateLanes(const char16_t* units) {
  uint64_t word;
  std::memcpy(&word, units, sizeof word);
  const uint64_t lanes = (word & 0xF800F800F800F800u) ^ 0xD800D800D800D800u;
  return (lanes - 0x0001000100010001u) & ~lanes & 0x8000800080008000u;
}

// Where the first surrogate pair starts, or the length. Plain stretches are passed sixteen
// units at a time; a stretch holding a surrogate is walked unit by unit.
qsizetype firstPair(QStringView text) {
  const char16_t* units = text.utf16();
  qsizetype at = 0;
  for (; at + 16 <= text.size(); at += 16) {
    if ((surrogateLanes(units + at) | surrogateLanes(units + at + 4) | surrogateLanes(units + at + 8) |
         surrogateLanes(units + at + 12)) != 0)
      break;
  }
  while (at < text.size() && unitsAt(text, at) == 1) ++at;
  return at;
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

Utf16PrefixIndex::Utf16PrefixIndex(QStringView text) : units_(text.size()) {
  const qsizetype first = firstPair(text);
  if (first == text.size()) {
    scalars_ = units_;
    return;
  }
  offsets_.reserve(size_t(text.size()) + 1);
  for (qsizetype position = 0; position < first; ++position) offsets_.push_back(position);
  for (qsizetype position = first; position < text.size(); position += unitsAt(text, position))
    offsets_.push_back(position);
  offsets_.push_back(text.size());
  scalars_ = qsizetype(offsets_.size()) - 1;
}

qsizetype Utf16PrefixIndex::utf16Offset(qsizetype scalarOffset) const {
  const qsizetype at = std::clamp<qsizetype>(scalarOffset, 0, scalars_);
  return offsets_.empty() ? at : offsets_[size_t(at)];
}

qsizetype Utf16PrefixIndex::scalarOffset(qsizetype utf16Offset) const {
  if (utf16Offset <= 0) return 0;
  if (utf16Offset >= units_) return scalars_;
  if (offsets_.empty()) return utf16Offset;
  // The first entry that is not below the offset.
  return std::lower_bound(offsets_.begin(), offsets_.begin() + scalars_, utf16Offset) - offsets_.begin();
}

}  // namespace ostrel::shell
