#pragma once
// Fills a QMenu from menu data (MenuItems.h): sections as headings, checkmarks as checked
// actions, submenus as child menus. Texts are shown as they are: an "&" in a name (a
// band's or a preset's) is doubled so it is not taken for a shortcut mark.

#include "editor/MenuItems.h"

#include <QString>

class QMenu;
class QWidget;
class QPoint;

namespace orvane {

void fillMenu(QMenu& menu, const MenuItems& items);

// A text with every "&" doubled.
QString menuText(const QString& text);

// Shows a context menu built on demand at a global position; it is deleted when closed.
void popUpMenu(QWidget* owner, const MenuItems& items, const QPoint& globalPos);

} // namespace orvane
