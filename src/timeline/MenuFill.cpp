/*
 * Appends the entries to the menu in their order, after whatever it already holds.
 */
#include "MenuFill.h"

#include <QAction>
#include <QMenu>

namespace orvane {

void fillMenu(QMenu& menu, const MenuEntries& entries) {
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::Kind::separator) {
            menu.addSeparator();
            continue;
        }
        QString title = e.title;
        // Qt takes a single "&" as a shortcut mark, so "A & B" is passed as "A && B".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = menu.addAction(title);
        if (e.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (e.kind == MenuEntry::Kind::label) {
            a->setEnabled(false);
            continue;
        }
        a->setEnabled(e.enabled);
        // The menu is the context object, so its destruction ends the connection.
        if (e.act) QObject::connect(a, &QAction::triggered, &menu, e.act);
    }
}

} // namespace orvane
