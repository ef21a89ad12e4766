/*
 * Converts an editor mode to its text name and back; both functions must spell the names alike for
 * a mode to survive the round trip.
 */
#include "OstrelShell/Editor/markdown_editor_mode.h"

namespace ostrel::shell {

QStringView rawValue(MarkdownEditorMode mode) {
  return mode == MarkdownEditorMode::source ? u"source" : u"visual";
}

std::optional<MarkdownEditorMode> markdownEditorMode(QStringView raw) {
  if (raw == u"visual") return MarkdownEditorMode::visual;
  if (raw == u"source") return MarkdownEditorMode::source;
  return std::nullopt;
}

}  // namespace ostrel::shell
