#pragma once
// Turns a list of menu entries into a QMenu: checked items carry a checkmark, labels are
// disabled items, separators are separators, and "&" in titles shows as itself.

#include "TimelineMenus.h"

class QMenu;

namespace orvane {

void fillMenu(QMenu& menu, const MenuEntries& entries);

} // namespace orvane
