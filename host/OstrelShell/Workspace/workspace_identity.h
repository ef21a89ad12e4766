// A workspace's colour swatch, monogram and optional icon: the same wherever
// the workspace is shown, worked out afresh from its record, never stored.
#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace ostrel::workspace {

// The id of the built-in workspace.
inline const QString defaultWorkspaceID = QStringLiteral("default");

// Numbered in declaration order; the hash picks a swatch by that number.
enum class WorkspaceSwatch { slate, steel, teal, green, amber, clay, cerise, violet };

inline constexpr std::array<WorkspaceSwatch, 8> allWorkspaceSwatches{
    WorkspaceSwatch::slate, WorkspaceSwatch::steel, WorkspaceSwatch::teal,
    WorkspaceSwatch::green, WorkspaceSwatch::amber, WorkspaceSwatch::clay,
    WorkspaceSwatch::cerise, WorkspaceSwatch::violet};

enum class WorkspaceAppearance { light, dark };

struct WorkspaceIdentity {
  WorkspaceSwatch swatch = WorkspaceSwatch::slate;
  QString monogram;
  std::optional<QString> icon;  // never blank when present

  bool operator==(const WorkspaceIdentity&) const = default;
};

// "slate", "steel", ...
QString swatchRawValue(WorkspaceSwatch swatch);
// Exact, case-sensitive match of a raw value; nothing for any other text.
std::optional<WorkspaceSwatch> swatchFromRawValue(const QString& text);
bool isWorkspaceSwatch(const std::optional<QString>& text);

// FNV-1a over the UTF-16 code units, each unit XORed in whole.
std::uint32_t fnv1a32(const QString& text);

// A valid explicit swatch wins; "default" is slate; otherwise the hash of the id.
WorkspaceSwatch resolveWorkspaceSwatch(const QString& id, const std::optional<QString>& explicitColor);

// The first character holding a letter or a number, upper-cased; "W" when none.
QString workspaceMonogram(const QString& name);

WorkspaceIdentity resolveWorkspaceIdentity(const QString& id, const QString& name,
                                           const std::optional<QString>& color,
                                           const std::optional<QString>& icon);

// Gamma-encoded components, clipped channel by channel to 0...1.
struct EncodedRgb {
  double r = 0, g = 0, b = 0;
};
EncodedRgb oklchToSRGB(double l, double c, double hDegrees);

// The swatch's components for an appearance, meant as Display P3 components.
EncodedRgb swatchComponents(WorkspaceSwatch swatch, WorkspaceAppearance appearance);
// Those components converted from Display P3 for painting on an sRGB surface.
QColor swatchColor(WorkspaceSwatch swatch, WorkspaceAppearance appearance);

}  // namespace ostrel::workspace
