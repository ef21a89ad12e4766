/*
 * Carries the core's rich projection of a block from Unicode scalars into UTF-16 runs, which pair
 * a source range with the piece of rich text that stands for it. build() walks the core's runs
 * once in order, appending text and moving two positions: how much source is used up and where the
 * rich text ends. The three lookups then scan the finished runs from the front and take the first
 * that fits.
 */
#include "OstrelShell/Editor/rich_projection.h"

#include <QStringList>
#include <algorithm>

#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell {

namespace editor = binding::editor;

namespace {

RichRunStyle styleOf(editor::RichClass c) {
  using K = RichRunStyle::Kind;
  using H = editor::HighlightClass;
  switch (c) {
    case editor::RichClass::boldContent: return RichRunStyle::content(H::boldContent);
    case editor::RichClass::italicContent: return RichRunStyle::content(H::italicContent);
    case editor::RichClass::strikeContent: return RichRunStyle::content(H::strikeContent);
    case editor::RichClass::codeContent: return RichRunStyle::content(H::codeContent);
    case editor::RichClass::linkText: return RichRunStyle::content(H::linkText);
    case editor::RichClass::quoteText: return RichRunStyle::content(H::quoteText);
    case editor::RichClass::headingText: return RichRunStyle::content(H::headingText);
    case editor::RichClass::orderedMarker: return RichRunStyle::of(K::orderedMarker);
    case editor::RichClass::taskMarker: return RichRunStyle::of(K::taskMarker);
    case editor::RichClass::quoteBar: return RichRunStyle::of(K::quoteBar);
    case editor::RichClass::bulletMarker: return RichRunStyle::of(K::bulletMarker);
    case editor::RichClass::rule: return RichRunStyle::of(K::rule);
    case editor::RichClass::plain:
    case editor::RichClass::facetPill: break;
  }
  return RichRunStyle::of(K::plain);
}

// The checked state of the task item on the line starting at `line`, when it parses as one.
std::optional<bool> taskState(QStringView line) {
  // Must outlive the parse, which is given a view into these bytes.
  const QByteArray utf8 = line.toUtf8();
  const auto items = editor::parseTaskList(std::string_view(utf8.constData(), size_t(utf8.size())));
  if (!items || items->empty()) return std::nullopt;
  return items->front().checked;
}

}  // namespace

RichProjection RichProjection::build(const editor::RichProjection& core, QStringView blockSource) {
  const Utf16PrefixIndex prefix(blockSource);
  const qsizetype count = prefix.scalarCount();
  // Clamps to the block's end, as the core's ranges may reach past the source given here.
  const auto at = [&](qsizetype scalar) { return prefix.utf16Offset(std::min(scalar, count)); };
  RichProjection out;
  QString text;
  qsizetype consumed = 0;  // scalars
  qsizetype cursor = 0;    // UTF-16 of the rich text
  for (const auto& run : core.runs) {
    const qsizetype a = run.source.start;
    const qsizetype b = run.source.end;
    // If the range is too long or the line does not parse as a task, the marker is handled below
    // like other runs.
    if (run.class_ == editor::RichClass::taskMarker && a <= count && b <= count) {
      const qsizetype from = at(a);
      qsizetype lineEnd = blockSource.indexOf(u'\n', from);
      if (lineEnd < 0) lineEnd = blockSource.size();
      if (const auto checked = taskState(blockSource.sliced(from, lineEnd - from))) {
        text += *checked ? QStringLiteral("☑ ") : QStringLiteral("☐ ");
        out.runs.push_back({{from, at(std::min(b + 4, count)) - from}, {cursor, 2}, false,
                            RichRunStyle::taskCheckbox(*checked)});
        // Take "- [x] Buy" with a marker run over 0 to 2: the box stands for source 0 to 6, and a
        // copied run over 2 to 9 then starts at 6 and yields "Buy". The glyph and its space are
        // one UTF-16 unit each, hence the 2.
        consumed = b + 4;
        cursor += 2;
        continue;
      }
    }
    const qsizetype start = std::max(a, consumed);
    if (start >= b) continue;
    // Stays empty for a run neither copied nor substituted. That run is still recorded, with no
    // rich length, so richOffset() can tell where the hidden text was.
    QString piece;
    if (run.kind == editor::RichRunKind::substituted) {
      piece = run.text ? QString::fromStdString(*run.text) : QString();
    } else if (run.kind == editor::RichRunKind::copied) {
      piece = blockSource.sliced(at(start), at(b) - at(start)).toString();
    }
    const qsizetype from = at(start);
    out.runs.push_back({{from, at(b) - from}, {cursor, piece.size()}, run.kind == editor::RichRunKind::copied,
                        styleOf(run.class_)});
    text += piece;
    consumed = b;
    cursor += piece.size();
  }
  out.text = std::move(text);
  out.sourceLength = blockSource.size();
  out.richLength = out.text.size();
  out.affordance = core.affordance;
  return out;
}

qsizetype RichProjection::sourceOffset(qsizetype r) const {
  for (const auto& run : runs) {
    if (run.richRange.length == 0 || r < run.richRange.location || r >= run.richRange.end()) continue;
    if (run.isCopy) return run.sourceRange.location + (r - run.richRange.location);
    // For a box with source 0 to 6 and rich 0 to 2, position 0 gives 0 and position 1 gives 6.
    return r == run.richRange.location ? run.sourceRange.location : run.sourceRange.end();
  }
  return sourceLength;
}

qsizetype RichProjection::richOffset(qsizetype o) const {
  for (const auto& run : runs) {
    if (o < run.sourceRange.location || o >= run.sourceRange.end()) continue;
    if (run.isCopy) return run.richRange.location + (o - run.sourceRange.location);
    // Within that same box, source 3 gives rich 2. In a concealed run both results are the same
    // place.
    return o == run.sourceRange.location ? run.richRange.location : run.richRange.end();
  }
  return richLength;
}

// For "**bold** x" the copied run has source 2 to 6 and rich 0 to 4. An end of 4 gives 6, before
// the closing stars, where sourceOffset(4) would go on to the next run. An end of 0 matches no run
// and gives sourceLength.
qsizetype RichProjection::sourceUpperBound(qsizetype r) const {
  for (const auto& run : runs) {
    if (run.richRange.length == 0 || r <= run.richRange.location || r > run.richRange.end()) continue;
    if (run.isCopy) return run.sourceRange.location + (r - run.richRange.location);
    return run.sourceRange.end();
  }
  return sourceLength;
}

}  // namespace ostrel::shell
