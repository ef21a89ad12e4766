// What screen readers see of the journal views that Qt's own interfaces cannot tell: the day
// list's painted rows as buttons of their own, each entry row as an item of its stream, and a
// revision row as a button whose press selects it.
#pragma once

namespace nuvra {

// Registers the views' accessibility factory with Qt; later calls do nothing.
void installViewAccessibility();

}  // namespace nuvra
