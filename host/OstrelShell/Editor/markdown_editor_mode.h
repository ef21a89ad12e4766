// The two looks of the markdown editors: styled ("visual") or all-monospace ("source").
#pragma once

#include <QStringView>
#include <optional>

namespace ostrel::shell {

enum class MarkdownEditorMode { visual, source };

QStringView rawValue(MarkdownEditorMode mode);
// None for any string but the two raw values.
std::optional<MarkdownEditorMode> markdownEditorMode(QStringView raw);

}  // namespace ostrel::shell
