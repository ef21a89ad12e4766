/*
 * Runs formatting commands through the core and reduces the outcome to the smallest facts an
 * editor needs. Offsets arrive in UTF-16, CoreRange turns them into the core's scalar offsets, and
 * FormatDispatch converts the resulting selection back against the new text.
 * ToolbarStateController uses the same conversion to ask for a selection's context, and TextDiff
 * finds the span that differs between two sources.
 */
#include "OstrelShell/Editor/format_commands.h"

#include <algorithm>

#include "OstrelShell/Editor/block_projection_table.h"
#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell {

void ToolbarStateController::selectionChanged(Utf16Range storageSelection, const QString& source,
                                              const BlockProjectionTable* table) {
  if (storageSelection.length == 0) {
    state_ = {};
    return;
  }
  // Without a table the stored text is taken to be the source itself, so the offsets need no
  // mapping.
  const Utf16Range selection =
      table ? table->sourceRange(storageSelection, BlockProjectionTable::SourceRangePolicy::tight) : storageSelection;
  state_ = {true, core_->selectionContext(source, CoreRange::from(selection, source)), selection};
}

editor::Range CoreRange::from(Utf16Range utf16, QStringView source) {
  const auto start = uint32_t(ScalarOffset::scalarOffset(utf16.location, source));
  const auto end = uint32_t(ScalarOffset::scalarOffset(utf16.end(), source));
  return {start, std::max(start, end)};
}

FormatOutcome FormatDispatch::apply(const FormatCommand& command, const QString& source, Utf16Range selection,
                                    const EditorCoreFacade& core) {
  const editor::Range range = CoreRange::from(selection, source);
  using K = FormatCommand::Kind;
  editor::EditResult result;
  switch (command.kind) {
    case K::inlineMark: result = core.toggleInline(source, range, command.mark); break;
    case K::block: result = core.toggleBlock(source, range, command.toggle); break;
    case K::link:
      if (core.selectionContext(source, range).inLink) return {source, selection, false};
      result = core.insertTemplate(source, range, editor::InsertTemplate::link);
      break;
    case K::image: result = core.insertTemplate(source, range, editor::InsertTemplate::image); break;
    case K::table: result = core.insertTemplate(source, range, editor::InsertTemplate::table); break;
    case K::horizontalRule: result = core.insertTemplate(source, range, editor::InsertTemplate::horizontalRule); break;
  }
  QString newSource = QString::fromStdString(result.newSource);
  // Converted against the new source, since the core's selection refers to the text after the
  // edit.
  const qsizetype start = ScalarOffset::utf16Offset(result.selection.start, newSource);
  const qsizetype end = ScalarOffset::utf16Offset(result.selection.end, newSource);
  // Must be worked out before the return, which moves newSource away.
  const bool changed = newSource != source;
  return {std::move(newSource), {start, std::max<qsizetype>(end - start, 0)}, changed};
}

// Trims the common prefix, then the common suffix. From "abc" to "abxc" the prefix is 2 and the
// suffix 1, giving an empty range at 2 and the replacement "x". Bounding the suffix by m - p keeps
// the two from overlapping when characters repeat, as from "aa" to "aaa".
std::optional<TextDiff::Splice> TextDiff::splice(QStringView old, QStringView now) {
  if (old == now) return std::nullopt;
  const qsizetype m = std::min(old.size(), now.size());
  qsizetype p = 0;
  while (p < m && old[p] == now[p]) ++p;
  // Two characters can share a high surrogate and differ in the low one; stepping back puts the
  // whole pair in the splice. The suffix does the same for a shared low surrogate.
  if (p > 0 && p < old.size() && old[p - 1].isHighSurrogate()) --p;
  qsizetype s = 0;
  while (s < m - p && old[old.size() - 1 - s] == now[now.size() - 1 - s]) ++s;
  if (s > 0 && s < old.size() && old[old.size() - s].isLowSurrogate()) --s;
  return Splice{{p, old.size() - p - s}, now.sliced(p, now.size() - p - s).toString()};
}

}  // namespace ostrel::shell

#include "moc_format_commands.cpp"
