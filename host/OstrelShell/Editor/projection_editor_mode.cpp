/*
 * Converts the editor mode to its text form and back; parsing compares against rawValue itself, so
 * both directions share one set of names, and the match is case-sensitive.
 */
#include "OstrelShell/Editor/projection_editor_mode.h"

namespace ostrel::shell {

QStringView rawValue(ProjectionEditorMode mode) {
  switch (mode) {
    case ProjectionEditorMode::source: return u"source";
    case ProjectionEditorMode::block: return u"block";
    case ProjectionEditorMode::visual: break;
  }
  return u"visual";
}

std::optional<ProjectionEditorMode> projectionEditorMode(QStringView raw) {
  for (auto mode : {ProjectionEditorMode::source, ProjectionEditorMode::block, ProjectionEditorMode::visual})
    if (raw == rawValue(mode)) return mode;
  return std::nullopt;
}

}  // namespace ostrel::shell
