// Which table blocks are shown and edited as a grid.
#pragma once

#include <QStringView>
#include <optional>

#include "OstrelShell/Editor/editor_core_facade.h"

namespace ostrel::shell {

// The table a grid shows for a block, or none when the block must stay text: the core cannot
// parse it, or a row has more cells than the header (writing the grid back would drop them).
std::optional<editor::GfmTable> gridTable(QStringView blockSource);

}  // namespace ostrel::shell
