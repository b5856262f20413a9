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

// A menu for `owner` (a row, a card) that `owner` does not own: it belongs to owner's
// window, so that a change of the project that deletes the row or card while the menu is
// open never frees the menu in use. It closes when `owner` goes (no item then acts for a
// view that is gone), and is deleted once closed.
QMenu* menuFor(QWidget* owner);

// Shows a context menu for `owner` (menuFor) built on demand at a global position, and
// returns at once.
void popUpMenu(QWidget* owner, const MenuItems& items, const QPoint& globalPos);

// Shows a context menu for `owner` (menuFor), filled by `fill`, at a global position, and
// returns once it has closed (at once when `fill` leaves it empty).
void execMenu(QWidget* owner, const std::function<void(QMenu&)>& fill, const QPoint& globalPos);

// What an action of a filled menu shows: its text without shortcut marks for items, the
// text itself for a section heading (the style draws it as it is).
QString shownMenuText(const QAction& action);

} // namespace orvane
