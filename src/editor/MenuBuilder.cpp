#include "editor/MenuBuilder.h"

#include <QAction>
#include <QMenu>

namespace orvane {

QString menuText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

void fillMenu(QMenu& menu, const MenuItems& items) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::separator: menu.addSeparator(); break;
        case MenuItem::Kind::section: menu.addSection(menuText(item.text)); break;
        case MenuItem::Kind::note: {
            QAction* a = menu.addAction(menuText(item.text));
            a->setEnabled(false);
            break;
        }
        case MenuItem::Kind::submenu: {
            QMenu* sub = menu.addMenu(menuText(item.text));
            sub->setEnabled(item.enabled);
            fillMenu(*sub, item.children);
            break;
        }
        case MenuItem::Kind::action: {
            QAction* a = menu.addAction(menuText(item.text));
            a->setEnabled(item.enabled);
            if (item.checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            if (item.action) QObject::connect(a, &QAction::triggered, &menu, [fn = item.action] { fn(); });
            break;
        }
        }
    }
}

void popUpMenu(QWidget* owner, const MenuItems& items, const QPoint& globalPos) {
    auto* menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu, items);
    menu->popup(globalPos);
}

} // namespace orvane
