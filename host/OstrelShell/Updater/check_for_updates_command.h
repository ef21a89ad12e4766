// Help's "Check for Updates…", offered only by an updater that supports updates.
#pragma once

class QMenu;

namespace ostrel::shell {

class SuiteUpdater;

// Adds "Check for Updates…" at the end of `menu` (after its About item), without a shortcut,
// when `updater` supports updates; adds nothing otherwise. `updater` must outlive the menu.
void addCheckForUpdatesCommand(QMenu& menu, SuiteUpdater& updater);

}  // namespace ostrel::shell
