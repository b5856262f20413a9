#pragma once
// The one filler of menus: it turns menu data (MenuItems.h) into a QMenu's actions, with
// sections as headings, checkmarks as checked actions, submenus as child menus (one opened
// by keys starts on its checked item) and shortcuts. Every text is shown as written: an "&" in a preset's, band's or layer's name,
// or in the program's own texts, is never taken for a shortcut mark; and a text longer than
// a menu can show (a name from a file) is cut to a bounded length, its start and its end.
//
// Filling a menu again with data of the same shape (the same kinds in the same order)
// updates its actions in place, so an action keeps its identity and its shortcut while
// its text, enabled and checked states follow the model.

#include "editor/rules/MenuItems.h"

#include <functional>

class QAction;
class QMenu;
class QWidget;
class QPoint;

namespace orvane {

void fillMenu(QMenu& menu, const MenuItems& items);

// Fills `menu` now and again from `build` each time it is about to open.
void fillMenuOnOpen(QMenu& menu, std::function<MenuItems()> build);

// Shows a context menu built on demand at a global position; it is deleted when closed.
void popUpMenu(QWidget* owner, const MenuItems& items, const QPoint& globalPos);

// What an action of a filled menu shows: its text without shortcut marks for items, the
// text itself for a section heading (the style draws it as it is).
QString shownMenuText(const QAction& action);

} // namespace orvane
