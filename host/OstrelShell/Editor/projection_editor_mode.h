// The projection editor's three ways of showing markdown: the raw source, every block rendered but
// the one being edited (block), or all of it as rich text with the markup hidden (visual).
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace ostrel::shell {

enum class ProjectionEditorMode { source, block, visual };

QStringView rawValue(ProjectionEditorMode mode);
// Exact match of "source", "block" or "visual"; anything else gives none.
std::optional<ProjectionEditorMode> projectionEditorMode(QStringView raw);
inline bool usesProjection(ProjectionEditorMode mode) { return mode != ProjectionEditorMode::source; }

struct ProjectionEditorConfig {
  ProjectionEditorMode mode = ProjectionEditorMode::visual;
  double readingWidth = 736;               // the widest text column, centred
  std::optional<QString> imageBaseFolder;  // relative images resolve against it
  bool isEditable = true;
  friend bool operator==(const ProjectionEditorConfig&, const ProjectionEditorConfig&) = default;
};

}  // namespace ostrel::shell
