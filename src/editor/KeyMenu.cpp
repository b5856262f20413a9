#include "editor/KeyMenu.h"

#include "editor/MenuBuilder.h"
#include "editor/rules/PanelMenus.h"
#include "editor/Typing.h"

#include <QMenu>
#include <QWidget>

namespace orvane {

namespace {

void attachMenu(QWidget* row, std::function<MenuItems()> build) {
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row's menu belongs to the whole row: a right click on its number field opens it
    // too, not the field's text-editing menu.
    for (QWidget* child : row->findChildren<QWidget*>())
        if (isTextEditor(child)) child->setContextMenuPolicy(Qt::NoContextMenu);
    QObject::connect(row, &QWidget::customContextMenuRequested, row, [row, build = std::move(build)](const QPoint& at) {
        const MenuItems items = build();
        if (!items.empty()) popUpMenu(row, items, row->mapToGlobal(at));
    });
}

} // namespace

void KeyMenu::fill(QMenu& menu, ProjectModel& project, const QUuid& layerId, Param p) {
    fillMenu(menu, keyMenuItems(project, layerId, p));
}

void KeyMenu::attach(QWidget* row, ProjectModel& project, const QUuid& layerId, Param p) {
    attachMenu(row, [&project, layerId, p] { return keyMenuItems(project, layerId, p); });
}

void LinkMenu::fill(QMenu& menu, ProjectModel& project, const LinkTarget& target) {
    fillMenu(menu, linkMenuItems(project, target));
}

void LinkMenu::attach(QWidget* row, ProjectModel& project, const LinkTarget& target) {
    attachMenu(row, [&project, target] {
        // The look rows' context menu holds the "Move with Sound" menu.
        return MenuItems{MenuItem::sub(QString::fromUtf8(kLinkMenuTitle), linkMenuItems(project, target))};
    });
}

} // namespace orvane
