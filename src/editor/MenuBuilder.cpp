#include "editor/MenuBuilder.h"

#include "editor/rules/AsWritten.h"
#include "model/ShownText.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace orvane {

namespace {

// The function an action runs; replaced when the menu is filled again in place.
class ActionHook : public QObject {
public:
    explicit ActionHook(QAction* action) : QObject(action) {
        connect(action, &QAction::triggered, this, [this] {
            // A copy: the action may fill its own menu again while it runs.
            const auto run = fn;
            if (run) run();
        });
    }
    std::function<void()> fn;
};

ActionHook* hookOf(QAction* a) {
    // By type, not through Qt's meta-object cast: the hook declares no meta-object of its
    // own, so that cast would take any child of the action for one.
    for (QObject* child : a->children())
        if (auto* hook = dynamic_cast<ActionHook*>(child)) return hook;
    return new ActionHook(a);
}

// Whether an action stands where an item of this kind would.
bool sameKind(const QAction* a, const MenuItem& item) {
    switch (item.kind) {
    case MenuItem::Kind::separator: return a->isSeparator() && a->text().isEmpty();
    case MenuItem::Kind::section: return a->isSeparator() && !a->text().isEmpty();
    case MenuItem::Kind::submenu: return !a->isSeparator() && a->menu() != nullptr;
    case MenuItem::Kind::action:
    case MenuItem::Kind::note: return !a->isSeparator() && a->menu() == nullptr;
    }
    return false;
}

bool sameShape(const QMenu& menu, const MenuItems& items) {
    const QList<QAction*> actions = menu.actions();
    if (actions.size() != qsizetype(items.size())) return false;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!sameKind(actions[qsizetype(i)], items[i])) return false;
    return true;
}

// What an item shows: a name from a file (a band's, a layer's) may be megabytes long, and
// a menu lays out every item's whole text when it opens; a few dozen words are kept, with
// the end, which says what the item does ("Remove … Link").
QString shownItemText(const QString& text) { return boundedText(text, kQuotedTextMax); }

// Sets what an action shows and does from its item.
void update(QAction* a, const MenuItem& item) {
    switch (item.kind) {
    case MenuItem::Kind::separator: return;
    case MenuItem::Kind::section:
        // A heading is drawn as it is written: no shortcut marks to escape.
        a->setText(shownItemText(item.text));
        return;
    case MenuItem::Kind::submenu:
        a->setText(asWritten(shownItemText(item.text)));
        a->setEnabled(item.enabled);
        fillMenu(*a->menu(), item.children);
        return;
    case MenuItem::Kind::note:
    case MenuItem::Kind::action:
        a->setText(asWritten(shownItemText(item.text)));
        a->setEnabled(item.kind == MenuItem::Kind::action && item.enabled);
        a->setCheckable(item.checked);
        a->setChecked(item.checked);
        a->setShortcut(item.shortcut);
        // A key only shown is bound to the item alone, which never holds the focus.
        a->setShortcutContext(item.shortcutShownOnly ? Qt::WidgetShortcut : Qt::WindowShortcut);
        hookOf(a)->fn = item.kind == MenuItem::Kind::action ? item.action : std::function<void()>();
        return;
    }
}

// A submenu opened by keys (Right or Return on its item) starts on its checked item, where
// the choice it offers stands, not on its first. Qt makes the first item active just after
// the submenu shows, so the move waits for the next turn; a submenu opened by the pointer
// has no active item and keeps none, and a key that already moved on is left alone.
void startOnChecked(QMenu& submenu) {
    QObject::connect(&submenu, &QMenu::aboutToShow, &submenu, [m = &submenu] {
        QTimer::singleShot(0, m, [m] {
            QAction* active = m->activeAction();
            if (!m->isVisible() || !active) return;
            QAction* first = nullptr;
            QAction* checked = nullptr;
            for (QAction* a : m->actions()) {
                if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
                if (!first) first = a;
                if (!checked && a->isChecked()) checked = a;
            }
            if (checked && active == first) m->setActiveAction(checked);
        });
    });
}

void build(QMenu& menu, const MenuItems& items) {
    // Submenus belong to the menu, not to their actions: clear() leaves them behind.
    QList<QMenu*> submenus;
    for (QAction* a : menu.actions())
        if (a->menu() && a->menu()->parent() == &menu) submenus << a->menu();
    menu.clear();
    for (QMenu* sub : submenus) sub->deleteLater();
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::separator: menu.addSeparator(); break;
        case MenuItem::Kind::section: update(menu.addSection(QString()), item); break;
        case MenuItem::Kind::submenu: {
            QMenu* submenu = menu.addMenu(QString());
            startOnChecked(*submenu);
            update(submenu->menuAction(), item);
            break;
        }
        case MenuItem::Kind::note:
        case MenuItem::Kind::action: update(menu.addAction(QString()), item); break;
        }
    }
}

} // namespace

void fillMenu(QMenu& menu, const MenuItems& items) {
    if (!sameShape(menu, items)) {
        build(menu, items);
        return;
    }
    const QList<QAction*> actions = menu.actions();
    for (std::size_t i = 0; i < items.size(); ++i) update(actions[qsizetype(i)], items[i]);
}

void fillMenuOnOpen(QMenu& menu, std::function<MenuItems()> build) {
    fillMenu(menu, build());
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, build = std::move(build)] { fillMenu(menu, build()); });
}

QMenu* menuFor(QWidget* owner) {
    auto* menu = new QMenu(owner->window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(owner, &QObject::destroyed, menu, &QMenu::close);
    return menu;
}

void popUpMenu(QWidget* owner, const MenuItems& items, const QPoint& globalPos) {
    QMenu* menu = menuFor(owner);
    fillMenu(*menu, items);
    menu->popup(globalPos);
}

void execMenu(QWidget* owner, const std::function<void(QMenu&)>& fill, const QPoint& globalPos) {
    const QPointer<QMenu> menu = menuFor(owner);
    fill(*menu);
    if (!menu->isEmpty()) menu->exec(globalPos);
    // Closed, it is on its way out already; never shown, it goes now.
    delete menu.data();
}

QString shownMenuText(const QAction& action) {
    if (action.isSeparator()) return action.text();
    return action.iconText();
}

} // namespace orvane
